// One category of the shown wheel-event set: its levels (such as
// "Vertices", "Edges", "Polygons") one at a time in a tree, stepped through
// with a back and a forward button that wrap around; a picture and a
// caption name the shown level.
#pragma once

#include <QLabel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "kpicturemulti.h"

class QSpacerItem;
class QToolButton;

namespace ValdruneQt {

class WheelEventsEditorTreeWidget;

class WheelEventsEditorTabWidget : public QWidget {
public:
    explicit WheelEventsEditorTabWidget(const QString& category);
    ~WheelEventsEditorTabWidget() override;

    // For the tree, which sets them while it is built.
    const QMap<QString, int>& GetPictureIndex() const { return m_PictureIndex; }
    PictureMulti* GetPicture() { return &m_Picture; }
    QLabel* GetCaption() { return &m_Caption; }
    void SetPictureState(int state)
    {
        m_PictureState = state;
        m_Picture.SetState(state);
    }
    void SetPictureShown(bool shown) { m_PictureShown = shown; }

    const QString& GetCategory() const { return m_Category; }
    // The shown level; empty when the category has none.
    QString CurrentLevel() const;
    // The level names in stepping order.
    QStringList Levels() const;
    WheelEventsEditorTreeWidget* GetTree() const { return m_Tree; }
    QToolButton* GetPrevButton() const { return m_prevButton; }
    QToolButton* GetNextButton() const { return m_nextButton; }

    void PreviousLevel();
    void NextLevel();

    // The icon names of the picture, in the order of its states.
    static const QStringList& PictureNames();
    // The level names of a category ordered for stepping: for each level
    // word, the names that contain it (a name with two words comes twice),
    // then the names without any word.
    static QStringList OrderLevels(const QStringList& names);

private:
    struct LevelNode {
        QString name;
        LevelNode* next = nullptr;
        LevelNode* previous = nullptr;
    };

    void AppendLevel(const QString& name);
    void SetupLayout();
    void Refresh();
    void ApplyVisibility();

    WheelEventsEditorTreeWidget* m_Tree = nullptr;
    QToolButton* m_prevButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QSpacerItem* m_Spacer = nullptr;
    QMap<QString, int> m_PictureIndex;
    QString m_Category;
    int m_PictureState = 0;
    LevelNode* m_Current = nullptr;
    LevelNode* m_Head = nullptr;
    LevelNode* m_Tail = nullptr;
    std::vector<std::unique_ptr<LevelNode>> m_Nodes;
    PictureMulti m_Picture;
    QLabel m_Caption;
    bool m_ShowPrev = false;
    bool m_ShowNext = false;
    bool m_PictureShown = false;
};

} // namespace ValdruneQt

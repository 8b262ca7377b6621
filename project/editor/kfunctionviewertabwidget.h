// The read-only twin of an input editor tab, shown on an assignment page:
// one input of a given shortcut, with the level picture and caption, the
// previous and next buttons through the input's modes, and the viewer grid
// with an up and a down button that move its window of selection counts.
// Nothing in it changes a document or posts a message. UI thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "kfunctiontabwidgetbase.h"
#include "kxmlfunctionqt.h"

class QHBoxLayout;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace ValdruneQt {

class FunctionViewerTreeWidget;

class FunctionViewerTabWidget : public FunctionTabWidgetBase {
    Q_OBJECT
public:
    // The shortcut is not owned; the tab forgets it when it is deleted and
    // then shows an empty grid. Made without parent.
    FunctionViewerTabWidget(XmlFunctionQt* shortcut, const QString& inputType);
    ~FunctionViewerTabWidget() override;

    // Shows the current mode again (caption, picture, grid, buttons).
    void RefreshTab();
    void ApplyButtonStates();

    // The shown shortcut; null once it is gone.
    XmlFunctionQt* GetShortcut() const { return m_Shortcut.data(); }
    FunctionViewerTreeWidget* GetTree() const { return m_Tree; }
    QToolButton* GetPrevButton() const { return m_prevButton; }
    QToolButton* GetNextButton() const { return m_nextButton; }
    QToolButton* GetUpButton() const { return m_upButton; }
    QToolButton* GetDownButton() const { return m_dwnButton; }
    QSpacerItem* GetHeaderSpacer() const { return m_HeaderSpacer; }
    QSpacerItem* GetSideSpacer() const { return m_SideSpacer; }

    // ---- what the viewer grid's fill sets -----------------------------------
    void SetPrevVisible(bool visible) { m_PrevVisible = visible; }
    void SetNextVisible(bool visible) { m_NextVisible = visible; }
    void SetUpVisible(bool visible) { m_UpVisible = visible; }
    void SetDownVisible(bool visible) { m_DownVisible = visible; }
    bool PrevVisible() const { return m_PrevVisible; }
    bool NextVisible() const { return m_NextVisible; }
    bool UpVisible() const { return m_UpVisible; }
    bool DownVisible() const { return m_DownVisible; }

public slots:
    void on_prevButton_clicked();
    void on_nextButton_clicked();
    void on_upButton_clicked();
    void on_dwnButton_clicked();

private:
    void BuildWidgets();
    void MoveWindow(int step);

    FunctionViewerTreeWidget* m_Tree = nullptr;
    QToolButton* m_prevButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_upButton = nullptr;
    QToolButton* m_dwnButton = nullptr;
    QVBoxLayout* m_MainLayout = nullptr;
    QHBoxLayout* m_HeaderLayout = nullptr;
    QVBoxLayout* m_SideLayout = nullptr;
    QHBoxLayout* m_BodyLayout = nullptr;
    QSpacerItem* m_HeaderSpacer = nullptr;
    QSpacerItem* m_SideSpacer = nullptr;
    QPointer<XmlFunctionQt> m_Shortcut;
    bool m_PrevVisible = true;
    bool m_NextVisible = true;
    bool m_UpVisible = true;
    bool m_DownVisible = true;
};

} // namespace ValdruneQt

// What the shortcut editor's input tab and its read-only twin on an
// assignment page have in common: the tables of the mode levels, the list of
// the shown input's modes with the one on show, the level picture and the
// caption of the header, and the header's tool buttons. UI thread only.
#pragma once

#include <QLabel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "kmodelist.h"
#include "kpicturemulti.h"

class QToolButton;

namespace ValdruneQt {

class XmlFunctionQt;

class FunctionTabWidgetBase : public QWidget {
public:
    ~FunctionTabWidgetBase() override;

    // Lists the shortcut's modes of the input, in level order, and finds the
    // one on show again (the first one, by the kind rules, when it is gone).
    void MakeModesList(XmlFunctionQt* function);

    const QString& GetInputType() const { return m_InputType; }
    int GetModeIndex() const { return m_ModeIndex; }
    // The name of the mode on show; empty without one.
    QString GetCurrentModeName() const { return m_CurrentMode ? m_CurrentMode->name : QString(); }
    // The listed modes, in order.
    QStringList ModeNames() const;
    QLabel* GetCaption() { return &m_Caption; }
    PictureMulti* GetPicture() { return &m_Picture; }
    void SetCaptionText(const QString& text) { m_Caption.setText(text); }
    void SetPictureState(int state) { m_Picture.SetState(state); }

protected:
    // Made without parent, with the level tables of the input.
    explicit FunctionTabWidgetBase(const QString& inputType);

    // Picks the mode on show for the shortcut, sets the caption and loads
    // the level pictures.
    void InitModes(XmlFunctionQt* function);
    // The mode index the input and the shortcut's kind call for, else index.
    int KindRulesIndex(XmlFunctionQt* function, int index) const;
    // Moves to the previous (step < 0) or next mode, round the list; false
    // without a mode on show.
    bool StepMode(int step);
    // Shows the caption (not for taps and global kinds) and the picture of
    // the mode on show.
    void ShowModeHeader(XmlFunctionQt* function);
    // A transparent header button of the scaled icon size.
    QToolButton* MakeHeaderButton(const QString& name, const char* icon);

    bool m_Unwrap = false;
    QString m_InputType;
    int m_ModeIndex = 0;
    PictureMulti m_Picture;
    QLabel m_Caption;
    ModeList* m_ModeList = nullptr;
    ModeList::Node* m_CurrentMode = nullptr;
    QMap<QString, int> m_NameTable;
    QMap<int, QString> m_LevelNames;
    QMap<int, QString> m_LevelWords;
    QMap<int, int> m_CaptionTable;
};

} // namespace ValdruneQt

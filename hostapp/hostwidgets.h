// The parts of the host program's main window: the key view, the context
// panel and the script listener.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QSet>
#include <QWidget>

#include "hostkeys.h"
#include "pcontext.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimer;

namespace host {

// Sets the host context: the context panel's record, and the scene rebuilt
// so that the modify panel, the selected nodes and the sub-object selection
// show it to the plug-ins.
void ApplyHostContext(const platform::HostContext& context);

// A view that takes key presses: each key-down and key-up becomes a user key
// event of the platform's input queue, so the plug-ins' hooks see it as in
// the host. It lists the latest key events that went through the hooks.
class KeyView : public QFrame {
    Q_OBJECT
public:
    explicit KeyView(QWidget* parent = nullptr);

    // Sends one key event as the user would make it.
    static void SendUserKey(const VirtualKey& key, bool up);

public slots:
    void RefreshLog();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QLabel* m_Prompt;
    QPlainTextEdit* m_Log;
    QTimer* m_Refresh;
    QSet<int> m_Down; // keys this view pressed and has not released
    std::size_t m_Shown = 0;
};

// The modify panel's context: the object it shows, the sub-object level,
// how many sub-objects and how many nodes are selected.
class ContextPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ContextPanel(QWidget* parent = nullptr);
    ~ContextPanel() override;

    // Shows the platform's current context.
    void ShowContext();

private slots:
    void Apply();

private:
    QComboBox* m_Object;
    QComboBox* m_Level;
    QSpinBox* m_Selection;
    QSpinBox* m_Nodes;
    QLabel* m_Summary;
    bool m_Showing = false;
};

// The script listener: what the host and the plug-ins print, and an input
// line whose lines run as scripts.
class ListenerView : public QWidget {
    Q_OBJECT
public:
    explicit ListenerView(QWidget* parent = nullptr);

    // Shows the line as typed and runs it. Returns whether it succeeded.
    bool RunLine(const QString& line);
    // Adds printed text (called on the UI thread).
    void AppendOutput(const QString& text);
    QString Text() const;

private slots:
    void RunInput();

private:
    QPlainTextEdit* m_Output;
    QLineEdit* m_Input;
};

} // namespace host

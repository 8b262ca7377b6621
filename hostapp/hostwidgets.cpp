/*
 * Turns typed keys, panel edits and script lines into calls on the platform's test interface, and
 * shows what the platform then reports. A key goes through KeyView::SendUserKey into the input
 * queue and returns as a log line when a timer reads the processed-key record. A panel edit goes
 * through ContextPanel::Apply to ApplyHostContext, after which the boxes are refilled from the
 * platform's current context, not from what was entered. A listener line is echoed first and then
 * run, while printed text comes in separately through AppendOutput.
 */
#include "hostwidgets.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "pmax.h"
#include "testcontrol.h"
#include "testcontrol_scene.h"

namespace host {

namespace {

// Bounds both the lines the log view keeps and how far back RefreshLog reaches in one pass.
constexpr int kKeyLogLines = 200;

QString PanelObjectTitle(platform::PanelObject object)
{
    if (object == platform::PanelObject::Nothing)
        return QStringLiteral("(nothing)");
    return QString::fromStdWString(platform::PanelObjectName(object));
}

// The order here is the order in the object box. ShowContext finds an entry by its enum value, so
// an object left out of this list would leave the box with no current entry.
const platform::PanelObject kObjects[] = {
    platform::PanelObject::Nothing,  platform::PanelObject::NoModifier, platform::PanelObject::EditablePoly,
    platform::PanelObject::EditPoly, platform::PanelObject::UnwrapUVW,
};

} // namespace

void ApplyHostContext(const platform::HostContext& context)
{
    // Must come first: the next call reads the record back, and would otherwise build the scene
    // from the previous context.
    platform::test::SetHostContext(context);
    // The record is the checked form (levels in range, nodes under objects).
    platform::test::ShowHostContext(platform::CurrentHostContext());
}

// ---- key view --------------------------------------------------------------

KeyView::KeyView(QWidget* parent) : QFrame(parent)
{
    // The style sheet set in focusInEvent selects by this name, so the border goes round the view
    // and not round its children.
    setObjectName(QStringLiteral("keyView"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 240);

    m_Prompt = new QLabel(this);
    m_Prompt->setAlignment(Qt::AlignCenter);
    QFont big = m_Prompt->font();
    big.setPointSize(big.pointSize() + 4);
    m_Prompt->setFont(big);

    m_Log = new QPlainTextEdit(this);
    m_Log->setReadOnly(true);
    // A click in the log must not take the focus away, or typed keys would stop reaching the view.
    m_Log->setFocusPolicy(Qt::NoFocus);
    m_Log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_Log->setMaximumBlockCount(kKeyLogLines);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Prompt);
    layout->addWidget(new QLabel(tr("Key events through the hooks:"), this));
    layout->addWidget(m_Log, 1);

    m_Refresh = new QTimer(this);
    m_Refresh->setInterval(100);
    connect(m_Refresh, &QTimer::timeout, this, &KeyView::RefreshLog);
    m_Refresh->start();
    // Called just for its prompt and style: m_Down is still empty, so no key is sent, and the null
    // event skips the base class.
    focusOutEvent(nullptr);
}

void KeyView::SendUserKey(const VirtualKey& key, bool up)
{
    if (key.vk == 0)
        return;
    platform::test::SendKey(key.vk, up, 0, key.extended);
    platform::PumpInput();
}

void KeyView::RefreshLog()
{
    const std::vector<platform::test::KeyRecord> keys = platform::test::ProcessedKeys();
    // The reset has to precede the subtraction below, which is unsigned and would wrap if fewer
    // records exist than were shown.
    if (keys.size() < m_Shown)
        m_Shown = 0; // the log was cleared
    // Skips records the view would drop again at once. With 50 shown and 300 recorded, 250 are
    // new, so m_Shown moves to 100 and records 100 to 299 are appended.
    if (keys.size() - m_Shown > std::size_t(kKeyLogLines))
        m_Shown = keys.size() - kKeyLogLines;
    for (; m_Shown < keys.size(); ++m_Shown) {
        const platform::test::KeyRecord& key = keys[m_Shown];
        QString line = QStringLiteral("%1  %2 %3").arg(key.time, 10).arg(VirtualKeyName(int(key.vkCode)), -9)
                           .arg((key.flags & LLKHF_UP) ? QStringLiteral("up  ") : QStringLiteral("down"));
        line += key.swallowed ? QStringLiteral("  swallowed") : QStringLiteral("  passed");
        if (key.flags & LLKHF_INJECTED)
            line += QStringLiteral("  (injected)");
        m_Log->appendPlainText(line);
    }
}

bool KeyView::event(QEvent* event)
{
    // Every key is the view's own: menu mnemonics and shortcuts do not take
    // them away while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent.
        event->accept();
        return true;
    }
    return QFrame::event(event);
}

void KeyView::keyPressEvent(QKeyEvent* event)
{
    const VirtualKey key = VirtualKeyFromEvent(*event);
    if (key.vk == 0) {
        QFrame::keyPressEvent(event);
        return;
    }
    // An auto-repeat is another key-down, as the platform sends it.
    m_Down.insert(key.vk);
    SendUserKey(key, false);
    event->accept();
}

void KeyView::keyReleaseEvent(QKeyEvent* event)
{
    const VirtualKey key = VirtualKeyFromEvent(*event);
    // Where auto-repeat arrives as release and press pairs, the releases are dropped, so a held
    // key gives down, down, down and a single up at the end.
    if (key.vk == 0 || event->isAutoRepeat()) {
        event->accept();
        return;
    }
    m_Down.remove(key.vk);
    SendUserKey(key, true);
    event->accept();
}

void KeyView::focusInEvent(QFocusEvent* event)
{
    m_Prompt->setText(tr("Keys typed here go to the host's input queue."));
    setStyleSheet(QStringLiteral("#keyView { border: 2px solid palette(highlight); }"));
    QFrame::focusInEvent(event);
}

void KeyView::focusOutEvent(QFocusEvent* event)
{
    // Keys held while the focus leaves would stay down: release them.
    const QSet<int> held = m_Down;
    // Emptied before the first release is sent, because SendUserKey pumps input: whatever runs
    // then cannot alter the set being walked.
    m_Down.clear();
    for (int vk : held)
        SendUserKey(VirtualKey{vk, false}, true);
    m_Prompt->setText(tr("Click here, then type: keys go to the host's input queue."));
    setStyleSheet(QString());
    if (event)
        QFrame::focusOutEvent(event);
}

void KeyView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

// Returning false tells QWidget that the focus did not move, so it passes the Tab on to
// keyPressEvent.
bool KeyView::focusNextPrevChild(bool)
{
    return false; // Tab is a key like any other here
}

// ---- context panel ---------------------------------------------------------

ContextPanel::ContextPanel(QWidget* parent) : QGroupBox(tr("Modify panel"), parent)
{
    setObjectName(QStringLiteral("contextPanel"));
    m_Object = new QComboBox(this);
    for (platform::PanelObject object : kObjects)
        m_Object->addItem(PanelObjectTitle(object), int(object));
    m_Level = new QComboBox(this);
    m_Selection = new QSpinBox(this);
    m_Selection->setRange(0, 9999);
    m_Nodes = new QSpinBox(this);
    m_Nodes->setRange(0, 9999);
    m_Summary = new QLabel(this);
    m_Summary->setWordWrap(true);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Object:"), m_Object);
    form->addRow(tr("Sub-object level:"), m_Level);
    form->addRow(tr("Selected sub-objects:"), m_Selection);
    form->addRow(tr("Selected nodes:"), m_Nodes);
    form->addRow(m_Summary);

    // Connected after the object box is filled: its first item moves the index from -1 to 0, which
    // would run Apply and overwrite the current context.
    connect(m_Object, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ContextPanel::Apply);
    connect(m_Level, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ContextPanel::Apply);
    connect(m_Selection, QOverload<int>::of(&QSpinBox::valueChanged), this, &ContextPanel::Apply);
    connect(m_Nodes, QOverload<int>::of(&QSpinBox::valueChanged), this, &ContextPanel::Apply);

    // Changes made elsewhere (the script, tests) show here; the observer may
    // be called on any thread.
    platform::test::SetHostContextObserver([this] {
        // Queued, so the boxes are touched on the panel's own thread. Qt drops calls still pending
        // when the panel is destroyed.
        QMetaObject::invokeMethod(this, [this] { ShowContext(); }, Qt::QueuedConnection);
    });
    ShowContext();
}

ContextPanel::~ContextPanel()
{
    // The observer holds a bare pointer to this panel, so it must be gone before the panel is.
    platform::test::SetHostContextObserver(nullptr);
}

void ContextPanel::ShowContext()
{
    const platform::HostContext context = platform::CurrentHostContext();
    // Filling the boxes emits the signals Apply is connected to. Without this flag a half-filled
    // panel would be applied, for instance with level -1 right after the clear below.
    m_Showing = true;
    m_Object->setCurrentIndex(m_Object->findData(int(context.object)));
    m_Level->clear();
    for (const std::wstring& name : platform::SubObjectLevelNames(context.object))
        m_Level->addItem(QString::fromStdWString(name));
    // The level is an index into the names, so the list for this object has to be in place first.
    m_Level->setCurrentIndex(context.level);
    m_Level->setEnabled(m_Level->count() > 1);
    m_Selection->setValue(context.selectionCount);
    m_Selection->setEnabled(context.level > 0);
    m_Nodes->setValue(context.selectedNodes);
    m_Showing = false;

    // tr fills %n from its last argument, and the numbered places are left for the arg calls.
    QString summary;
    if (context.object == platform::PanelObject::Nothing)
        summary = tr("The modify panel is empty; %n node(s) selected.", nullptr, context.selectedNodes);
    else
        summary = tr("%1 at level \"%2\"; %3 sub-object(s), %n node(s) selected.", nullptr, context.selectedNodes)
                      .arg(PanelObjectTitle(context.object), m_Level->currentText())
                      .arg(context.selectionCount);
    m_Summary->setText(summary);
}

void ContextPanel::Apply()
{
    if (m_Showing)
        return;
    // Every edit sends all four values. After a change of object the level index still comes from
    // the previous object's list; the platform's checked record settles it, and ShowContext
    // displays the outcome.
    platform::HostContext context;
    context.object = static_cast<platform::PanelObject>(m_Object->currentData().toInt());
    context.level = m_Level->currentIndex();
    context.selectionCount = m_Selection->value();
    context.selectedNodes = m_Nodes->value();
    ApplyHostContext(context);
    // The levels depend on the object: show them at once.
    ShowContext();
}

// ---- listener ----------------------------------------------------------------

ListenerView::ListenerView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listener"));
    m_Output = new QPlainTextEdit(this);
    m_Output->setObjectName(QStringLiteral("listenerOutput"));
    m_Output->setReadOnly(true);
    m_Output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_Input = new QLineEdit(this);
    m_Input->setObjectName(QStringLiteral("listenerInput"));
    m_Input->setPlaceholderText(tr("Script line (Enter runs it)"));
    m_Input->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(tr("Script listener"), this));
    layout->addWidget(m_Output, 1);
    layout->addWidget(m_Input);
    connect(m_Input, &QLineEdit::returnPressed, this, &ListenerView::RunInput);
}

bool ListenerView::RunLine(const QString& line)
{
    QString shown = line;
    // Typed lines start a line of their own.
    if (!m_Output->document()->lastBlock().text().isEmpty())
        shown.prepend(QLatin1Char('\n'));
    QTextCharFormat typed;
    typed.setForeground(QColor(0x20, 0x40, 0xA0));
    // This is a copy of the view's cursor, so moving it to the end leaves the reader's own
    // position alone.
    QTextCursor cursor = m_Output->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown + QLatin1Char('\n'), typed);
    m_Output->verticalScrollBar()->setValue(m_Output->verticalScrollBar()->maximum());
    // Runs after the echo, so that whatever the line prints appears below it.
    return platform::test::RunListenerLine(line.toStdWString());
}

void ListenerView::AppendOutput(const QString& text)
{
    QTextCursor cursor = m_Output->textCursor();
    cursor.movePosition(QTextCursor::End);
    // The empty format keeps printed text from taking on the colour of a typed line before it. No
    // line end is added, so text printed in pieces joins up.
    cursor.insertText(text, QTextCharFormat());
    m_Output->verticalScrollBar()->setValue(m_Output->verticalScrollBar()->maximum());
}

QString ListenerView::Text() const
{
    return m_Output->toPlainText();
}

void ListenerView::RunInput()
{
    const QString line = m_Input->text();
    // Trimming serves this test alone: a blank line is ignored, and any other runs with its blanks
    // as typed.
    if (line.trimmed().isEmpty())
        return;
    m_Input->clear();
    RunLine(line);
}

} // namespace host

/*
 * Implements one key of the keyboard view as a button with a label strip, a context menu and drag
 * and drop of shortcuts. The handlers ask the store for the selected profile each time they run,
 * write the change there, and then bring the button's own label, state and assigned flag into
 * line. State 2 marks the key that opens the visual interface; the store remembers that button, so
 * that choosing another key can reset it. Assignment pages are found through the main window's
 * tabs by key id, and the menu commands and double clicks open, raise or close them.
 */
#include "kvaldrunepushbuttonqt.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "kaddnewfunctiondlg.h"
#include "kassignmenttab.h"
#include "kdragseam.h"
#include "kelidedlabelqt.h"
#include "kfunctionmimedata.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kmainwindowqt.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

namespace {

const QString kAssignmentTabName = QStringLiteral("ValdruneQt::AssignmentTab");
// Shared by all keys: while one menu command runs, including the dialog it may open, no key starts
// another.
bool menuActionRunning = false;

// False for a null profile too, so callers must test for null themselves.
bool IsProtected(XmlProfileQt* profile)
{
    return profile && ProtectedProfileIds.contains(profile->GetProperty(QStringLiteral("time")));
}

// The assignment pages of the main window's middle tab widget.
QList<AssignmentTab*> PagesOfKey(int keyId)
{
    // The object name is what identifies a page and makes the static_cast valid. DeletePage clears
    // that name, so a page waiting for its deletion is no longer found. Without a main window the
    // list is empty.
    QList<AssignmentTab*> pages;
    QTabWidget* middle = mainWindow ? mainWindow->GetMainTabWidget() : nullptr;
    for (int i = 0; middle && i < middle->count(); ++i) {
        QWidget* page = middle->widget(i);
        if (page && page->objectName() == kAssignmentTabName && static_cast<AssignmentTab*>(page)->GetKeyId() == keyId)
            pages.append(static_cast<AssignmentTab*>(page));
    }
    return pages;
}

void DeletePage(AssignmentTab* page)
{
    // The page may hold the widget whose handler is running.
    page->setObjectName(QString());
    // removeTab only takes the page out of the tab widget and does not delete it, hence the
    // explicit hide and deleteLater below.
    if (QTabWidget* middle = mainWindow ? mainWindow->GetMainTabWidget() : nullptr) {
        const int index = middle->indexOf(page);
        if (index >= 0)
            middle->removeTab(index);
    }
    page->hide();
    page->deleteLater();
}

void ShowEditorPage()
{
    if (mainWindow && mainWindow->GetMainTabWidget() && mainWindow->GetFunctionsTab())
        mainWindow->GetMainTabWidget()->setCurrentWidget(mainWindow->GetFunctionsTab());
}

QString CurrentLayoutName()
{
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    return layout ? layout->GetName() : QStringLiteral("QWERTY US");
}

} // namespace

ValdrunePushButtonQt::ValdrunePushButtonQt(const QString& caption, const QString& label, int keyId, int virt,
                                           int state, bool assigned, QWidget* parent)
    : QPushButton(caption, parent), m_label(label), m_keyId(keyId), m_virt(virt), m_assigned(assigned)
{
    m_tooltipTimer = new QTimer(this);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    m_labelWidget = new ElidedLabelQt(label, this);
    m_labelWidget->setVisible(!label.isEmpty() || state == 2);
    m_labelWidget->setAttribute(Qt::WA_StyledBackground);
    PlaceStrip();
    // The strip's plain colour has to be read before SetKeyState, which builds its style sheet
    // from it and may turn the strip red.
    m_normalColor = m_labelWidget->palette().color(QPalette::Window);
    SetKeyState(state);

    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_Hover);
    m_menu = new QMenu(this);
    // With this policy a right click arrives as customContextMenuRequested, which leads to
    // ShowContextMenu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    if (ModifierKeyIds.contains(keyId))
        setStyleSheet(QStringLiteral("border:1px solid #ff0000; border-radius: 4px;"));

    connect(this, &QWidget::customContextMenuRequested, this, &ValdrunePushButtonQt::ShowContextMenu);
    connect(m_menu, &QMenu::triggered, this, &ValdrunePushButtonQt::DropMenuActionClicked);
    connect(m_tooltipTimer, &QTimer::timeout, this, &ValdrunePushButtonQt::updateTooltip);
}

ValdrunePushButtonQt::~ValdrunePushButtonQt()
{
    // The store never names a deleted key.
    if (Valdrune::GetVisualKeyButton() == this)
        Valdrune::SetVisualKeyButton(nullptr);
}

void ValdrunePushButtonQt::PlaceStrip()
{
    // The strip covers roughly the lower two fifths, inside a small margin. Each division
    // truncates on its own: a height of 48 gives top 28 and bottom 28 + 19 - 3 = 44. Both corner
    // points belong to the rectangle, so the strip is then 17 pixels high.
    const int w = width();
    const int h = height();
    const int top = h * 3 / 5;
    const int bottom = h * 3 / 5 + h * 2 / 5 - 3;
    m_labelWidget->setGeometry(QRect(QPoint(2, top), QPoint(w - 3, bottom)));
}

// A visual-interface key keeps its strip even without text, because the red colour is its mark.
void ValdrunePushButtonQt::ShowStripIfNeeded()
{
    m_labelWidget->setVisible(!m_label.isEmpty() || m_state == 2);
}

void ValdrunePushButtonQt::SetKeyState(int state)
{
    // Set first, as ShowStripIfNeeded reads it.
    m_state = state;
    const QString style = QStringLiteral("background-color: ") +
                          (state == 2 ? QStringLiteral("red;") : m_normalColor.name() + QStringLiteral(";"));
    m_labelWidget->setAutoFillBackground(true);
    ShowStripIfNeeded();
    m_labelWidget->setStyleSheet(style);
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(m_labelWidget, &change);
    m_labelWidget->update();
}

// Copies m_label into the strip, so callers set m_label beforehand. mousePressEvent tests the
// strip's copy to decide whether there is something to drag.
void ValdrunePushButtonQt::UpdateLabel()
{
    ShowStripIfNeeded();
    m_labelWidget->content = m_label;
    m_labelWidget->update();
}

void ValdrunePushButtonQt::SetTextAndLabel(const QString& caption, const QString& label)
{
    setText(caption);
    m_label = label;
    UpdateLabel();
    update();
}

void ValdrunePushButtonQt::updateTooltip()
{
    // The timer is not single-shot and fires each second while the mouse rests on the key; a tip
    // already on screen is left as it is.
    if (!QToolTip::isVisible())
        QToolTip::showText(m_tooltipPos,
                           tr("Right click:\n*Delete Assignment\n*Create Shortcut\n*Edit Shortcut if Assigned"));
}

// Rebuilt before each showing, since the entries depend on the key's state and the selected
// profile. Each action carries its command code as data, which DropMenuActionClicked reads back.
void ValdrunePushButtonQt::FillContextMenu()
{
    m_menu->clear();
    auto add = [this](int code) {
        QAction* action = m_menu->addAction(GetQString(code));
        action->setData(code);
    };
    if (m_state == 2) {
        add(IDS_CREATE_FUNCTION);
        add(IDS_REMOVE_VISUAL_ASSIGNMENT);
        return;
    }
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    // The menu stays empty here, and ShowContextMenu then does not open it.
    if (!profile || IsProtected(profile))
        return;
    if (m_assigned)
        add(IDS_DELETE_ASSIGNMENT);
    const QString functionId = profile->GetFunctionOfKey(m_keyId);
    // Editing is offered only if the key's shortcut id still leads to a loaded shortcut; otherwise
    // the entry creates a new one.
    add(!functionId.isEmpty() && Valdrune::GetFunctionById(functionId) ? IDS_EDIT_FUNCTION : IDS_CREATE_FUNCTION);
    add(IDS_SET_VISUAL_ASSIGNMENT);
}

void ValdrunePushButtonQt::ShowContextMenu(const QPoint& position)
{
    FillContextMenu();
    // exec() blocks until the menu closes, and the chosen command runs inside it through the
    // triggered signal.
    if (!m_menu->isEmpty())
        m_menu->exec(mapToGlobal(position));
    update();
}

void ValdrunePushButtonQt::DropMenuActionClicked(QAction* action)
{
    if (menuActionRunning || !action)
        return;
    menuActionRunning = true;
    RunMenuAction(action->data().toInt());
    menuActionRunning = false;
}

void ValdrunePushButtonQt::RunMenuAction(int code)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    switch (code) {
    case IDS_DELETE_ASSIGNMENT: {
        if (!profile || IsProtected(profile))
            return;
        profile->RemoveAssignment(m_keyId);
        m_label.clear();
        UpdateLabel();
        m_labelWidget->hide();
        m_assigned = false;
        const QList<AssignmentTab*> pages = PagesOfKey(m_keyId);
        if (!pages.isEmpty()) {
            // The profile's open mark for the key is cleared together with the page.
            profile->SetOpen(m_keyId, false);
            DeletePage(pages.first());
        }
        return;
    }
    case IDS_EDIT_FUNCTION: {
        if (!profile || m_state != 0)
            return;
        const QString functionId = profile->GetFunctionOfKey(m_keyId);
        if (functionId.isEmpty())
            return;
        // Selected before the message is posted, so that the views find the new selection when
        // they are set up again.
        Valdrune::SetSelectedFunction(Valdrune::GetFunctionById(functionId));
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_REINIT_VIEWS, -1, -1, -1, -1);
        ShowEditorPage();
        return;
    }
    case IDS_CREATE_FUNCTION: {
        auto* dialog = new AddNewFunctionDlg;
        const int kind = dialog->exec();
        dialog->close();
        delete dialog;
        // The dialog's result doubles as the kind of shortcut. Anything outside 1100 to 1108, such
        // as the 0 of a rejected dialog, means that nothing is created.
        if (kind < 1100 || kind > 1108)
            return;
        XmlFunctionQt* function = Valdrune::AddNewFunction(kind);
        if (!function)
            return;
        // Fetched again because the dialog ran its own event loop, during which the selection may
        // have changed.
        profile = Valdrune::GetSelectedProfile();
        if (profile) {
            // The visual-interface key becomes an ordinary key first: its
            // visual assignment would otherwise keep the hook from running
            // the new shortcut.
            if (m_state == 2) {
                profile->RemoveVisualAssignment(m_keyId);
                if (Valdrune::GetVisualKeyButton() == this)
                    Valdrune::SetVisualKeyButton(nullptr);
            }
            profile->SetAssignment(m_keyId, m_virt, function->GetId(), 1);
        }
        SetKeyState(0);
        m_labelWidget->show();
        m_label = function->GetName();
        UpdateLabel();
        m_assigned = true;
        Valdrune::SetSelectedFunction(function);
        if (mainWindow) {
            MainWindowQt::ReInitViews(CurrentLayoutName(), eReInitFunctions);
            ShowEditorPage();
        }
        return;
    }
    case IDS_SET_VISUAL_ASSIGNMENT: {
        m_assigned = false;
        if (!profile)
            return;
        // One key at a time opens the visual interface: the previous one loses its visual
        // assignment, its text and its red strip before this key takes over.
        ValdrunePushButtonQt* previous = Valdrune::GetVisualKeyButton();
        if (previous && previous->GetState() == 2) {
            profile->RemoveVisualAssignment(previous->GetKeyId());
            previous->m_label.clear();
            previous->UpdateLabel();
            previous->SetKeyState(0);
            previous->update();
            Valdrune::SetVisualKeyButton(nullptr);
        }
        // An ordinary key gives up its shortcut first, and its assignment pages are closed, as
        // they would describe an assignment that no longer exists.
        if (m_state == 0) {
            profile->RemoveAssignment(m_keyId);
            m_label.clear();
            UpdateLabel();
            m_assigned = false;
            const QList<AssignmentTab*> pages = PagesOfKey(m_keyId);
            for (int i = pages.size() - 1; i >= 0; --i)
                DeletePage(pages.at(i));
        }
        profile->SetVisualAssignment(m_keyId);
        SetKeyState(2);
        m_label = GetQString(47);
        UpdateLabel();
        // Registered so that the next choice of a visual key can reset this one; the destructor
        // withdraws the entry.
        Valdrune::SetVisualKeyButton(this);
        update();
        return;
    }
    case IDS_REMOVE_VISUAL_ASSIGNMENT:
        if (!profile)
            return;
        profile->RemoveVisualAssignment(m_keyId);
        m_label.clear();
        UpdateLabel();
        SetKeyState(0);
        // Another key may be registered by now, and its entry must stay.
        if (Valdrune::GetVisualKeyButton() == this)
            Valdrune::SetVisualKeyButton(nullptr);
        update();
        return;
    default:
        return;
    }
}

// A left press starts the drag at once, without waiting for a minimum distance. The base class is
// not called, so the button never goes down. Modifier keys, the visual-interface key and keys with
// an empty strip cannot be dragged.
void ValdrunePushButtonQt::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (ModifierKeyIds.contains(m_keyId) || m_state == 2)
        return;
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return;
    if (IsProtected(profile)) {
        event->ignore();
        return;
    }
    if (!m_labelWidget || m_labelWidget->content.isEmpty())
        return;
    const QString functionId = profile->GetFunctionOfKey(m_keyId);
    XmlFunctionQt* function = functionId.isEmpty() ? nullptr : Valdrune::GetFunctionById(functionId);
    auto* mime = new QMimeData;
    mime->setText(function ? function->GetName() : GetQString(46));
    // The payload is the key id, a blank and the shortcut id, for example "30 abc"; dropEvent
    // splits it at the blank. The text set above is needed as well, since both drop handlers
    // refuse data without it.
    mime->setData(FunctionMimeData::Format(), (QString::number(m_keyId) + QLatin1Char(' ')).toLocal8Bit() +
                                                  functionId.toLocal8Bit());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The picture is made in device pixels and marked with the ratio, so it stays sharp at its
    // normal size: a 40 by 18 strip at ratio 1.5 gives a 60 by 27 pixmap. Before the window has a
    // native handle, 1.0 is used.
    const qreal ratio = window() && window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : 1.0;
    QPixmap picture(m_labelWidget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before the strip is drawn into it.
    picture.fill(Qt::transparent);
    m_labelWidget->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    drag->setPixmap(picture);
    DragSeam::Exec(drag);
}

void ValdrunePushButtonQt::mouseReleaseEvent(QMouseEvent* event)
{
    (void)event;
}

void ValdrunePushButtonQt::OpenAssignmentPage()
{
    if (!mainWindow || !mainWindow->GetMainTabWidget())
        return;
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    auto* page = new AssignmentTab;
    page->SetKeyId(m_keyId);
    if (profile)
        page->SetProfileTime(profile->GetProperty(QStringLiteral("time")));
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    // The tab caption shows the key's text in the current layout, for example "[ Q ] - " and a
    // fixed text; without a layout the button's own caption stands in.
    const QString keyText = layout ? layout->GetKeyText(m_keyId) : text();
    mainWindow->GetMainTabWidget()->addTab(page, QStringLiteral("[ ") + keyText + QStringLiteral(" ]") +
                                                     QStringLiteral(" - ") + GetQString(116));
    // Marks the page as open in the profile; the delete command takes the mark back.
    if (profile)
        profile->SetOpen(m_keyId, true);
}

void ValdrunePushButtonQt::mouseDoubleClickEvent(QMouseEvent* event)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile || IsProtected(profile))
        return;
    if (profile->HasVisualAssignment(m_keyId)) {
        // The pop-up for this key: the recipient opens it for the visual
        // assignment and waits for a key with a shortcut.
        if (EnsureRecipient())
            RecipientEventQt::postEventWMWithParameters(WM_SHOW_VISUAL_INTERFACE, 0, m_virt, 3, 0);
        return;
    }
    if (!profile->HasAssignment(m_keyId)) {
        // No assignment with an empty shortcut id is stored (the hook would
        // swallow such a key while nothing runs): the page opens, and
        // choosing a shortcut on it assigns the key.
        OpenAssignmentPage();
    } else {
        const QList<AssignmentTab*> pages = PagesOfKey(m_keyId);
        // An open page is raised instead of a second one being added. A page in the list implies
        // that the main window and its tab widget exist, so they are not tested again.
        if (!pages.isEmpty())
            mainWindow->GetMainTabWidget()->setCurrentWidget(pages.first());
        else
            OpenAssignmentPage();
    }
    QPushButton::mouseDoubleClickEvent(event);
}

void ValdrunePushButtonQt::mouseMoveEvent(QMouseEvent* event)
{
    // Every move hides the tip and restarts the wait, so the tip appears once the mouse has rested
    // for 1000 ms, at the last position. Modifier keys never start the timer and show no tip.
    if (!ModifierKeyIds.contains(m_keyId)) {
        QToolTip::hideText();
        m_tooltipTimer->start(1000);
        m_tooltipPos = event->globalPos();
        event->accept();
    }
    QPushButton::mouseMoveEvent(event);
}

void ValdrunePushButtonQt::enterEvent(QEvent* event)
{
    (void)event;
}

void ValdrunePushButtonQt::leaveEvent(QEvent* event)
{
    (void)event;
    // Otherwise the tip would appear after the mouse has left the key.
    m_tooltipTimer->stop();
}

void ValdrunePushButtonQt::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The strip belongs to no layout, so it has to be placed again after each change of size.
    PlaceStrip();
}

// Looks only at the key and the format of the data; the profile and the payload's contents are
// checked in dropEvent.
void ValdrunePushButtonQt::dragEnterEvent(QDragEnterEvent* event)
{
    if (ModifierKeyIds.contains(m_keyId) || m_state == 2) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    if (mime && mime->hasFormat(FunctionMimeData::Format()) && mime->hasText()) {
        event->setDropAction(event->source() == this ? Qt::CopyAction : event->proposedAction());
        event->accept();
        return;
    }
    event->ignore();
}

void ValdrunePushButtonQt::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!mime || !mime->hasFormat(FunctionMimeData::Format()) || !profile || IsProtected(profile) ||
        !mime->hasText() || ModifierKeyIds.contains(m_keyId) || m_state == 2) {
        event->ignore();
        return;
    }
    // "<source key id> <shortcut id>"; anything else comes from elsewhere.
    const QList<QByteArray> parts = mime->data(FunctionMimeData::Format()).split(' ');
    bool numeric = false;
    // The size test comes first, so at(0) is valid when the comma expression converts it and fills
    // in numeric. "30 abc" passes; "30", "x abc" and "30 a b" are refused. The source key id is
    // only checked, so the source key keeps its assignment.
    if (parts.size() != 2 || (parts.at(0).toInt(&numeric), !numeric)) {
        event->ignore();
        return;
    }
    m_label = mime->text();
    UpdateLabel();
    const QString functionId = QString::fromLocal8Bit(parts.at(1));
    // Both this and hadAssignment describe the key before the change, so they are read ahead of
    // SetAssignment.
    const QString before = profile->GetFunctionOfKey(m_keyId);
    m_assigned = true;
    const bool hadAssignment = profile->HasAssignment(m_keyId);
    // Dropping the shortcut the key already has writes nothing. Open pages are refreshed only when
    // an existing assignment was replaced successfully.
    if (!functionId.isEmpty() && functionId != before) {
        if (profile->SetAssignment(m_keyId, m_virt, functionId, hadAssignment ? 1 : 0) && hadAssignment) {
            for (AssignmentTab* page : PagesOfKey(m_keyId))
                page->UpdateFunctionsCombobox();
        }
    }
    event->setDropAction(event->source() == this ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

} // namespace ValdruneQt

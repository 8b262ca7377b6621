/*
 * Keeps one quick profile slot in step with the store's list of loaded profiles, the slot's entry
 * in the main settings and the profile selected on the page's card. A drop on the picture or the
 * list is reduced to a time id, which DropSlot turns into a row; the row change then runs the same
 * handler as a choice made by hand and ends in the settings. Rows carry the profile object as item
 * data, so lookups go by object and not by name. Filling and removing rows also moves the current
 * row, so that code controls when the handlers may run.
 */
#include "kquickprofilewidget.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kprofilemimedata.h"
#include "kprofiletab.h"
#include "kprofiletabcardwidget.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"

namespace ValdruneQt {

namespace {

const QString kName = QStringLiteral("name");
const QString kTime = QStringLiteral("time");

// Stored under the QObject pointer type because ProfileOfRow and RowOfProfile read it back with
// value<QObject*>; the three must change together.
QVariant ProfileData(XmlProfileQt* profile)
{
    return QVariant::fromValue<QObject*>(profile);
}

// Refuses a drag that lacks the profile format. Otherwise it sets the copy action, since a drop
// only chooses the profile in this slot. The callers hand the event to their base class only on
// true.
bool AcceptsDrag(QDragEnterEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(ProfileMimeData::Format())) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// The time id to emit for a drop, or empty when the drop is refused.
QString DroppedTime(QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(ProfileMimeData::Format()))
        return QString();
    // Without a selected profile even a well-formed payload is refused.
    if (!Valdrune::GetSelectedProfile()) {
        event->ignore();
        return QString();
    }
    return QuickProfileDropTime(event->mimeData());
}

} // namespace

QString QuickProfileDropTime(const QMimeData* data)
{
    if (!data || !data->hasFormat(ProfileMimeData::Format()))
        return QString();
    const QString text = QString::fromLocal8Bit(data->data(ProfileMimeData::Format()));
    // File names may hold blanks; the time id never does.
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    // For "my file.xml 123" the last blank is at index 11, so the text from 12 on, "123", is
    // returned. No blank (-1), a blank at 0 (no file name) and a blank at the end (no time id) all
    // give an empty result.
    if (blank <= 0 || blank == text.size() - 1)
        return QString();
    return text.mid(blank + 1);
}

// ---- drop targets ------------------------------------------------------------

DDQLabel::DDQLabel(QWidget* parent) : QLabel(parent)
{
    setAcceptDrops(true);
}

void DDQLabel::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrag(event))
        QLabel::dragEnterEvent(event);
}

void DDQLabel::dragMoveEvent(QDragMoveEvent*) {}

void DDQLabel::dropEvent(QDropEvent* event)
{
    const QString time = DroppedTime(event);
    if (!time.isEmpty())
        emit DropSignal(time);
}

DDComboBox::DDComboBox(QWidget* parent) : QComboBox(parent)
{
    setAcceptDrops(true);
}

void DDComboBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrag(event))
        QComboBox::dragEnterEvent(event);
}

void DDComboBox::dragMoveEvent(QDragMoveEvent*) {}

void DDComboBox::dropEvent(QDropEvent* event)
{
    const QString time = DroppedTime(event);
    if (!time.isEmpty())
        emit DropSignal(time);
}

// ---- the slot ----------------------------------------------------------------

QuickProfileWidget::QuickProfileWidget(int slot, QWidget* parent) : QWidget(parent), m_slot(slot)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addItem(new QSpacerItem(15, ScaleToScreen(20), QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    m_picture = new DDQLabel(this);
    m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_picture->setScaledContents(false);
    top->addWidget(m_picture);
    top->addItem(new QSpacerItem(15, ScaleToScreen(20), QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    layout->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->addItem(new QSpacerItem(15, ScaleToScreen(20), QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    m_combobox = new DDComboBox(this);
    m_combobox->setMinimumSize(ScaleToScreen(150), ScaleToScreen(20));
    m_combobox->setMaximumSize(ScaleToScreen(250), ScaleToScreen(20));
    m_combobox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bottom->addWidget(m_combobox, 2);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setMinimumSize(ScaleToScreen(20), ScaleToScreen(20));
    m_checkBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bottom->addWidget(m_checkBox, 0);
    bottom->addItem(new QSpacerItem(15, ScaleToScreen(20), QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    layout->addLayout(bottom);

    // File numbers start at 1, so slot 0 loads the pictures ending in 01. The second file is
    // registered for the Disabled mode, which UpdatePicture picks for an unchecked slot although
    // the label itself stays enabled.
    const QString number = QString::number(slot + 1);
    m_icon = new QIcon;
    m_icon->addFile(QStringLiteral(":/Icons/profileTab/UI/Icons/Valdrune_0") + number + QStringLiteral(".png"),
                    QSize(), QIcon::Normal, QIcon::Off);
    m_icon->addFile(QStringLiteral(":/Icons/profileTab/UI/Icons/Valdrune_d_0") + number + QStringLiteral(".png"),
                    QSize(), QIcon::Disabled, QIcon::Off);
    UpdatePicture();

    // The rows follow the store's order, which is why IndexOfProfile can serve as a row number
    // below.
    if (const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList()) {
        for (XmlProfileQt* profile : *list)
            m_combobox->addItem(profile->GetProperty(kName), ProfileData(profile));
    }
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings()) {
        XmlProfileQt* profile = Valdrune::GetQuickProfile(m_slot);
        // A combo box makes the first item it receives current by itself, so -1 has to be set
        // explicitly when the slot has no profile.
        m_combobox->setCurrentIndex(profile ? Valdrune::IndexOfProfile(profile) : -1);
        if (profile && settings->IsQuickProfileActive(m_slot))
            m_checkBox->setChecked(true);
        UpdatePicture();
    } else {
        m_combobox->setCurrentIndex(-1);
    }

    // Connected only after the fill. Earlier, merely reading the stored state would run the
    // handlers, which write the settings and post a list change.
    connect(m_checkBox, &QCheckBox::stateChanged, this, &QuickProfileWidget::CheckBoxStateChanged);
    connect(m_combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QuickProfileWidget::ComboboxCurrentIndexChanged);
    connect(m_picture, &DDQLabel::DropSignal, this, &QuickProfileWidget::DropSlot);
    connect(m_combobox, &DDComboBox::DropSignal, this, &QuickProfileWidget::DropSlot);
}

QuickProfileWidget::~QuickProfileWidget()
{
    // QIcon is not a QObject, so no parent deletes it; the child widgets and layouts go with this
    // widget.
    delete m_icon;
}

// The picture follows the check box, so callers change the box first. repaint() draws at once
// instead of waiting for the event loop.
void QuickProfileWidget::UpdatePicture()
{
    const int extent = ScaleToScreen(30);
    m_activePicture = m_checkBox->isChecked();
    const QPixmap pixmap =
        m_icon->pixmap(extent, m_activePicture ? QIcon::Normal : QIcon::Disabled, QIcon::Off)
            .scaled(extent, extent, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_picture->setPixmap(pixmap);
    m_picture->repaint();
}

XmlProfileQt* QuickProfileWidget::ProfileOfRow(int row) const
{
    // Covers -1, the current index of a slot without a profile.
    if (row < 0 || row >= m_combobox->count())
        return nullptr;
    return qobject_cast<XmlProfileQt*>(m_combobox->itemData(row).value<QObject*>());
}

int QuickProfileWidget::RowOfProfile(const XmlProfileQt* profile) const
{
    if (!profile)
        return -1;
    for (int row = 0; row < m_combobox->count(); ++row) {
        if (m_combobox->itemData(row).value<QObject*>() == profile)
            return row;
    }
    return -1;
}

void QuickProfileWidget::CheckBoxStateChanged(int)
{
    auto* page = qobject_cast<ProfileTab*>(parentWidget());
    if (m_checkBox->isChecked()) {
        if (page)
            page->UncheckQuickProfiles(m_slot);
        XmlProfileQt* profile = ProfileOfRow(m_combobox->currentIndex());
        // An empty slot takes over the selected profile. Changing the row runs
        // ComboboxCurrentIndexChanged, which finds the box checked, selects the profile on the
        // card and stores its time id. In the other branch the row stays, so the card has to be
        // told directly.
        if (!profile) {
            const int row = RowOfProfile(Valdrune::GetSelectedProfile());
            if (row >= 0)
                m_combobox->setCurrentIndex(row);
        } else if (page && page->GetCard()) {
            page->GetCard()->SelectProfile(profile);
        }
    }
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings())
        settings->SetQuickProfileActive(m_slot, m_checkBox->isChecked());
    UpdatePicture();
}

// Row -1 gives no profile: the card is then left alone and an empty time id is stored for the
// slot.
void QuickProfileWidget::ComboboxCurrentIndexChanged(int row)
{
    XmlProfileQt* profile = ProfileOfRow(row);
    if (m_checkBox->isChecked()) {
        auto* page = qobject_cast<ProfileTab*>(parentWidget());
        if (page && page->GetCard() && profile)
            page->GetCard()->SelectProfile(profile);
    }
    if (XmlValdruneQt* settings = Valdrune::GetMainSettings())
        settings->SetQuickProfile(m_slot, profile ? profile->GetProperty(kTime) : QString());
    if (EnsureRecipient())
        RecipientEventQt::postEventWMWithParameters(WM_PROFILE_LIST_CHANGED, QVariant(1), QVariant(0), QVariant(-1),
                                                    QVariant(-1));
}

// A time id that matches no loaded profile gives row -1 here and leaves the slot as it was.
void QuickProfileWidget::DropSlot(const QString& time)
{
    const int row = RowOfProfile(Valdrune::GetProfileByTime(time));
    if (row >= 0)
        m_combobox->setCurrentIndex(row);
}

void QuickProfileWidget::RemoveProfileItem(XmlProfileQt* profile)
{
    if (!profile)
        return;
    // Read before the row is cleared, since the last step needs to know whether the slot held this
    // profile.
    const bool showed = ProfileOfRow(m_combobox->currentIndex()) == profile;
    if (showed) {
        // The row is cleared before the item is removed. Removing the current row directly would
        // make the combo box move to a neighbour, and the handler would store that neighbour as
        // the slot's profile.
        m_checkBox->setChecked(false);
        m_combobox->setCurrentIndex(-1);
    }
    const int row = RowOfProfile(profile);
    if (row >= 0)
        m_combobox->removeItem(row);
    if (showed) {
        if (XmlValdruneQt* settings = Valdrune::GetMainSettings()) {
            settings->SetQuickProfileActive(m_slot, false);
            settings->SetQuickProfile(m_slot, QString());
        }
    }
}

void QuickProfileWidget::AddProfileItem(XmlProfileQt* profile)
{
    if (profile)
        m_combobox->addItem(profile->GetProperty(kName), ProfileData(profile));
}

void QuickProfileWidget::UpdateCombobox()
{
    // Signals stay blocked during the refill: clear() and the first addItem both change the
    // current row, and the handler would overwrite the slot's stored profile before it is looked
    // up below.
    const bool blocked = m_combobox->blockSignals(true);
    m_combobox->clear();
    if (const QVector<XmlProfileQt*>* list = Valdrune::GetProfilesList()) {
        for (XmlProfileQt* profile : *list)
            m_combobox->addItem(profile->GetProperty(kName), ProfileData(profile));
    }
    XmlProfileQt* profile = Valdrune::GetQuickProfile(m_slot);
    m_combobox->setCurrentIndex(profile ? Valdrune::IndexOfProfile(profile) : -1);
    // Restores the earlier state instead of false, so a block set by a caller survives.
    m_combobox->blockSignals(blocked);
}

} // namespace ValdruneQt

/*
 * Lays out the profile page: the card, a line, a caption, the keyboard and a row of six quick
 * profile slots. Changes to the profile list are passed on to the card and the slots. For another
 * layout the keyboard is replaced, not updated: ReInitTab drops the old one, has the current
 * layout fill the key texts and hands over to RebuildKeyboardLayout. m_Keyboard can be null after
 * ReInitTab.
 */
#include "kprofiletab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kkeyboardlayoutqt.h"
#include "kprofiletabcardwidget.h"
#include "kquickprofilewidget.h"
#include "kvaldrune.h"
#include "kxmllayoutqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"

#include <QCheckBox>

namespace ValdruneQt {

namespace {
// Shared by all tabs, not kept per object; a call that arrives during a rebuild is dropped, not
// queued.
bool rebuildingKeyboard = false;
const QString kName = QStringLiteral("name");
} // namespace

ProfileTab::ProfileTab(QWidget* parent) : QWidget(nullptr)
{
    setObjectName(QStringLiteral("ValdruneQt::ProfileTab"));
    if (parent)
        setParent(parent);
    m_Layout = new QVBoxLayout(this);
    m_Layout->setObjectName(QStringLiteral("ProfileTabMainLayout"));
    m_Layout->setSpacing(0);
    m_Layout->setContentsMargins(3, 0, 0, 3);

    m_Card = new ProfileTabCardWidget(this);
    m_Card->setObjectName(QStringLiteral("m_ProfileCardWidget"));
    m_Card->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_Card->setMinimumSize(0, ScaleToScreen(122));
    m_Card->setAttribute(Qt::WA_NoSystemBackground);
    m_Card->setAttribute(Qt::WA_TranslucentBackground);
    m_Card->setAttribute(Qt::WA_PaintOnScreen);
    m_Layout->addWidget(m_Card);
    m_Layout->addItem(new QSpacerItem(ScaleToScreen(100), ScaleToScreen(28), QSizePolicy::MinimumExpanding,
                                      QSizePolicy::MinimumExpanding));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setLineWidth(1);
    line->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    line->setMaximumHeight(3);
    m_Layout->addWidget(line);
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(ScaleToScreen(10), 0, 0, 0);
    m_Caption = new QLabel(this);
    m_Caption->setObjectName(QStringLiteral("m_pflMainLabel"));
    m_Caption->setText(QStringLiteral("Keyboard Layout"));
    QFont font = m_Caption->font();
    font.setPointSize(14);
    m_Caption->setFont(font);
    m_Caption->setWordWrap(true);
    m_Caption->setAlignment(Qt::AlignTop);
    m_Caption->setGeometry(ScaleToScreen(15), ScaleToScreen(10), ScaleToScreen(211), ScaleToScreen(31));
    captionRow->addWidget(m_Caption);
    m_Layout->addLayout(captionRow);
    m_Layout->addItem(
        new QSpacerItem(ScaleToScreen(1), ScaleToScreen(3), QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    // Type 0, the US grid, serves until a rebuild brings the grid of another type.
    m_Keyboard = new KeyboardLayoutQt(0, KeyTextTable, this);
    m_Keyboard->setObjectName(QStringLiteral("profileKeyboardWidget"));
    m_Keyboard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_Layout->addWidget(m_Keyboard);
    m_Layout->addItem(new QSpacerItem(ScaleToScreen(100), ScaleToScreen(20), QSizePolicy::MinimumExpanding,
                                      QSizePolicy::MinimumExpanding));
    auto* slotRow = new QHBoxLayout;
    // The slot number is also the map key and the index under which UncheckQuickProfiles writes to
    // the settings.
    for (int slot = 0; slot < 6; ++slot) {
        auto* quick = new QuickProfileWidget(slot, this);
        m_QuickProfiles.insert(slot, quick);
        slotRow->addWidget(quick);
    }
    m_Layout->addLayout(slotRow);
    m_Layout->addItem(new QSpacerItem(ScaleToScreen(100), ScaleToScreen(30), QSizePolicy::MinimumExpanding,
                                      QSizePolicy::MinimumExpanding));

    connect(this, &ProfileTab::LoadProfileSignal, m_Card, &ProfileTabCardWidget::LoadDialog);
    connect(this, &ProfileTab::ZipExportProfile, m_Card, &ProfileTabCardWidget::ZipExportDialog);
    connect(this, &ProfileTab::AddNewProfileSignal, m_Card, &ProfileTabCardWidget::AddNewDialog);
    connect(this, &ProfileTab::ZipImportProfile, m_Card, &ProfileTabCardWidget::ZipImportDialog);
}

ProfileTab::~ProfileTab() = default;

// Can stay empty: Qt resizes the layout separately from this handler, and the keyboard sets its
// height in its own resizeEvent.
void ProfileTab::resizeEvent(QResizeEvent*) {}

// The combo boxes come first, so they are refreshed even when no keyboard can be built. Without a
// current layout or key texts the page stays without a keyboard until a later rebuild.
void ProfileTab::ReInitTab()
{
    UpdateQuickProfileCombos();
    if (m_Keyboard) {
        // A key of the old keyboard may be the one whose signal led here.
        m_Keyboard->hide();
        m_Keyboard->deleteLater();
        // Null makes RebuildKeyboardLayout skip its removal step. The old widget stays in the
        // layout, hidden, until the event loop deletes it.
        m_Keyboard = nullptr;
    }
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    if (!layout)
        return;
    layout->FillKeyTexts();
    if (KeyTextTable.isEmpty())
        return;
    RebuildKeyboardLayout(layout->GetType(), KeyTextTable);
}

void ProfileTab::UpdateQuickProfileCombos()
{
    m_Card->UpdateProfileCombobox();
    for (QuickProfileWidget* quick : qAsConst(m_QuickProfiles))
        quick->UpdateCombobox();
}

void ProfileTab::RebuildKeyboardLayout(int layoutType, const QMap<int, QString>& keyTexts)
{
    if (rebuildingKeyboard)
        return;
    rebuildingKeyboard = true;
    if (m_Keyboard) {
        m_Keyboard->hide();
        m_Keyboard->deleteLater();
        m_Layout->removeWidget(m_Keyboard);
        m_Keyboard = nullptr;
    }
    auto* keyboard = new KeyboardLayoutQt(layoutType, keyTexts, this);
    keyboard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Counted from the end, because a spacer, the slot row and another spacer follow the keyboard.
    // With the old keyboard removed, 8 items give index 5; after ReInitTab the old one is still
    // among 9, and index 6 puts the new one right behind it. Adding an item below the keyboard
    // means changing the 3.
    m_Layout->insertWidget(m_Layout->count() - 3, keyboard);
    keyboard->SetKeyTexts(keyTexts);
    // The factor must match the one in KeyboardLayoutQt::resizeEvent. A tab 1000 wide gives
    // 328.85, cut to 328.
    keyboard->setFixedHeight(static_cast<int>(static_cast<float>(width()) * 0.32885f));
    m_Keyboard = keyboard;
    rebuildingKeyboard = false;
}

// A null profile adds nothing but still unchecks all the quick slots.
void ProfileTab::AddProfileItem(XmlProfileQt* profile)
{
    if (profile) {
        m_Card->ShowAddedProfile(profile);
        for (QuickProfileWidget* quick : qAsConst(m_QuickProfiles))
            quick->AddProfileItem(profile);
    }
    UncheckQuickProfiles(-1);
}

void ProfileTab::RemoveProfileItem(XmlProfileQt* profile)
{
    if (!m_Card)
        return;
    if (profile)
        m_Card->DeleteProfileFromCombobox(profile);
    for (QuickProfileWidget* quick : qAsConst(m_QuickProfiles))
        quick->RemoveProfileItem(profile);
}

// With keep at 2, slots 0, 1, 3, 4 and 5 are unchecked and the settings are not written here. With
// -1, which matches no slot, all six are unchecked and also stored as inactive, provided the main
// settings exist.
void ProfileTab::UncheckQuickProfiles(int keep)
{
    for (auto it = m_QuickProfiles.constBegin(); it != m_QuickProfiles.constEnd(); ++it) {
        if (it.key() == keep)
            continue;
        it.value()->GetCheckBox()->setChecked(false);
        if (keep == -1) {
            if (XmlValdruneQt* settings = Valdrune::GetMainSettings())
                settings->SetQuickProfileActive(it.key(), false);
        }
    }
}

// The rectangle starts at 0,0 in the card's own coordinates; GetCardPos gives its place within the
// tab.
QRect ProfileTab::GetCardRect() const
{
    return m_Card->rect();
}

QPoint ProfileTab::GetCardPos() const
{
    return m_Card->pos();
}

} // namespace ValdruneQt

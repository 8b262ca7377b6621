#include "kprofiletab.h"

#include <QVBoxLayout>

#include "kkeyboardlayoutqt.h"
#include "kprofiletabcardwidget.h"
#include "kvaldrune.h"
#include "kxmllayoutqt.h"

namespace ValdruneQt {

ProfileTab::ProfileTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::ProfileTab"));
    m_Layout = new QVBoxLayout(this);
    m_Card = new ProfileTabCardWidget(this);
    m_Layout->addWidget(m_Card);
    m_Keyboard = new KeyboardLayoutQt(0, KeyTextTable, this);
    m_Layout->addWidget(m_Keyboard, 1);
}

void ProfileTab::ReInitTab()
{
    UpdateQuickProfileCombos();
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    if (layout)
        layout->FillKeyTexts();
    RebuildKeyboardLayout(layout ? layout->GetType() : 0, KeyTextTable);
}

void ProfileTab::UpdateQuickProfileCombos()
{
    m_Card->FillProfiles();
}

void ProfileTab::RebuildKeyboardLayout(int layoutType, const QMap<int, QString>& keyTexts)
{
    if (m_Rebuilding)
        return;
    m_Rebuilding = true;
    auto* keyboard = new KeyboardLayoutQt(layoutType, keyTexts, this);
    if (m_Keyboard) {
        m_Layout->replaceWidget(m_Keyboard, keyboard);
        // A key of the old keyboard may be the one whose signal led here.
        m_Keyboard->hide();
        m_Keyboard->deleteLater();
    } else {
        m_Layout->addWidget(keyboard, 1);
    }
    m_Keyboard = keyboard;
    m_Rebuilding = false;
}

} // namespace ValdruneQt

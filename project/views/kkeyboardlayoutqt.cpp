#include "kkeyboardlayoutqt.h"

#include "kvaldrune.h"
#include "kxmlprofileqt.h"

namespace ValdruneQt {

KeyboardLayoutQt::KeyboardLayoutQt(int layoutType, const QMap<int, QString>& keyTexts, QWidget* parent)
    : QWidget(parent), m_LayoutType(layoutType), m_KeyTexts(keyTexts)
{
    setObjectName(QStringLiteral("ValdruneQt::KeyboardLayoutQt"));
}

void KeyboardLayoutQt::SetFunctionKeysLabel(const QString& functionId, const QString& label)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return;
    for (int keyId : profile->GetKeysOfFunction(functionId))
        m_Labels[keyId] = label;
}

} // namespace ValdruneQt

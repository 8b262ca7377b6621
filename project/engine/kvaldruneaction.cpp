/*
 * Reads the attributes of a shortcut variant's action element at the moment a getter is called, so
 * a later change to the loaded document shows in the next answer. Each getter names one attribute,
 * and two local helpers do the null check and the conversion.
 */
#include "kvaldruneaction.h"

#include <QDomElement>

namespace ValdruneQt {

namespace {

int IntAttribute(const QDomNode& node, const QString& name, int missing)
{
    const QDomElement element = node.toElement();
    if (element.isNull() || !element.hasAttribute(name))
        return missing;
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok, 10);
    // Text that is present but is no decimal number gives 0, not the missing value:
    // modifiers="abc" yields 0, while an absent modifiers attribute yields 3.
    return ok ? value : 0;
}

QString TextAttribute(const QDomNode& node, const QString& name)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return QString("");
    return element.attribute(name, QString(""));
}

} // namespace

ValdruneAction::ValdruneAction(int kind, const QString& functionId, const QString& modifierClassName,
                               const QDomNode& action)
    : m_ModifierClassName(modifierClassName), m_Action(action), m_FunctionId(functionId), m_Kind(kind)
{
}

ValdruneAction::~ValdruneAction() = default;

int ValdruneAction::GetPress() const
{
    return IntAttribute(m_Action, QStringLiteral("press"), 0);
}

int ValdruneAction::GetModifiers() const
{
    return IntAttribute(m_Action, QStringLiteral("modifiers"), 3);
}

QString ValdruneAction::GetMode() const
{
    return TextAttribute(m_Action, QStringLiteral("mode"));
}

int ValdruneAction::GetSelection() const
{
    return IntAttribute(m_Action, QStringLiteral("selection"), 0);
}

QString ValdruneAction::GetGroup() const
{
    return TextAttribute(m_Action, QStringLiteral("group"));
}

} // namespace ValdruneQt

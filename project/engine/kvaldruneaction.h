// The record by which a shortcut document hands one chosen variant to the key
// engine: the context it was chosen for, the variant's action element (a
// reference into the loaded document, not a copy), the shortcut's id and kind.
#pragma once

#include <QDomNode>
#include <QString>

namespace ValdruneQt {

class ValdruneAction {
public:
    ValdruneAction(int kind, const QString& functionId, const QString& modifierClassName, const QDomNode& action);
    virtual ~ValdruneAction();

    ValdruneAction(const ValdruneAction&) = delete;
    ValdruneAction& operator=(const ValdruneAction&) = delete;

    // Attributes of the action element; a null element or a missing
    // attribute gives the value in the comment.
    int GetPress() const;       // 0
    int GetModifiers() const;   // 3 (no modifier key)
    QString GetMode() const;    // ""
    int GetSelection() const;   // 0
    QString GetGroup() const;   // ""

    const QString& GetModifierClassName() const { return m_ModifierClassName; }
    const QDomNode& GetAction() const { return m_Action; }
    const QString& GetFunctionId() const { return m_FunctionId; }
    int GetKind() const { return m_Kind; }

private:
    QString m_ModifierClassName;
    QDomNode m_Action;
    QString m_FunctionId;
    int m_Kind;
};

} // namespace ValdruneQt

// The list of loaded shortcuts on an assignment card and on the Shortcut
// Editor's card. It fills itself in one insertion.
#pragma once

#include <QComboBox>
#include <QVector>

namespace ValdruneQt {

class XmlFunctionQt;

class ShortcutListComboBox : public QComboBox {
public:
    explicit ShortcutListComboBox(QWidget* parent = nullptr);

    // Appends one entry per shortcut, in the given order: text its name,
    // item data (user role) the shortcut. As a run of addItem calls would.
    void AppendShortcuts(const QVector<XmlFunctionQt*>& shortcuts);
};

} // namespace ValdruneQt

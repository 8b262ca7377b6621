// The fixture of the Profile and Shortcut Manager lists' tests: their rows
// found by name, the names in row order and the row buttons found by object
// name.
#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QToolButton>

#include "managers_test_util.h"

namespace managers_test {

class ManagerTableTest : public ManagersTest {
protected:
    // The row whose name cell shows the name; -1 when none.
    static int RowOf(QTableWidget* table, const QString& name)
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 2) && table->item(row, 2)->text() == name)
                return row;
        return -1;
    }
    // The name cells from the top row down; "<none>" for a row without one.
    static QStringList Names(QTableWidget* table)
    {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            names.append(table->item(row, 2) ? table->item(row, 2)->text() : QString("<none>"));
        return names;
    }
    // "m_Edit" in its own column, the others among the manage buttons.
    static QToolButton* Button(QTableWidget* table, int row, const char* name)
    {
        if (QString(name) == "m_Edit")
            return qobject_cast<QToolButton*>(table->cellWidget(row, 0));
        return table->cellWidget(row, 3)->findChild<QToolButton*>(name);
    }
};

} // namespace managers_test

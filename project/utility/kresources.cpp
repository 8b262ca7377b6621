/*
 * Turns the compiled-in XML string list into an id-to-text map and hands it to the module's string
 * service.
 */
#include "kresources.h"

#include <QDomDocument>
#include <QFile>
#include <map>
#include <string>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to be found at
// global scope.
static void InitValdruneResources()
{
    Q_INIT_RESOURCE(valdrune);
}

namespace ValdruneQt {

int InstallLanguageResources(HINSTANCE module)
{
    InitValdruneResources();
    QFile file(QStringLiteral(":/strings.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QDomDocument document;
    document.setContent(&file, false);
    std::map<UINT, std::wstring> table;
    const QDomNodeList strings = document.elementsByTagName(QStringLiteral("string"));
    for (int i = 0; i < strings.count(); ++i) {
        const QDomElement element = strings.item(i).toElement();
        bool ok = false;
        const uint id = element.attribute(QStringLiteral("id")).toUInt(&ok);
        // A repeated id keeps its last text.
        if (ok)
            table[id] = element.text().toStdWString();
    }
    platform::SetModuleStrings(module, table);
    return int(table.size());
}

} // namespace ValdruneQt

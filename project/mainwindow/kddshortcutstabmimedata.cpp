/*
 * Builds a marker payload: the presence of the format is the whole message, since the data stored
 * under it is empty.
 */
#include "kddshortcutstabmimedata.h"

#include <QByteArray>
#include <QMimeData>

namespace ValdruneQt {

QString DDShortcutsTabMimeData::Format()
{
    return QStringLiteral("application/assignet-ddshortcutstab");
}

QMimeData* DDShortcutsTabMimeData::Create()
{
    auto* mime = new QMimeData;
    mime->setData(Format(), QByteArray());
    mime->setText(QStringLiteral("Shortcuts"));
    return mime;
}

} // namespace ValdruneQt

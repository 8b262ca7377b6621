/*
 * Carries a pane id through StreamPayload and sets the tab text beside it. The receiving
 * DDTabWidget needs both: the text is its key to the page, the id its key to the source pane.
 */
#include "kddtabmimedata.h"

#include <QMimeData>

#include "kstreampayload.h"

namespace ValdruneQt {

QString DDTabMimeData::Format()
{
    return QStringLiteral("application/assignet-ddtab");
}

QByteArray DDTabMimeData::Encode(const QString& sourceId)
{
    return StreamPayload::Encode(sourceId);
}

bool DDTabMimeData::Decode(const QByteArray& data, QString& sourceId)
{
    return StreamPayload::Decode(data, sourceId);
}

QMimeData* DDTabMimeData::Create(const QString& text, const QString& sourceId)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    // The id goes under the private format, so a plain text drag from elsewhere, which lacks that
    // format, is turned down by the pane.
    mime->setData(Format(), Encode(sourceId));
    return mime;
}

} // namespace ValdruneQt

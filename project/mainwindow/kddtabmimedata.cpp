#include "kddtabmimedata.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace ValdruneQt {

QString DDTabMimeData::Format()
{
    return QStringLiteral("application/assignet-ddtab");
}

QByteArray DDTabMimeData::Encode(const QString& sourceId)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << sourceId;
    return data;
}

bool DDTabMimeData::Decode(const QByteArray& data, QString& sourceId)
{
    QDataStream stream(data);
    QString id;
    stream >> id;
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return false;
    sourceId = id;
    return true;
}

QMimeData* DDTabMimeData::Create(const QString& text, const QString& sourceId)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(Format(), Encode(sourceId));
    return mime;
}

} // namespace ValdruneQt

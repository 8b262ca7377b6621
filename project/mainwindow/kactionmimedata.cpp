#include "kactionmimedata.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace ValdruneQt {

QString ActionMimeData::Format()
{
    return QStringLiteral("application/assignet-action");
}

QByteArray ActionMimeData::Encode(const ActionAssignerInfo& info)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << info;
    return data;
}

bool ActionMimeData::Decode(const QByteArray& data, ActionAssignerInfo& info)
{
    // Names are short: a record this large comes from elsewhere.
    if (data.size() > (1 << 20))
        return false;
    QDataStream stream(data);
    ActionAssignerInfo read;
    stream >> read;
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || read.action.isEmpty())
        return false;
    info = read;
    return true;
}

bool ActionMimeData::Read(const QMimeData* mime, ActionAssignerInfo& info)
{
    return mime && mime->hasFormat(Format()) && Decode(mime->data(Format()), info);
}

QMimeData* ActionMimeData::Create(const ActionAssignerInfo& info)
{
    auto* mime = new QMimeData;
    mime->setData(Format(), Encode(info));
    mime->setText(info.action);
    return mime;
}

} // namespace ValdruneQt

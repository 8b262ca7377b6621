/*
 * Wraps an action record as drag data and unwraps it on the receiving side, using one format name
 * for both directions.
 */
#include "kactionmimedata.h"

#include <QMimeData>

#include "kstreampayload.h"

namespace ValdruneQt {

QString ActionMimeData::Format()
{
    return QStringLiteral("application/assignet-action");
}

QByteArray ActionMimeData::Encode(const ActionAssignerInfo& info)
{
    return StreamPayload::Encode(info);
}

bool ActionMimeData::Decode(const QByteArray& data, ActionAssignerInfo& info)
{
    // Names are short: a record this large comes from elsewhere.
    if (data.size() > (1 << 20))
        return false;
    // Decoded into a local first, so the caller's record is untouched on failure. A record with an
    // empty action name is refused.
    ActionAssignerInfo read;
    if (!StreamPayload::Decode(data, read) || read.action.isEmpty())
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
    // The plain text lets targets that don't know the custom format accept the action's name.
    mime->setText(info.action);
    return mime;
}

} // namespace ValdruneQt

// The payload of a host action or macro script dragged from the Action
// Assigner onto the shortcut editor: the ActionAssignerInfo fields in a
// QDataStream (Qt 5 defaults) under its own MIME type; the MIME text is the
// action's display name.
#pragma once

#include <QByteArray>
#include <QString>

#include "kactionassignerinfo.h"

class QMimeData;

namespace ValdruneQt {

class ActionMimeData {
public:
    static QString Format();
    static QByteArray Encode(const ActionAssignerInfo& info);
    // False unless the data is exactly one whole record with a display name
    // (a drop from another program may carry anything).
    static bool Decode(const QByteArray& data, ActionAssignerInfo& info);
    // The record of a drop; false when the payload is missing or malformed.
    static bool Read(const QMimeData* mime, ActionAssignerInfo& info);
    // A new payload; the caller owns it.
    static QMimeData* Create(const ActionAssignerInfo& info);
};

} // namespace ValdruneQt

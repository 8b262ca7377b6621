// The payload of a shortcut dragged from the Shortcut Manager's table or
// from an on-screen key: local 8-bit text "<key id> <shortcut id>" (key id
// -1 from the table) under its own MIME type; the MIME text is the
// shortcut's name.
#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;

namespace ValdruneQt {

class FunctionMimeData {
public:
    static QString Format();
    static QByteArray Encode(int keyId, const QString& functionId);
    // False for anything but a decimal key id, one blank and one word (the
    // shortcut id): a drop from another program.
    static bool Decode(const QByteArray& data, int& keyId, QString& functionId);
    // A new payload; the caller owns it.
    static QMimeData* Create(int keyId, const QString& functionId, const QString& name);
};

} // namespace ValdruneQt

// The payload of a profile dragged from the Profile Manager's table onto a
// quick profile slot: local 8-bit text "<bare file name> <time>" under its
// own MIME type, without a text part.
#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;

namespace ValdruneQt {

class ProfileMimeData {
public:
    static QString Format();
    static QByteArray Encode(const QString& fileName, const QString& time);
    // Accepted only when the data splits at blanks into exactly two parts
    // and the second is a time id (digits only); time gets the second part.
    static bool Decode(const QByteArray& data, QString& fileName, QString& time);
    // A new payload; the caller owns it.
    static QMimeData* Create(const QString& fileName, const QString& time);
};

} // namespace ValdruneQt

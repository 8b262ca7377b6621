/*
 * Packs a profile's file name and time into one byte string for drag and drop, and takes it apart
 * again.
 */
#include "kprofilemimedata.h"

#include <QMimeData>
#include <QStringList>

namespace ValdruneQt {

QString ProfileMimeData::Format()
{
    return QStringLiteral("application/assignet-profile_mg");
}

QByteArray ProfileMimeData::Encode(const QString& fileName, const QString& time)
{
    return fileName.toLocal8Bit() + ' ' + time.toLocal8Bit();
}

bool ProfileMimeData::Decode(const QByteArray& data, QString& fileName, QString& time)
{
    if (data.size() > 1024)
        return false;
    // Empty parts are kept by the split, so two blanks in a row give three parts and are refused,
    // as is a file name that contains a blank.
    const QStringList parts = QString::fromLocal8Bit(data).split(QLatin1Char(' '));
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return false;
    for (const QChar c : parts.at(1)) {
        if (!c.isDigit())
            return false;
    }
    // The outputs are written only after the checks, so a refused payload leaves them unchanged.
    fileName = parts.at(0);
    time = parts.at(1);
    return true;
}

QMimeData* ProfileMimeData::Create(const QString& fileName, const QString& time)
{
    auto* mime = new QMimeData;
    mime->setData(Format(), Encode(fileName, time));
    return mime;
}

} // namespace ValdruneQt

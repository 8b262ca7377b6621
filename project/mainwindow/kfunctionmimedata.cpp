/*
 * Writes and reads the key id and shortcut id as one short text, with Decode accepting only the
 * form that Encode gives for an id without blanks. For example, "-1 abc" yields key id -1 and
 * shortcut id "abc".
 */
#include "kfunctionmimedata.h"

#include <QMimeData>
#include <QRegularExpression>

namespace ValdruneQt {

QString FunctionMimeData::Format()
{
    return QStringLiteral("application/assignet-function");
}

QByteArray FunctionMimeData::Encode(int keyId, const QString& functionId)
{
    return (QString::number(keyId) + QLatin1Char(' ') + functionId).toLocal8Bit();
}

bool FunctionMimeData::Decode(const QByteArray& data, int& keyId, QString& functionId)
{
    // At most nine digits are allowed, so toInt() below cannot overflow.
    static const QRegularExpression form(QStringLiteral("^(-?[0-9]{1,9}) (\\S{1,128})$"));
    // Oversized data is refused before it is converted or matched; the longest ASCII form is 10 +
    // 1 + 128 = 139 bytes. The outputs are written only after a full match.
    if (data.size() > 160)
        return false;
    const QRegularExpressionMatch match = form.match(QString::fromLocal8Bit(data));
    if (!match.hasMatch())
        return false;
    keyId = match.captured(1).toInt();
    functionId = match.captured(2);
    return true;
}

QMimeData* FunctionMimeData::Create(int keyId, const QString& functionId, const QString& name)
{
    auto* mime = new QMimeData;
    mime->setData(Format(), Encode(keyId, functionId));
    mime->setText(name);
    return mime;
}

} // namespace ValdruneQt

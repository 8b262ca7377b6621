// A drag payload that is one value in a QDataStream (Qt 5 defaults).
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

namespace ValdruneQt {

class StreamPayload {
public:
    template <class T>
    static QByteArray Encode(const T& value)
    {
        QByteArray data;
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream << value;
        return data;
    }

    // False unless the data is exactly one whole value; the value is left
    // alone then.
    template <class T>
    static bool Decode(const QByteArray& data, T& value)
    {
        QDataStream stream(data);
        T read;
        stream >> read;
        if (stream.status() != QDataStream::Ok || !stream.atEnd())
            return false;
        value = read;
        return true;
    }
};

} // namespace ValdruneQt

// The payload of a manager page dragged by its tab: the id of the pane it
// comes from, as one QDataStream string, under its own MIME type; the MIME
// text is the tab text.
#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;

namespace ValdruneQt {

class DDTabMimeData {
public:
    static QString Format();
    static QByteArray Encode(const QString& sourceId);
    // False when the data is not one whole string (a drop from elsewhere).
    static bool Decode(const QByteArray& data, QString& sourceId);
    // A new payload: the text and the source pane's id. The caller owns it.
    static QMimeData* Create(const QString& text, const QString& sourceId);
};

} // namespace ValdruneQt

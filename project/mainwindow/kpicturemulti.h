// A label that shows one picture out of a list of state pictures.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>

namespace ValdruneQt {

class PictureMulti : public QLabel {
public:
    PictureMulti();

    // Replaces the pictures by base + suffix + "." + extension for each
    // suffix, in order. Returns 0.
    int LoadIcons(const QString& base, const QStringList& suffixes, const QString& extension);
    // Shows the picture of that state (the last one for a state past the
    // end). Nothing while no picture is loaded.
    void SetState(int state);

    QList<QIcon> icons;
    int state = 0;
};

} // namespace ValdruneQt

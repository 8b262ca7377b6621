// The payload of a press on the Shortcut Manager's list outside its table:
// empty data under its own MIME type and the text "Shortcuts". No widget of
// the plug-in accepts it.
#pragma once

#include <QString>

class QMimeData;

namespace ValdruneQt {

class DDShortcutsTabMimeData {
public:
    static QString Format();
    // A new payload; the caller owns it.
    static QMimeData* Create();
};

} // namespace ValdruneQt

#include "kscripteditorqt.h"

namespace ValdruneQt {

ScriptEditorQt::ScriptEditorQt(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ValdruneQt::ScriptEditorQt"));
}

} // namespace ValdruneQt

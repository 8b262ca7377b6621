// The custom-script editor window. Its editing comes with the shortcut
// editor; the rename dialog already writes the chosen script name into it.
#pragma once

#include <QString>
#include <QWidget>

namespace ValdruneQt {

class ScriptEditorQt : public QWidget {
    Q_OBJECT
public:
    explicit ScriptEditorQt(QWidget* parent = nullptr);

    // The name the saved custom script gets (empty until one is chosen).
    QString scriptName;
};

} // namespace ValdruneQt

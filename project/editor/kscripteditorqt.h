// The "Custom Code" window: a plain text editor for the MAXScript text of
// one custom script, opened from a tap row of the variant tree by its
// script buttons. "&Evaluate All" runs the text in the host at once;
// "&Close" stores it in the custom-scripts document (a new script, named
// through the rename dialog and made the row's action, or the new body of
// the row's script) and ends the window. UI thread only.
#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

#include "kbelongfunctionsmodelitems.h"

class QPushButton;
class QTextEdit;

namespace ValdruneQt {

class ScriptEditorQt : public QWidget {
    Q_OBJECT
public:
    // cell: the row's script-buttons cell (column 8 of a tap row). The
    // second argument is not used. A text, or isNew, starts a new script.
    // The parent is the main window (none without one); callers show the
    // editor and keep no pointer: it deletes itself once closed.
    ScriptEditorQt(const QModelIndex& cell, void* unused, const QString& text, bool isNew);
    ~ScriptEditorQt() override;

    // The name the saved custom script gets (empty until one is chosen);
    // the rename dialog writes it.
    QString scriptName;

    QTextEdit* GetTextEdit() const { return m_TextEdit; }
    QPushButton* GetCloseButton() const { return m_CloseButton; }
    QPushButton* GetEvaluateButton() const { return m_EvaluateButton; }
    const QString& GetLoadedBody() const { return m_LoadedBody; }
    bool IsNew() const { return m_IsNew; }

public slots:
    void EvaluateAll();
    void Close();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MarkRowWithoutScript();
    void SetRowScript(const QString& id, const QString& name);
    QString CellScriptId() const;
    void RestoreHost();

    QTextEdit* m_TextEdit = nullptr;
    QPushButton* m_CloseButton = nullptr;
    QPushButton* m_EvaluateButton = nullptr;
    // The cell that opened the editor; invalid once its rows are gone.
    QPersistentModelIndex m_Cell;
    // The row's place, taken at construction.
    BelongFunctionsModelItems m_Place;
    QString m_LoadedBody;
    QString m_GivenText;
    bool m_IsNew = false;
    bool m_AcceleratorsWereOn = false;
};

} // namespace ValdruneQt

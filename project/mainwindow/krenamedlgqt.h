// The small dialog that asks for a name when one clashes or a custom script
// is named: it proposes a free name, lets the user edit it, and on Ok writes
// it where its mode says. The caller runs it with exec(), then closes and
// deletes it. While it exists the host window is disabled.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLineEdit;
class QPushButton;

namespace ValdruneQt {

class XmlDocumentQt;

enum RenameMode {
    eRenameProfile = 1,
    eRenameFunction = 2,
    eRenameWheelEvents = 3,
    eRenameScript = 4,
};

class RenameDlgQt : public QDialog {
    Q_OBJECT
public:
    // initialText may be null; it is read in eRenameScript only.
    RenameDlgQt(const QString& title, int mode, XmlDocumentQt* document, QWidget* parent, QVariant* initialText,
                const QString& suffix);
    ~RenameDlgQt() override;

    // Rejected at once when the dialog could not be built (no custom
    // scripts to name a script in).
    int exec() override;

    QLineEdit* GetLineEdit() const { return m_Edit; }
    QPushButton* GetOkButton() const { return m_OkButton; }
    QPushButton* GetCancelButton() const { return m_CancelButton; }

    // base, else base + " 1", base + " 2", ... : the first one not taken.
    static QString ProposeName(const QString& base, const QStringList& taken);

public slots:
    void Ok();
    void Cancel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RestoreHost();

    int m_Mode = 0;
    XmlDocumentQt* m_Document = nullptr;
    QLineEdit* m_Edit = nullptr;
    QPushButton* m_OkButton = nullptr;
    QPushButton* m_CancelButton = nullptr;
    bool m_Refused = false;
    bool m_AcceleratorsWereOn = false;
};

} // namespace ValdruneQt

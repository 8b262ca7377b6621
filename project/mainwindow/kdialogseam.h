// The one way the windows ask for a file name: the real file dialog for a
// person, or an answer given in advance by whoever drives the plug-in
// without one (tests, the host program's script runs).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ValdruneQt {

class DialogSeam {
public:
    enum FileDialogKind { eSaveFile = 0, eOpenFile = 1 };
    // Answers instead of the dialog: the path, or empty for a cancel.
    using FileDialogHandler =
        std::function<QString(int kind, const QString& caption, const QString& folder, const QString& filter)>;

    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // The same for an XML file ("Xml files (*.xml)"), starting at the
    // desktop.
    static QString GetSaveXmlFileName(QWidget* parent, const QString& caption);
    static QString GetOpenXmlFileName(QWidget* parent, const QString& caption);
    // An empty handler brings the real dialogs back.
    static void SetFileDialogHandler(FileDialogHandler handler);
};

} // namespace ValdruneQt

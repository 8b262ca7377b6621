/*
 * Routes file name questions either to an installed handler or to QFileDialog. The XML variants
 * fill in the folder and filter and go through the general functions, so one handler covers all
 * four calls. The handler is a single process-wide value that stays in force until it is replaced.
 */
#include "kdialogseam.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace ValdruneQt {

namespace {
DialogSeam::FileDialogHandler& Handler()
{
    // Built on first use, so it exists whenever a caller asks, whatever the order of static
    // initialization.
    static DialogSeam::FileDialogHandler handler;
    return handler;
}

QString Desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

const QString kXmlFilter = QStringLiteral("Xml files (*.xml)");
} // namespace

QString DialogSeam::GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    // The handler gets everything but the parent, and its answer is returned as it is. An empty
    // string means a cancel, just as with QFileDialog.
    if (Handler())
        return Handler()(eSaveFile, caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString DialogSeam::GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    if (Handler())
        return Handler()(eOpenFile, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString DialogSeam::GetSaveXmlFileName(QWidget* parent, const QString& caption)
{
    return GetSaveFileName(parent, caption, Desktop(), kXmlFilter);
}

QString DialogSeam::GetOpenXmlFileName(QWidget* parent, const QString& caption)
{
    return GetOpenFileName(parent, caption, Desktop(), kXmlFilter);
}

void DialogSeam::SetFileDialogHandler(FileDialogHandler handler)
{
    // An empty std::function tests false in the functions above, which is how the real dialogs
    // come back.
    Handler() = std::move(handler);
}

} // namespace ValdruneQt

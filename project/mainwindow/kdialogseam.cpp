#include "kdialogseam.h"

#include <QFileDialog>

namespace ValdruneQt {

namespace {
DialogSeam::FileDialogHandler& Handler()
{
    static DialogSeam::FileDialogHandler handler;
    return handler;
}
} // namespace

QString DialogSeam::GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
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

void DialogSeam::SetFileDialogHandler(FileDialogHandler handler)
{
    Handler() = std::move(handler);
}

} // namespace ValdruneQt

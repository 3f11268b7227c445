/*
 * Shows a modal file dialog built from a FileDialogRequest and returns the chosen path. If a hook
 * was set through setFileDialogHook, only the hook answers and no dialog is built.
 */
#include "filedialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace {
// A function-local static, made on first use; an empty std::function here means no hook is
// installed.
FileDialogHook &hookSlot()
{
    static FileDialogHook hook;
    return hook;
}
} // namespace

void setFileDialogHook(FileDialogHook hook)
{
    hookSlot() = std::move(hook);
}

QString askForFile(QWidget *parent, const FileDialogRequest &request)
{
    if (hookSlot())
        return hookSlot()(request);

    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setViewMode(QFileDialog::Detail);
    if (request.kind == FileDialogRequest::SaveFile) {
        // Overwrite confirmation is the dialog's default in save mode.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    // Both a cancelled dialog and an empty selection give an empty string, which callers take as
    // Cancel.
    return chosen.isEmpty() ? QString() : chosen.first();
}

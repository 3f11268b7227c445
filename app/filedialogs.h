#pragma once
// The pages' file dialogs. The program shows a modal QFileDialog; a test
// installs a hook that answers with a path (or an empty one for Cancel) and
// sees what the dialog would have been asked.

#include <QString>

#include <functional>

class QWidget;

struct FileDialogRequest {
    enum Kind { SaveFile, OpenExistingFile };
    Kind kind = SaveFile;
    QString title;
    QString folder;         // empty: the dialog's own default folder
    QString filter;         // ";;"-separated name filters
    QString defaultSuffix;  // without the dot; appended to a name typed without extension
};

using FileDialogHook = std::function<QString(const FileDialogRequest &)>;

// Replaces the dialog for tests; an empty hook restores it.
void setFileDialogHook(FileDialogHook hook);

// The chosen path, or an empty string when the user cancelled.
QString askForFile(QWidget *parent, const FileDialogRequest &request);

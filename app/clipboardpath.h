#pragma once
// The text a path becomes on the clipboard: what the platform's own programs
// take as a path when it is pasted.

#include <QString>

// On Windows every "/" becomes "\"; elsewhere the path is unchanged.
QString clipboardPath(const QString &path);

// Every "/" of `path` replaced by "\" (the Windows form).
QString withBackslashes(QString path);

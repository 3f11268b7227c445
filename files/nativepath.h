#pragma once
// Paths are bytes to the system. Text becomes bytes once, where the user's
// choice enters; bytes that came from the system (a listing, a link's
// target, the real folder of a path) stay bytes and are never turned into
// text and back, which would name another file where they are not valid in
// the text's encoding.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The bytes a plain open of `path` would use. None when the text cannot
// name a file: empty, holding a NUL, or holding what has no bytes in the
// system's encoding (a command-line argument that was not valid in it).
std::optional<QByteArray> nativePath(const QString &path);

// Text to show for bytes from the system; not to be used as a path again.
QString displayPath(const QByteArray &path);

// A command-line argument as text, in the encoding of the system's file
// names (the locale's, UTF-8 nearly always). Bytes that are not valid in it
// become characters that nativePath refuses, so that such an argument never
// names another file than the one the user gave.
QString argumentText(const char *argument);
// Every argument so, the program's name first.
QStringList argumentTexts(int argc, char **argv);

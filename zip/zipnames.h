#pragma once
// Entry name rules both sides share.

#include <QString>

inline bool zip_isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// "C:" and the like: a name that a Windows tool would take as a drive.
inline bool zip_startsWithDrive(const QString &name)
{
    return name.size() >= 2 && zip_isAsciiLetter(name.at(0)) && name.at(1) == QLatin1Char(':');
}

inline bool zip_startsWithSeparator(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
}

// The key under which a source path is compared for duplicates: the path
// itself where the file system tells case apart, lower-cased where not.
QString zip_sourcePathKey(const QString &absolutePath);

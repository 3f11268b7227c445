#pragma once
// What a folder holds, to show what a run left behind.

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Everything below `dir`, hidden entries included, relative and sorted.
inline QStringList folderTree(const QString &dir)
{
    QStringList list;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(dir).relativeFilePath(it.next());
    list.sort();
    return list;
}

// The top level of `dir`, hidden entries included, sorted by name.
inline QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

#pragma once
// What a process holds open, as /proc shows it: to catch a run at a given
// point of its work (its output open, a repaired copy made, an input being
// read) and act there.

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#include <unistd.h>

// Each descriptor's entry in /proc and the file it leads to.
inline QList<QPair<QString, QString>> openFiles(qint64 pid = ::getpid())
{
    QList<QPair<QString, QString>> files;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        files << qMakePair(fd.filePath(), fd.symLinkTarget());
    return files;
}

// The size of the largest file without a name (the system shows it as
// "folder/#inode (deleted)") that the process holds open in `folder`; -1
// when it holds none.
inline qint64 unnamedIn(qint64 pid, const QString &folder)
{
    qint64 largest = -1;
    for (const auto &file : openFiles(pid)) {
        if (file.second.startsWith(folder + QLatin1String("/#")) && file.second.endsWith(QLatin1String(" (deleted)")))
            largest = qMax(largest, QFileInfo(file.first).size());
    }
    return largest;
}

// Whether the process holds the file `path` open.
inline bool holdsOpen(qint64 pid, const QString &path)
{
    for (const auto &file : openFiles(pid)) {
        if (file.second == path)
            return true;
    }
    return false;
}

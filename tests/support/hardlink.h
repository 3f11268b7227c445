#pragma once
// A second name for an existing file (a hard link), for the tests of the
// guards that keep an output off the run's inputs.

#include <QFile>
#include <QString>

#include <unistd.h>

inline bool hardLink(const QString &existing, const QString &newName)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
}

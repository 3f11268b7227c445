#pragma once
// A folder of the run's own in the temporary folder, for what is unpacked
// there to be packed again (the log book's template). It is made and listed
// in one step, so that a signal that ends the program removes it, and it is
// removed with all it holds when the object goes; one that a killed run
// left is removed by the next run that makes one there.

#include "unfinishedname.h"

#include <QByteArray>
#include <QString>

#include <functional>

class ScratchFolder
{
public:
    // A new folder, its name made from `base`.
    explicit ScratchFolder(const QByteArray &base);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // Its path as text, for what can only take a path; empty when it could
    // not be made: nothing is then written there, nor removed.
    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Runs `step`, which adds to the folder, whole: a signal that ends the
    // program meanwhile waits until it is done, and once the signal's
    // removal has begun no step begins, so that nothing is added to the
    // folder after it was removed.
    bool add(const std::function<bool()> &step) const;

private:
    UnfinishedName m_folder;
    QString m_path;
};

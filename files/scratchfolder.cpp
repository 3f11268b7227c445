/*
 * Makes a marked folder in the temporary folder, after sweeping dead runs' leftovers there, and
 * records its text path only once the folder exists. The destructor removes the folder, and add
 * runs each step through withoutInterruption.
 */
#include "scratchfolder.h"

#include "deadruns.h"
#include "endingsignals.h"

#include <QDir>
#include <QFile>

ScratchFolder::ScratchFolder(const QByteArray &base)
{
    std::shared_ptr<const Folder> temporary = Folder::temporary();
    if (!temporary)
        return;
    // Swept before this run's own folder is made, so leftovers of killed runs go first.
    removeDeadRunsLeftovers(*temporary);
    const QString parent = temporary->textPath();
    if (!parent.isEmpty() && m_folder.createFolder(temporary, base))
        m_path = QDir(parent).filePath(QFile::decodeName(m_folder.name()));
}

ScratchFolder::~ScratchFolder()
{
    m_folder.remove();
}

QString ScratchFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

bool ScratchFolder::add(const std::function<bool()> &step) const
{
    return withoutInterruption(step);
}

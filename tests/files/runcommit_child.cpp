// Commits an output and its repaired copies together through the outputs of
// a run, for the tests that have the file system refuse one of their names.
//
//   runcommit_child [--hidden] [--folder-at N] [--signal-after] OUTPUT COPY...
//       writes "newer" into OUTPUT and into each COPY (named in its folder),
//       under hidden names with --hidden, and commits them all; with
//       --folder-at, the N-th copy's name (0 the first) becomes a folder
//       just before the commit. Exit code: the commit's outcome
//       (RunOutputs::Outcome), 10 and above when it could not be set up.
//       With --signal-after it prints the outcome ("outcome N") and each
//       earlier file not put back ("not put back PATH<tab>KEPT AS") and
//       ends by SIGTERM right after the commit, before it drops anything:
//       what the commit left listed goes as a signal removes it.
#include "endingsignals.h"
#include "runoutputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {
const QByteArray Newer("newer");

bool writeNewer(ReplacingFile *file)
{
    return file && file->device().write(Newer) == Newer.size();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    removeUnfinishedOnSignals();
    QStringList args = app.arguments().mid(1);
    const bool hidden = args.removeAll(QStringLiteral("--hidden")) > 0;
    const bool signalAfter = args.removeAll(QStringLiteral("--signal-after")) > 0;
    int folderAt = -1;
    const int option = args.indexOf(QStringLiteral("--folder-at"));
    if (option >= 0 && option + 1 < args.size()) {
        folderAt = args.at(option + 1).toInt();
        args.erase(args.begin() + option, args.begin() + option + 2);
    }
    if (args.size() < 2)
        return 10;
    ReplacingFile::setUnnamedFiles(!hidden);
    RunOutputs outputs;
    if (!outputs.findOutput(args.at(0), {}) || !outputs.takeOutput(QIODevice::WriteOnly, ReplacingFile::Use::Output)
        || !writeNewer(outputs.output().get()))
        return 11;
    const QStringList copies = args.mid(1);
    for (const QString &path : copies) {
        const QFileInfo info(path);
        std::unique_ptr<ReplacingFile> copy =
            outputs.openCopy({Folder::open(QFile::encodeName(info.path())), QFile::encodeName(info.fileName()), path});
        if (!writeNewer(copy.get()) || !outputs.addCopy(std::move(copy), path))
            return 12;
    }
    if (folderAt >= 0
        && (folderAt >= copies.size() || !QFile::remove(copies.at(folderAt)) || !QDir().mkdir(copies.at(folderAt))))
        return 13;
    const int outcome = int(outputs.commit(*outputs.output(), [] { return true; }));
    if (!signalAfter)
        return outcome;
    std::printf("outcome %d\n", outcome);
    for (const RunOutputs::NotPutBack &file : outputs.notPutBack())
        std::printf("not put back %s\t%s\n", qPrintable(file.path), qPrintable(file.keptAs));
    std::fflush(stdout);
    std::raise(SIGTERM);
    return 14;
}

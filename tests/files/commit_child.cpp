// Writes and commits one output, for the test that watches the system calls
// of a commit.
//
//   commit_child [--hidden] [--new] PATH   writes "after" through a replacing
//                                          file at PATH (a new file only with
//                                          --new; under a hidden name with
//                                          --hidden); exit code 0 when committed
#include "replacingfile.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool hidden = args.removeAll(QStringLiteral("--hidden")) > 0;
    const bool fresh = args.removeAll(QStringLiteral("--new")) > 0;
    if (args.size() != 1)
        return 2;
    ReplacingFile::setUnnamedFiles(!hidden);
    ReplacingFile file(args[0], fresh ? ReplacingFile::AtPath::MustBeFree : ReplacingFile::AtPath::FileOrLinkedFile);
    const QByteArray bytes("after");
    return file.open(QIODevice::WriteOnly) && file.device().write(bytes) == bytes.size() && file.commit() ? 0 : 1;
}

// A program that lists what it writes for removal and waits to be ended
// from outside, for the leftovers test.
//
//   leftovers_child FOLDER         lists FOLDER/listed and FOLDER/tree (a
//                                  folder with a file), makes FOLDER/unlisted
//                                  and FOLDER/finished (listed, then
//                                  finished), prints "ready" and waits
//   leftovers_child --fsize FILE   writes FILE beyond a 1000-byte size limit
//                                  and prints whether the write failed
#include "leftovers.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    removeLeftoversOnSignals();
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--fsize")) {
        const rlimit limit{1000, 1000};
        QFile f(args[1]);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return 2;
        const QByteArray bytes(4000, 'x');
        std::printf(f.write(bytes) == bytes.size() ? "written\n" : "write failed\n");
        return 0;
    }
    if (args.size() != 1)
        return 2;
    const QDir folder(args[0]);
    const Leftover listed(folder.filePath("listed"));
    const Leftover tree(folder.filePath("tree"), Leftover::Kind::Folder);
    Leftover finished(folder.filePath("finished"));
    if (!writeFile(folder.filePath("listed"), "x") || !folder.mkdir("tree") || !writeFile(folder.filePath("tree/inside"), "x")
        || !writeFile(folder.filePath("unlisted"), "x") || !writeFile(folder.filePath("finished"), "x"))
        return 2;
    finished.clear();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

#pragma once
// The frame of a seed writer: it fills the folder given as its only argument
// and says how many seeds it wrote; any write that fails ends it.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

inline void putSeedFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        fprintf(stderr, "cannot write %s\n", qPrintable(path));
        exit(1);
    }
}

// Runs write(folder) and reports `count` as it stands afterwards.
template <class Write> int seedWriterMain(int argc, char **argv, const int &count, Write write)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;
    write(out);
    printf("%d seeds\n", count);
    return 0;
}

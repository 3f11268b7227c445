#pragma once
// What every fuzz target shares: Qt's messages silenced, one scratch folder
// for the whole run, and writing an input there as a file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

inline QTemporaryDir *scratch()
{
    static QTemporaryDir dir;
    return &dir;
}

// For LLVMFuzzerInitialize: silences Qt and makes sure the scratch folder exists.
inline void initialiseFuzzing()
{
    qInstallMessageHandler(quietMessages);
    if (!scratch()->isValid())
        abort();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

#pragma once
// What every fuzz target shares: Qt's messages silenced, one scratch folder
// for the whole run, and writing an input there as a file.
//
// Every target bounds the work one input can cause (libFuzzer's -max_len,
// the windows or entries it looks at): each is to run at least a thousand
// inputs a second on one core, so that a run of minutes reaches far.

#include "testfiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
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

// The input as the file `name` in the scratch folder; aborts when it can't be written.
inline QString inputFile(const char *name, const uint8_t *data, size_t size)
{
    const QString path = scratch()->filePath(QString::fromLatin1(name));
    if (!writeFile(path, QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size))))
        abort();
    return path;
}

// A settings file that is never there: readers then filter nothing.
inline QString noSettingsFile()
{
    return scratch()->filePath(QStringLiteral("no-such-folder/filters.ini"));
}

#pragma once
// Shared bits of the track writer tests.

#include "testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>

// 2024-05-01 10:00:00 UTC and 2024-01-01 10:00:00 UTC.
constexpr int64_t SummerTime = 1714557600;
constexpr int64_t WinterTime = 1704103200;

inline QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Restores an environment variable when the scope ends.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    const char *name;
    bool had;
    QByteArray old;
};

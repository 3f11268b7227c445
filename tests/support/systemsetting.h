#pragma once
// The system's protection of links and files in folders that others may
// write (/proc/sys/fs/protected_symlinks, protected_regular): what a plain
// open does depends on it, so the tests read it, and the tests that set it
// run alone (RUN_SERIAL) and put it back.

#include <QByteArray>
#include <QFile>
#include <QString>

// The setting's value, -1 when it cannot be read.
inline int systemSetting(const char *name)
{
    QFile file(QStringLiteral("/proc/sys/fs/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int value = file.readAll().trimmed().toInt(&ok);
    return ok ? value : -1;
}

inline bool setSystemSetting(const char *name, int value)
{
    QFile file(QStringLiteral("/proc/sys/fs/") + QLatin1String(name));
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(value) + '\n') > 0 && file.flush();
}

// Sets a setting for its lifetime.
class SystemSetting
{
public:
    SystemSetting(const char *name, int value) : name(name), old(systemSetting(name))
    {
        ok = old >= 0 && setSystemSetting(name, value) && systemSetting(name) == value;
    }
    ~SystemSetting()
    {
        if (old >= 0)
            setSystemSetting(name, old);
    }
    SystemSetting(const SystemSetting &) = delete;
    SystemSetting &operator=(const SystemSetting &) = delete;
    bool active() const { return ok; }

private:
    const char *name;
    int old;
    bool ok = false;
};

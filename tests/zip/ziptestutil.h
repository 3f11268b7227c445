#pragma once
// Small file helpers shared by the archive tests.

#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>

// Every file and directory below dir, relative, sorted; directories end with "/".
inline QStringList treeOf(const QString &dir)
{
    QStringList list;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        list.append(base.relativeFilePath(fi.filePath()) + (fi.isDir() && !fi.isSymLink() ? "/" : ""));
    }
    list.sort();
    return list;
}

// Content that deflate cannot shrink much: a linear congruential sequence.
inline QByteArray noise(int size, uint32_t seed = 1)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 23);
    }
    return b;
}

// A device that accepts `limit` bytes and then fails every write.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 writeLimit, bool sequential = false) : limit(writeLimit), m_sequential(sequential)
    {
    }
    qint64 limit;
    QByteArray data;
    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return data.size(); }
    bool seek(qint64 pos) override
    {
        if (m_sequential || pos > data.size())
            return false;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(data.size()) - pos());
        if (n <= 0)
            return 0;
        memcpy(out, data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *in, qint64 len) override
    {
        const qint64 at = pos();
        if (at + len > limit)
            return -1;
        if (at + len > data.size())
            data.resize(int(at + len));
        memcpy(data.data() + at, in, size_t(len));
        return len;
    }

private:
    bool m_sequential;
};

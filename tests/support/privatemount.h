#pragma once
// A file system mounted for one test alone (a memory card's FAT, a full
// temporary folder): a child process holds a mount namespace of its own in
// which it is mounted, so that nothing else on the machine sees it. The
// test and the programs it runs reach it through the child's view of the
// files, /proc/PID/root. The child unmounts and ends when its standard input
// closes, which the test's end closes too, however it ends.

#include <QProcess>
#include <QString>

class PrivateMount
{
public:
    // Runs the shell commands `mount` in the new namespace, with "$MP" the
    // existing empty folder `mountPoint` and "$IMG" `image`; `unmount` undoes
    // them at the end. Needs root, unshare(1) and what the commands run.
    PrivateMount(const QString &mountPoint, const QString &mount, const QString &unmount,
                 const QString &image = QString())
        : mountPoint(mountPoint)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MP"), mountPoint);
        // The system's own tools (mkfs, losetup) where PATH leaves them out.
        env.insert(QStringLiteral("PATH"), env.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin:/sbin"));
        env.insert(QStringLiteral("IMG"), image);
        holder.setProcessEnvironment(env);
        const QString script = QStringLiteral("if %1; then echo ready; cat >/dev/null; %2; else exit 1; fi")
                                   .arg(mount, unmount);
        holder.start(QStringLiteral("unshare"),
                     {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("/bin/sh"), QStringLiteral("-c"), script});
        constexpr int MountTimeoutMs = 60000;
        ok = holder.waitForStarted() && holder.waitForReadyRead(MountTimeoutMs)
             && holder.readLine() == QByteArray("ready\n");
    }
    ~PrivateMount()
    {
        holder.closeWriteChannel();
        constexpr int UnmountTimeoutMs = 60000;
        if (!holder.waitForFinished(UnmountTimeoutMs))
            holder.kill();
    }
    PrivateMount(const PrivateMount &) = delete;
    PrivateMount &operator=(const PrivateMount &) = delete;

    bool active() const { return ok; }
    // What the commands said, for a mount that failed.
    QString error() { return QString::fromLocal8Bit(holder.readAllStandardError()); }
    // The mount point as the test and its programs reach it.
    QString path() const { return QStringLiteral("/proc/%1/root").arg(holder.processId()) + mountPoint; }

private:
    QString mountPoint;
    QProcess holder;
    bool ok = false;
};

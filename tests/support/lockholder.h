#pragma once
// Another program that holds a file, as `flock FILE sleep 600` holds it: the
// lock of flock(1), kept until the program is ended, at the latest with the
// test.

#include <QProcess>
#include <QString>

#include <csignal>

#include <sys/prctl.h>

class FlockHolder
{
public:
    explicit FlockHolder(const QString &path)
    {
        // No fork: the program that holds the lock is the one this ends.
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("--no-fork"), path, QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("echo held; exec sleep 600")});
    }
    ~FlockHolder() { letGo(); }
    FlockHolder(const FlockHolder &) = delete;
    FlockHolder &operator=(const FlockHolder &) = delete;

    // Whether it says it holds the lock, within `ms`.
    bool holds(int ms = 30000)
    {
        while (!said.contains("held\n") && holder.waitForReadyRead(ms))
            said += holder.readAllStandardOutput();
        return said.contains("held\n");
    }
    bool running() const { return holder.state() == QProcess::Running; }
    // Ends it: the system lets its lock go.
    void letGo()
    {
        if (holder.state() == QProcess::NotRunning)
            return;
        holder.kill();
        holder.waitForFinished(-1);
    }
    qint64 pid() const { return holder.processId(); }

private:
    class Process : public QProcess
    {
    protected:
        // A test that is killed takes it along.
        void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
    };
    Process holder;
    QByteArray said;
};

// The built program's join on the real X11 platform plugin, where its
// message box can be seen and closed as a user would: the exit code tells a
// complete join, an error and a join of cut inputs apart.

#include "joinfiles.h"
#include "readfault.h"
#include "tools.h"
#include "xwindows.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace joinfiles;

namespace {
constexpr int ProgramTimeoutMs = 120000;
const qint64 T0 = utcMs(2021, 7, 3, 18, 30, 0);
const QString BoxTitle = QStringLiteral("PLIX Converter");

// 60 messages, a minute gap of zero minutes after the 11th.
DatBuilder cutRecording()
{
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 60; ++i) {
        if (i == 11)
            b.minuteGap(uint16_t(b.clockMs() % 60000), 3, 3);
        b.advance(1000).message(130306, QByteArray("\x01\x10\x00\x20\x30\xFA", 6));
    }
    return b.finish();
}
} // namespace

class TstJoinXcb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();

private:
    QTemporaryDir m_dir;
};

void TstJoinXcb::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(PLIXCONV_PATH).isExecutable());
}

void TstJoinXcb::exitCodes_data()
{
    QTest::addColumn<QString>("second");  // the second input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("box");
    QTest::newRow("complete") << "whole" << 0 << false;
    QTest::newRow("an input cut") << "cut" << 2 << true;
    QTest::newRow("an input damaged") << "damaged" << 2 << true;
    QTest::newRow("an input refused") << "refused" << 1 << true;
    QTest::newRow("an input unreadable") << "unreadable" << 1 << true;
}

void TstJoinXcb::exitCodes()
{
    QFETCH(QString, second);
    QFETCH(int, exitCode);
    QFETCH(bool, box);
    const QString first = saveFile(m_dir, "first.DAT", recording(T0 - 3600000, 3).bytes());
    QByteArray secondBytes = QByteArray("not a recording at all, not even close to one");
    if (second == "whole")
        secondBytes = recording(T0, 2).bytes();
    else if (second == "cut")
        secondBytes = cutRecording().bytes();
    else if (second == "damaged")
        secondBytes = QByteArray(cutRecording().bytes()).insert(14 * 12, "\x55\x55\x55");
    else if (second == "unreadable")
        secondBytes = readfault::largeRecording(T0).bytes();
    const QString secondPath = saveFile(m_dir, second + ".DAT", secondBytes);
    const QString out = m_dir.filePath("joined-" + second + ".DAT");

    // With a bad sector in its middle, as a failing card's.
    readfault::BadSector bad;
    bad.at = 800000;
    QTRY_VERIFY(!findXWindow(BoxTitle).id);  // the boxes of the rows before are gone
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProcessEnvironment(second == "unreadable" ? readfault::environment(secondPath, bad)
                                                         : readfault::environment());
    program.start(PLIXCONV_PATH, QStringList{"/join", first, secondPath, out});
    QVERIFY(program.waitForStarted());
    if (box) {
        XWindowInfo shown;
        // A program that ends without its box (no display, a crash) fails
        // the row at once rather than after the timeout.
        QTRY_VERIFY_WITH_TIMEOUT((shown = findXWindow(BoxTitle)).viewable || program.state() == QProcess::NotRunning,
                                 ProgramTimeoutMs);
        QVERIFY2(shown.viewable, "the program ended without showing its message box");
        // The program waits for the box: nothing more happens until it is
        // closed. After an error nothing is at the output path meanwhile.
        QVERIFY(!program.waitForFinished(200));
        QCOMPARE(QFileInfo::exists(out), exitCode != 1);
        QVERIFY(sendEscape(shown.id));
    }
    if (!program.waitForFinished(ProgramTimeoutMs)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the join did not end");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // After an error nothing is at the output path; otherwise the join is.
    QCOMPARE(QFileInfo::exists(out), exitCode != 1);
    if (second == "cut" || second == "damaged")
        QCOMPARE(splitRecords(readFile(out)).size(), 1 + bodyRecords(readFile(first)).size() + 11 + 1);
}

QTEST_GUILESS_MAIN(TstJoinXcb)
#include "tst_join_xcb.moc"

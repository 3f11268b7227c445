/*
 * Checks the percentages ProgressTracker hands out as std::optional<int>. A value comes back only
 * when the shown whole percent rises, so the values sent never repeat and never fall. start opens
 * at 1, and fileDone and inFile then move through an equal share for each file. With AIS tracks
 * the files end at 91, and vesselDone fills the rest up to 100. The tests call start first, then
 * the per-file calls in order, as a conversion would.
 */
#include "progress.h"

#include <QtTest>

#include <optional>
#include <vector>

namespace {
// Every value handed out while `files` files are skipped.
std::vector<int> skippedFiles(int files, bool ais)
{
    ProgressTracker p;
    std::vector<int> sent;
    // Empty optionals are dropped, so `sent` holds only what the GUI would receive.
    auto take = [&sent](std::optional<int> v) {
        if (v)
            sent.push_back(*v);
    };
    take(p.start(files, ais));
    for (int i = 0; i < files; ++i)
        take(p.fileDone());
    return sent;
}
} // namespace

class TestProgress : public QObject
{
    Q_OBJECT
private slots:
    void noFiles();
    void skippedFiles_data();
    void skippedFiles();
    void insideFile();
    void aisVessels();
};

void TestProgress::noFiles()
{
    ProgressTracker p;
    // With no files nothing is ever sent, not even the opening 1.
    QVERIFY(!p.start(0, false));
    QVERIFY(!p.fileDone());
    QVERIFY(!p.inFile(1.0));
}

void TestProgress::skippedFiles_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("ais");
    QTest::addColumn<int>("last");

    QTest::newRow("one file") << 1 << false << 100;
    QTest::newRow("three files") << 3 << false << 100;
    QTest::newRow("seven files") << 7 << false << 100;
    QTest::newRow("one file, AIS tracks") << 1 << true << 91;
    // Each file is worth 99/250 = 0.396 percent here, so several fileDone calls in a row return
    // nothing.
    QTest::newRow("250 files: several share a percent") << 250 << false << 100;
    QTest::newRow("1000 files, AIS tracks") << 1000 << true << 91;
}

void TestProgress::skippedFiles()
{
    QFETCH(int, files);
    QFETCH(bool, ais);
    const std::vector<int> sent = ::skippedFiles(files, ais);
    QVERIFY(!sent.empty());
    QCOMPARE(sent.front(), 1);
    // Never the same value twice: repeats would only fill the GUI's queue.
    for (size_t i = 1; i < sent.size(); ++i)
        QVERIFY2(sent[i] > sent[i - 1], qPrintable(QString::number(i)));
    // One value comes from start, and at most one more for each file.
    QVERIFY(int(sent.size()) <= files + 1);
    // Single-precision sums may fall just short of the last whole percent.
    QFETCH(int, last);
    QVERIFY2(sent.back() == last || sent.back() == last - 1, qPrintable(QString::number(sent.back())));
}

void TestProgress::insideFile()
{
    ProgressTracker p;
    QCOMPARE(p.start(3, false), std::optional<int>(1));  // 33 for each file
    QVERIFY(!p.inFile(0.0));
    QVERIFY(!p.inFile(0.02));                            // 1.66: still 1
    QCOMPARE(p.inFile(0.5), std::optional<int>(17));     // 1 + 16.5
    QVERIFY(!p.inFile(0.51));                            // 17 again: not sent
    QCOMPARE(p.inFile(1.0), std::optional<int>(34));
    QVERIFY(!p.fileDone());                              // 34 is already shown
    QCOMPARE(p.inFile(0.1), std::optional<int>(37));     // the second file starts at 34
    QCOMPARE(p.fileDone(), std::optional<int>(67));
    QCOMPARE(p.fileDone(), std::optional<int>(100));
}

void TestProgress::aisVessels()
{
    ProgressTracker p;
    QCOMPARE(p.start(2, true), std::optional<int>(1));   // 45 for each file
    QCOMPARE(p.fileDone(), std::optional<int>(46));
    // 1 + 2 × 45 = 91: the files end where the vessels' 9 percent begins.
    QCOMPARE(p.fileDone(), std::optional<int>(91));
    QCOMPARE(p.vesselDone(3), std::optional<int>(94));
    QCOMPARE(p.vesselDone(3), std::optional<int>(97));
    QCOMPARE(p.vesselDone(3), std::optional<int>(100));
    // A count of zero vessels sends nothing.
    QVERIFY(!p.vesselDone(0));

    // Many vessels: the last 9 percent fill without repeats.
    ProgressTracker q;
    q.start(1, true);
    QCOMPARE(q.fileDone(), std::optional<int>(91));
    std::vector<int> sent;
    for (int i = 0; i < 1000; ++i) {
        if (const auto v = q.vesselDone(1000))
            sent.push_back(*v);
    }
    // Nine percent across 1000 vessels rises by 0.009 per call, so at most 9 values are sent; the
    // float sum may stop short of 100, which allows 8.
    QVERIFY(sent.size() >= 8 && sent.size() <= 9);
    for (size_t i = 1; i < sent.size(); ++i)
        QVERIFY(sent[i] > sent[i - 1]);
    QVERIFY(sent.back() >= 99);
}

QTEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"

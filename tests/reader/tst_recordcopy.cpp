// The copy of a recording record by record, which repaired copies and the
// join share: every record the reader hands out, or, when a stop is asked
// for meanwhile, no more than were read before it.
#include "chunkedoutput.h"
#include "datbuilder.h"
#include "logreader.h"
#include "recordcopy.h"
#include "recordformat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int Messages = 5000;
constexpr int FrameRecordSize = 14;
} // namespace

class TestRecordCopy : public QObject
{
    Q_OBJECT
private slots:
    void stopEndsTheCopy_data();
    void stopEndsTheCopy();
};

void TestRecordCopy::stopEndsTheCopy_data()
{
    QTest::addColumn<int>("stopAfter");  // records copied before the stop; -1: none asked for
    QTest::addColumn<int>("result");
    QTest::newRow("no stop") << -1 << int(CopyResult::Copied);
    QTest::newRow("stop at once") << 0 << int(CopyResult::Stopped);
    QTest::newRow("stop after ten records") << 10 << int(CopyResult::Stopped);
}

void TestRecordCopy::stopEndsTheCopy()
{
    QFETCH(int, stopAfter);
    QFETCH(int, result);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DatBuilder b;
    b.start(QDateTime(QDate(2021, 7, 1), QTime(6, 0), Qt::UTC));
    for (int i = 0; i < Messages; ++i)
        b.advance(10).message(127250, QByteArray(8, char(i)));
    b.finish();
    const QString input = b.save(dir, "in.DAT");
    LogReader reader(0);
    reader.SetNewFile(input);
    QCOMPARE(reader.ValidateHeader(), int(HeaderUsable));
    // Copied as the join copies an input, damaged or not.
    reader.DirtyHack();
    unsigned char first[RecordReadSize];
    const int length = reader.GetFirstRecord(first);
    QVERIFY(length > 0);
    QFile file(dir.filePath("copy.DAT"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    ChunkedOutput out(file);
    int asked = 0;
    const auto stop = [&asked, stopAfter] { return stopAfter >= 0 && asked++ >= stopAfter; };
    QCOMPARE(int(copyRecords(reader, first, length, FirstRecord::Written, out, stop)), result);
    QVERIFY(out.flush());
    if (stopAfter < 0) {
        // Every record but the end record, which is the caller's.
        QCOMPARE(file.size(), qint64(b.size() - FrameRecordSize));
    } else {
        QCOMPARE(file.size(), qint64(length + stopAfter * FrameRecordSize));
    }
}

QTEST_GUILESS_MAIN(TestRecordCopy)
#include "tst_recordcopy.moc"

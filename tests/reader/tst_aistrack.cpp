// AIS tracks whose positions go to a temporary file once the fleet holds
// more than its bound: read back, they are the tracks kept in memory.

#include "aisfleet.h"
#include "filesizelimit.h"
#include "logreader.h"
#include "optionmask.h"
#include "shareddata.h"

#include <QtTest>

class TestAisTrack : public QObject
{
    Q_OBJECT
private slots:
    void spilledEqualsKept_data();
    void spilledEqualsKept();
    void failedSpillKeepsPositions();
    void fileRemoved();
};

namespace {

constexpr int64_t IntervalMs = 1000;

bool readFleet(const QString &path, AISFleet &fleet)
{
    LogReader reader(OptDataBits);
    fleet.SetPointsInterval(IntervalMs);
    reader.SetNewFile(path);
    if (reader.ValidateHeader() != HeaderUsable || !reader.GetStartRecordGmtDateTime().isValid())
        return false;
    reader.aisFleet = &fleet;
    for (bool more = reader.ProcessFirstData(IntervalMs); more; more = reader.ProcessNextData(IntervalMs))
        reader.ResetVars();
    return true;
}

bool samePosition(const AISPosition &a, const AISPosition &b)
{
    return a.messageId == b.messageId && a.lon == b.lon && a.lat == b.lat && a.cog == b.cog && a.sog == b.sog
           && a.navStatus == b.navStatus && a.time == b.time && a.ms == b.ms;
}

// Every vessel's positions, walked and one by one, against the fleet kept in memory.
void compareFleets(const AISFleet &got, const AISFleet &want)
{
    QCOMPARE(got.vessels.size(), want.vessels.size());
    size_t positions = 0;
    for (size_t v = 0; v < want.vessels.size(); ++v) {
        const AISTrack &g = got.vessels[v]->positions;
        const AISTrack &w = want.vessels[v]->positions;
        QCOMPARE(got.vessels[v]->mmsi, want.vessels[v]->mmsi);
        QCOMPARE(g.size(), w.size());
        size_t i = 0;
        for (const AISPosition &p : g) {
            QVERIFY2(i < w.size() && samePosition(p, w[i]), qPrintable(QString::number(i)));
            ++i;
        }
        QCOMPARE(i, w.size());
        for (size_t k = 0; k < w.size(); k += 3)
            QVERIFY(samePosition(g[k], w[k]));
        if (!w.empty()) {
            QVERIFY(samePosition(g.front(), w.front()));
            QVERIFY(samePosition(g.back(), w.back()));
        }
        QVERIFY(!g.failed());
        positions += w.size();
    }
    QVERIFY(positions > 100);
}

} // namespace

void TestAisTrack::spilledEqualsKept_data()
{
    QTest::addColumn<int>("bound");
    QTest::newRow("every position to the file") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("seven") << 7;
    QTest::newRow("a hundred") << 100;
}

// The real capture's 78 targets, read with a bound that sends them to the
// file after every few positions, in pieces that cut the tracks anywhere.
void TestAisTrack::spilledEqualsKept()
{
    QFETCH(int, bound);
    PLIX_REQUIRE_SHARED(path, QStringLiteral("data/susteranna.DAT"));
    AISFleet kept;
    QVERIFY(readFleet(path, kept));
    QCOMPARE(kept.positionSpill().spilled(), qint64(0));

    AISFleet spilled;
    spilled.SetPositionsInMemory(size_t(bound));
    QVERIFY(readFleet(path, spilled));
    QVERIFY(spilled.positionSpill().spilled() > 0);
    compareFleets(spilled, kept);
}

// A file that cannot grow: the positions stay in memory, none is lost.
void TestAisTrack::failedSpillKeepsPositions()
{
    PLIX_REQUIRE_SHARED(path, QStringLiteral("data/susteranna.DAT"));
    AISFleet kept;
    QVERIFY(readFleet(path, kept));
    AISFleet spilled;
    spilled.SetPositionsInMemory(20);
    {
        FileSizeLimit limit(1000);
        QVERIFY(limit.active());
        QVERIFY(readFleet(path, spilled));
    }
    QVERIFY(spilled.positionSpill().spilled() > 0);
    compareFleets(spilled, kept);
}

// The temporary file goes with the fleet, and into the temporary folder.
void TestAisTrack::fileRemoved()
{
    PLIX_REQUIRE_SHARED(path, QStringLiteral("data/susteranna.DAT"));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    {
        AISFleet fleet;
        fleet.SetPositionsInMemory(5);
        QVERIFY(readFleet(path, fleet));
        QVERIFY(fleet.positionSpill().spilled() > 0);
        // Where the system allows, the file has no name at all.
        QVERIFY(QDir(tmp.path()).entryList(QDir::Files).size() <= 1);
    }
    QVERIFY(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
    qunsetenv("TMPDIR");
}

QTEST_GUILESS_MAIN(TestAisTrack)
#include "tst_aistrack.moc"

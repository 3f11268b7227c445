// Names that a folder which folds letter case takes for one entry, and how
// a folder is asked whether it folds.
#include "casefolding.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCaseFolding : public QObject
{
    Q_OBJECT
private slots:
    void oneKey_data();
    void oneKey();
    void diskFolderKeepsCase_data();
    void diskFolderKeepsCase();
};

void TestCaseFolding::oneKey_data()
{
    // Every name that some folding file system takes for another has that
    // name's key: exFAT's upper case table, FAT's ASCII letters, ext4's
    // decomposed and case-folded names.
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("one");
    QTest::newRow("ASCII letters") << QByteArray("trip.DAT") << QByteArray("TRIP.dat") << true;
    QTest::newRow("accented letters") << QByteArray("f\xc3\xa4hre.dat") << QByteArray("F\xc3\x84HRE.DAT") << true;
    QTest::newRow("composed and decomposed") << QByteArray("caf\xc3\xa9") << QByteArray("cafe\xcc\x81") << true;
    QTest::newRow("dotless i and I") << QByteArray("\xc4\xb1zmir") << QByteArray("Izmir") << true;
    QTest::newRow("long s and S") << QByteArray("\xc5\xbf" "ail") << QByteArray("Sail") << true;
    QTest::newRow("not UTF-8, ASCII letters") << QByteArray("T\xf6rn.DAT") << QByteArray("t\xf6RN.dat") << true;
    QTest::newRow("not UTF-8, other bytes") << QByteArray("T\xf6rn") << QByteArray("T\xd6rn") << false;
    QTest::newRow("other names") << QByteArray("a.DAT") << QByteArray("b.DAT") << false;
    QTest::newRow("a name not UTF-8 and its text") << QByteArray("\xff.log") << QByteArray("\xef\xbf\xbd.log")
                                                   << false;
}

void TestCaseFolding::oneKey()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, one);
    QCOMPARE(caseFoldKey(a) == caseFoldKey(b), one);
}

void TestCaseFolding::diskFolderKeepsCase_data()
{
    // A folder of the disk keeps case: asked with any name, whether the
    // name in the other case is there as an entry of its own or not at all.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("asked");
    QTest::newRow("the other case not there") << QStringList{"trip.DAT"} << "trip.DAT";
    QTest::newRow("the other case an entry of its own") << QStringList{"trip.DAT", "TRIP.dat"} << "trip.DAT";
    QTest::newRow("letters beyond ASCII") << QStringList{QString::fromUtf8("\xc3\xa4.1")} << QString::fromUtf8("\xc3\xa4.1");
}

void TestCaseFolding::diskFolderKeepsCase()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, asked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : entries)
        QVERIFY(writeFile(dir.filePath(name), name.toUtf8()));
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
    QVERIFY(folder);
    QVERIFY(!foldsCase(*folder, QFile::encodeName(asked)));
}

QTEST_GUILESS_MAIN(TestCaseFolding)
#include "tst_casefolding.moc"

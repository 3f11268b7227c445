/*
 * Tests that fileIdOf tells when two paths name the same file. initTestCase builds one temporary
 * folder holding a file, a byte-for-byte copy of it, another file, a subfolder, a hard link, a
 * symbolic link and a link to nowhere. Each sameFile row compares a.DAT's id with one other path.
 * nothingIsItself requires that a path with nothing behind it gets an id that is not known and is
 * unequal even to its own.
 */
#include "hardlink.h"
#include "fileid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSameFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameFile_data();
    void sameFile();
    void nothingIsItself();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Lives as long as the test object, so every test sees the files that initTestCase made in it.
    QTemporaryDir dir;
};

// Returns the file's full path, or an empty string when it cannot be opened or fully written.
QString TestSameFile::write(const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    f.close();
    return f.fileName();
}

void TestSameFile::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString a = write("a.DAT", "recording");
    QVERIFY(!a.isEmpty());
    QVERIFY(!write("b.DAT", "other").isEmpty());
    // The same bytes as a.DAT in a file of its own, so equal content must not make the ids equal.
    QVERIFY(!write("copy.DAT", "recording").isEmpty());
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(hardLink(a, dir.filePath("hard.gpx")));
    QVERIFY(QFile::link(a, dir.filePath("soft.gpx")));
    // The target is never created, so this link leads to nothing.
    QVERIFY(QFile::link(dir.filePath("nowhere.DAT"), dir.filePath("dangling.gpx")));
}

void TestSameFile::sameFile_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same path") << "a.DAT" << true;
    QTest::newRow("a hard link") << "hard.gpx" << true;
    QTest::newRow("a symbolic link") << "soft.gpx" << true;
    QTest::newRow("a ../ detour") << "sub/../a.DAT" << true;
    QTest::newRow("a copy of the same bytes") << "copy.DAT" << false;
    QTest::newRow("another file") << "b.DAT" << false;
    QTest::newRow("a missing file") << "missing.gpx" << false;
    QTest::newRow("a link to nowhere") << "dangling.gpx" << false;
    QTest::newRow("no path") << "" << false;
}

void TestSameFile::sameFile()
{
    QFETCH(QString, second);
    QFETCH(bool, same);
    const QString a = dir.filePath("a.DAT");
    // An empty row stays an empty QString instead of becoming the folder's own path.
    const QString b = second.isEmpty() ? QString() : dir.filePath(second);
    QCOMPARE(fileIdOf(a) == fileIdOf(b), same);
    // Checked both ways round, so the comparison must give the same answer in either order,
    // unknown ids included.
    QCOMPARE(fileIdOf(b) == fileIdOf(a), same);
}

void TestSameFile::nothingIsItself()
{
    // What is not there has no identity, not even one shared with itself.
    const QString absent = dir.filePath("absent.gpx");
    QVERIFY(!fileIdOf(absent).known);
    QVERIFY(fileIdOf(absent) != fileIdOf(absent));
    QVERIFY(!fileIdOf(QString()).known);
}

QTEST_GUILESS_MAIN(TestSameFile)
#include "tst_fileid.moc"

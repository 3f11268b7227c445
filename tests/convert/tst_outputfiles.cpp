// Where every output type lands: the file a plain open of the output path
// would write, links followed as the system follows them, and never a file
// the user may not write or a link the system would not follow for them.
#include "converter.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "foldertree.h"
#include "otheruser.h"
#include "systemsetting.h"
#include "writertest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int IntervalSec = 10;

const int AllTypes[] = {FileTypeGpx,     FileTypeCsv,    FileTypeLogBook, FileTypeOpenSkipper,
                        FileTypeCanBoat, FileTypeCanLog, FileTypeDevices};

// Three minutes with system times and positions: enough for every type.
QString recording(const QString &path)
{
    DatBuilder b;
    b.start(T0);
    for (int second = 0; second < 180; second += 10) {
        b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(100).message(129025, DatBuilder::position129025(50.1, -1.5), 3);
        b.advance(9800);
    }
    b.finish();
    return writeFile(path, b.bytes()) ? path : QString();
}

std::unique_ptr<ConverterProbe> converter(int type, const QString &output, const QStringList &inputs,
                                          const QString &templatePath)
{
    return std::make_unique<ConverterProbe>(type, QDateTime(), QDateTime(), output, inputs, IntervalSec, 0, 0,
                                            templatePath, 1);
}

struct Outcome {
    QStringList errors;
    QString result;
};

// Runs on this thread, as a child process must: no worker thread.
Outcome runHere(int type, const QString &output, const QStringList &inputs, const QString &templatePath)
{
    auto c = converter(type, output, inputs, templatePath);
    Outcome o;
    QObject::connect(c.get(), &Converter::ShowMessage, c.get(), [&o](const QString &text) { o.errors << text; },
                     Qt::DirectConnection);
    c->run();
    o.result = c->resultText;
    return o;
}

qint64 reportedSize(const QString &result)
{
    const QRegularExpressionMatch m = QRegularExpression("Output file size is (\\d+) bytes\\.").match(result);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

QString typeName(int type)
{
    static const char *const Names[] = {"GPX", "CSV", "log book", "OpenSkipper", "LOG", "CAN log", "devices"};
    return QString::fromLatin1(Names[type]);
}

} // namespace

class TestOutputFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void linkedFolders_data();
    void linkedFolders();
    void realTargetIsTheInput();
    void userRights_data();
    void userRights();

private:
    QString path(const QString &name) const { return dir->filePath(name); }
    // The template the log book takes, copied where every user may read it.
    QString templateCopy();
    std::unique_ptr<QTemporaryDir> dir;
};

void TestOutputFiles::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

QString TestOutputFiles::templateCopy()
{
    const QString copy = path("logbook.odt");
    if (!QFileInfo::exists(copy))
        QFile::copy(QStringLiteral(PLIX_DEFAULT_TEMPLATE), copy);
    return copy;
}

void TestOutputFiles::linkedFolders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("linkedTo");  // the file the textual reading of the link leads to
    for (int type : AllTypes)
        QTest::addRow("%s, over the input's name", qPrintable(typeName(type))) << type << "in.DAT";
    QTest::newRow("log book, over the template's name") << int(FileTypeLogBook) << "logbook.odt";
}

void TestOutputFiles::linkedFolders()
{
    // w/x/track -> deep/../NAME, with w/x/deep -> ../y/z: the system writes
    // w/y/NAME; w/x/NAME (the input, or the template) must stay as it is.
    QFETCH(int, type);
    QFETCH(QString, linkedTo);
    QVERIFY(QDir().mkpath(path("w/x")) && QDir().mkpath(path("w/y/z")));
    const QString input = recording(path("w/x/in.DAT"));
    QVERIFY(!input.isEmpty());
    const QString templatePath = path("w/x/logbook.odt");
    QVERIFY(QFile::copy(QStringLiteral(PLIX_DEFAULT_TEMPLATE), templatePath));
    QVERIFY(QFile::link("../y/z", path("w/x/deep")));
    const QString output = path("w/x/track");
    QVERIFY(QFile::link("deep/../" + linkedTo, output));
    const QByteArray inputBefore = readFile(input);
    const QByteArray templateBefore = readFile(templatePath);
    const QStringList xBefore = folderEntries(path("w/x"));

    const Outcome o = runHere(type, output, {input}, templatePath);
    QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
    QVERIFY(!o.result.isEmpty());
    const QString written = path("w/y/" + linkedTo);
    QVERIFY(QFileInfo(written).size() > 0);
    QCOMPARE(reportedSize(o.result), QFileInfo(written).size());
    QCOMPARE(readFile(input), inputBefore);
    QCOMPARE(readFile(templatePath), templateBefore);
    // Nothing left beside either.
    QCOMPARE(folderEntries(path("w/x")), xBefore);
    QCOMPARE(folderEntries(path("w/y")), (QStringList{linkedTo, "z"}));
    QCOMPARE(readFile(output), readFile(written));
}

void TestOutputFiles::realTargetIsTheInput()
{
    // The link reads as text to an unrelated file, but the system follows it
    // to the input: refused as the input itself would be.
    QVERIFY(QDir().mkpath(path("w/x")) && QDir().mkpath(path("w/y/z")));
    const QString input = recording(path("w/y/in.DAT"));
    const QString decoy = recording(path("w/x/in.DAT"));
    QVERIFY(!input.isEmpty() && !decoy.isEmpty());
    QVERIFY(QFile::link("../y/z", path("w/x/deep")));
    const QString output = path("w/x/track");
    QVERIFY(QFile::link("deep/../in.DAT", output));
    const QByteArray before = readFile(input);
    for (int type : AllTypes) {
        const Outcome o = runHere(type, output, {input}, templateCopy());
        QCOMPARE(o.errors, QStringList{"Unable to open output file:\r\n" + output});
        QVERIFY(o.result.isEmpty());
        QCOMPARE(readFile(input), before);
        QCOMPARE(readFile(decoy), before);
    }
}

void TestOutputFiles::userRights_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("asOther");  // run as the unprivileged user, else as root
    QTest::addColumn<bool>("refused");
    QTest::newRow("own file, read-only") << "read-only" << true << true;
    QTest::newRow("another user's file in the user's folder") << "root's" << true << true;
    // As the system's protection of such links is set now.
    const bool protectedLinks = systemSetting("protected_symlinks") != 0;
    QTest::newRow("a third user's link in a shared folder") << "third's link" << true << protectedLinks;
    QTest::newRow("a third user's link in a shared folder, as root") << "third's link" << false << protectedLinks;
    QTest::newRow("own link in a shared folder") << "own link" << true << false;
    QTest::newRow("own file") << "own" << true << false;
}

void TestOutputFiles::userRights()
{
    // Refused at the start, as a plain open of the path would be refused,
    // with the file unchanged; what the user may write is replaced.
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user and to give files away");
    QFETCH(QString, what);
    QFETCH(bool, asOther);
    QFETCH(bool, refused);
    QVERIFY(setMode(dir->path(), 0755));
    const QString input = recording(path("in.DAT"));
    const QString templatePath = templateCopy();
    QVERIFY(QDir().mkpath(path("out")) && QDir().mkpath(path("files")));
    const QString out = path("out");
    const QString target = path("files/target.out");
    QVERIFY(giveTo(path("files"), OtherUid, OtherGid));
    QString output = path("out/a.out");
    if (what.endsWith("link")) {
        // A shared folder like /tmp: everyone may write, the sticky bit set.
        QVERIFY(setMode(out, 01777));
        QVERIFY(QFile::link(target, output));
        QVERIFY(giveTo(output, what == "own link" ? OtherUid : ThirdUid, OtherGid));
        QVERIFY(QFile::copy(input, target));
        QVERIFY(giveTo(target, OtherUid, OtherGid));
    } else {
        QVERIFY(giveTo(out, OtherUid, OtherGid));
        QVERIFY(QFile::copy(input, output));
        if (what != "root's")
            QVERIFY(giveTo(output, OtherUid, OtherGid));
        QVERIFY(setMode(output, what == "read-only" ? 0444 : 0644));
    }
    const QString written = QFileInfo(output).isSymLink() ? target : output;
    const QByteArray before = readFile(written);
    const QStringList outBefore = folderEntries(out);
    for (int type : AllTypes) {
        const auto check = [&]() -> int {
            const Outcome o = runHere(type, output, {input}, templatePath);
            if (refused)
                return o.errors == QStringList{"Unable to open output file:\r\n" + output} && o.result.isEmpty() ? 0 : 1;
            return o.errors.isEmpty() && !o.result.isEmpty() ? 0 : 1;
        };
        QCOMPARE(asOther ? asOtherUser(check) : check(), 0);
        QCOMPARE(folderEntries(out), outBefore);
        if (refused)
            QCOMPARE(readFile(written), before);
        else
            QVERIFY(readFile(written) != before);
    }
}

QTEST_GUILESS_MAIN(TestOutputFiles)
#include "tst_outputfiles.moc"

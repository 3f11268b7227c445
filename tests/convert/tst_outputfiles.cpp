// Where every output type lands: the file a plain open of the output path
// would write, links followed as the system follows them, and never a file
// the user may not write or a link the system would not follow for them.
#include "bytepaths.h"
#include "cardmount.h"
#include "foldertree.h"
#include "filesizelimit.h"
#include "frozenatinplacewrite.h"
#include "hardlink.h"
#include "immutable.h"
#include "lockholder.h"
#include "lockwaiters.h"
#include "nativepath.h"
#include "otheruser.h"
#include "outputruns.h"
#include "shareddata.h"
#include "systemsetting.h"
#include "tools.h"
#include "writertest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <QMutex>

#include <memory>
#include <vector>

using namespace outputruns;

class TestOutputFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linkedFolders_data();
    void linkedFolders();
    void realTargetIsTheInput();
    void userRights_data();
    void userRights();
    void linkAtOutputWhileRunning_data();
    void linkAtOutputWhileRunning();
    void latin1WorkingFolder_data();
    void latin1WorkingFolder();
    void linkToByteName_data();
    void linkToByteName();
    void outputNotText_data();
    void outputNotText();
    void copyRefusedAtTheStart_data();
    void copyRefusedAtTheStart();
    void temporaryFolderNotWritable_data();
    void temporaryFolderNotWritable();
    void inputInAnotherCase_data();
    void inputInAnotherCase();
    void copiesInAFolderThatKeepsCase();
    void folderAtACopysNameWhileRunning_data();
    void folderAtACopysNameWhileRunning();
    void earlierCopiesNotPutBackAreTold();
    void stopWhileAnotherProgramHoldsTheOutput_data() { addTypeRows(); }
    void stopWhileAnotherProgramHoldsTheOutput();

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

void TestOutputFiles::cleanup()
{
    // Names that are no valid text are beyond QTemporaryDir.
    if (dir)
        removeTreeAt(QFile::encodeName(dir->path()));
    dir.reset();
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
    QTest::newRow("own folder, read-only") << "read-only folder" << true << true;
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
    if (what == "read-only folder") {
        QVERIFY(giveTo(out, OtherUid, OtherGid));
        QVERIFY(setMode(out, 0555));
    } else if (what.endsWith("link")) {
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
    const bool exists = QFileInfo::exists(written);
    const QStringList outBefore = folderEntries(out);
    for (int type : AllTypes) {
        const auto check = [&]() -> int {
            const Outcome o = runHere(type, output, {input}, templatePath);
            // Refused at the start: before any input is read.
            if (refused)
                return o.errors == QStringList{cannotOpen(output)} && o.progress.isEmpty() && o.result.isEmpty() ? 0 : 1;
            return o.errors.isEmpty() && !o.result.isEmpty() ? 0 : 1;
        };
        QCOMPARE(asOther ? asOtherUser(check) : check(), 0);
        QCOMPARE(folderEntries(out), outBefore);
        QCOMPARE(QFileInfo::exists(written), exists);
        if (refused)
            QCOMPARE(readFile(written), before);
        else
            QVERIFY(readFile(written) != before);
    }
}

void TestOutputFiles::linkAtOutputWhileRunning_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("earlier");  // an earlier output stands at the path at the start
    for (int type : AllTypes) {
        QTest::addRow("%s, new output", qPrintable(typeName(type))) << type << false;
        QTest::addRow("%s, over an earlier output", qPrintable(typeName(type))) << type << true;
    }
}

void TestOutputFiles::linkAtOutputWhileRunning()
{
    // The output is taken at the start of the run. A link to an input put at
    // the output's path while the run goes on leads nowhere: the input stays
    // as it was, and the commit replaces the link with the new output.
    QFETCH(int, type);
    QFETCH(bool, earlier);
    const QString input = recording(path("in.DAT"));
    const QByteArray inputBefore = readFile(input);
    const QString templatePath = templateCopy();
    // The same run without the link, for the output it writes.
    QVERIFY(QDir().mkpath(path("plain")));
    const Outcome plain = runHere(type, path("plain/out"), {input}, templatePath);
    QVERIFY2(!plain.result.isEmpty(), qPrintable(plain.errors.join('\n')));
    const QString output = path("out");
    if (earlier)
        QVERIFY(writeFile(output, "earlier output"));
    Outcome o;
    {
        // A link that appears at the output while the run goes on.
        AtCommit link([&] {
            QFile::remove(output);
            return QFile::link(input, output);
        });
        o = runHere(type, output, {input}, templatePath);
        QVERIFY(link.done);
    }
    QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
    QCOMPARE(readFile(input), inputBefore);
    QVERIFY(!QFileInfo(output).isSymLink());
    QVERIFY(QFileInfo(output).isFile());
    QCOMPARE(reportedSize(o.result), QFileInfo(output).size());
    // The log book's archive dates its entries; every other output is the plain run's.
    if (type == FileTypeLogBook)
        QVERIFY(readFile(output).startsWith("PK\x03\x04"));
    else
        QCOMPARE(readFile(output), readFile(path("plain/out")));
    QCOMPARE(folderEntries(dir->path()), (QStringList{"in.DAT", "logbook.odt", "out", "plain"}));
}

void TestOutputFiles::latin1WorkingFolder_data()
{
    addTypeRows();
}

void TestOutputFiles::latin1WorkingFolder()
{
    // A working folder named in Latin-1, and relative paths: the output and
    // the repaired copy land in it, and nothing in the folder whose name its
    // text would give ("T\xef\xbf\xbdrn", U+FFFD where the byte was).
    PLIX_REQUIRE_SHARED(damaged, "data/dirona-noend.DAT");
    QFETCH(int, type);
    const QByteArray top = QFile::encodeName(dir->path());
    const QByteArray folder = top + "/T\xf6rn";
    const QByteArray decoy = top + "/T\xef\xbf\xbdrn";
    QVERIFY(makeFolderAt(folder) && makeFolderAt(decoy));
    QVERIFY(writeFileAt(decoy + "/keep", "the decoy's"));
    QVERIFY(writeFileAt(folder + "/in.DAT", recordingBytes()));
    QVERIFY(writeFileAt(folder + "/noend.DAT", readFile(damaged)));
    // The damaged recording gets a repaired copy from the raw-data types.
    const bool raw = type >= FileTypeOpenSkipper;
    const RepairSwitch repair;
    Outcome o;
    {
        const WorkingFolder inside(folder);
        QVERIFY(inside.entered);
        o = runHere(type, "out", raw ? QStringList{"in.DAT", "noend.DAT"} : QStringList{"in.DAT"},
                    QStringLiteral(PLIX_DEFAULT_TEMPLATE));
    }
    QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
    QCOMPARE(reportedSize(o.result), qint64(readFileAt(folder + "/out").size()));
    if (raw) {
        QVERIFY2(o.result.endsWith(" 1 file(s) are repaired."), qPrintable(o.result));
        QCOMPARE(entriesAt(folder), (QList<QByteArray>{"in.DAT", "noend.DAT", "noend.R.DAT", "out"}));
    } else {
        QCOMPARE(entriesAt(folder), (QList<QByteArray>{"in.DAT", "noend.DAT", "out"}));
    }
    QCOMPARE(entriesAt(decoy), QList<QByteArray>{"keep"});
    QCOMPARE(readFileAt(decoy + "/keep"), QByteArray("the decoy's"));
}

void TestOutputFiles::linkToByteName_data()
{
    addTypeRows();
}

void TestOutputFiles::linkToByteName()
{
    // out.log -> "\xff.log", a name that is no valid text: the run replaces
    // the file the link leads to and reports its size; the file whose name
    // the text would give ("\xef\xbf\xbd.log") stays as it was.
    QFETCH(int, type);
    const QString input = recording(path("in.DAT"));
    const QString templatePath = templateCopy();
    const QByteArray top = QFile::encodeName(dir->path());
    QVERIFY(writeFileAt(top + "/\xff.log", "earlier"));
    QVERIFY(writeFileAt(top + "/\xef\xbf\xbd.log", "the decoy's"));
    QVERIFY(makeLinkAt("\xff.log", top + "/out.log"));
    const Outcome o = runHere(type, path("out.log"), {input}, templatePath);
    QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
    const QByteArray written = readFileAt(top + "/\xff.log");
    QVERIFY(written != "earlier");
    QCOMPARE(reportedSize(o.result), qint64(written.size()));
    QCOMPARE(readFileAt(top + "/\xef\xbf\xbd.log"), QByteArray("the decoy's"));
    QVERIFY(isLinkAt(top + "/out.log"));
    QCOMPARE(entriesAt(top),
             (QList<QByteArray>{"in.DAT", "logbook.odt", "out.log", "\xef\xbf\xbd.log", "\xff.log"}));
}

void TestOutputFiles::outputNotText_data()
{
    addTypeRows();
}

void TestOutputFiles::outputNotText()
{
    // An output path from a command-line argument whose bytes are not valid
    // text names no file: refused at the start, and nothing is written, not
    // in a folder that its text, or the folder's name read as text, would
    // name either.
    QFETCH(int, type);
    const QString input = recording(path("in.DAT"));
    const QByteArray top = QFile::encodeName(dir->path());
    const QByteArray folder = top + "/T\xf6rn";
    // The text's own bytes, and the folder's name read as text.
    const QByteArray textFolder = QFile::encodeName(argumentText(folder.constData()));
    const QByteArray readFolder = top + "/T\xef\xbf\xbdrn";
    QVERIFY(makeFolderAt(folder) && makeFolderAt(readFolder));
    QVERIFY(textFolder == readFolder || makeFolderAt(textFolder));
    const QString output = argumentText((folder + "/out").constData());
    const Outcome o = runHere(type, output, {input}, templateCopy());
    QCOMPARE(o.errors, QStringList{cannotOpen(output)});
    QVERIFY(o.progress.isEmpty());
    QVERIFY(o.result.isEmpty());
    for (const QByteArray &f : {folder, textFolder, readFolder})
        QCOMPARE(entriesAt(f), QList<QByteArray>());
}

void TestOutputFiles::copyRefusedAtTheStart_data()
{
    // A recording in a folder the user may not write: its repaired copy
    // cannot be made there. Where its header already tells that the run
    // will make one (no end record, or "/fixdate" for any recording), the
    // run is refused before anything is read, as an output that cannot be
    // made is; otherwise it runs.
    QTest::addColumn<bool>("endRecord");
    QTest::addColumn<bool>("fixdate");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no end record, /repair") << false << false << true << true;
    QTest::newRow("no end record, /fixdate") << false << true << true << true;
    QTest::newRow("whole recording, /fixdate") << true << true << true << true;
    QTest::newRow("whole recording, /repair: no copy") << true << false << true << false;
    QTest::newRow("no end record, outside the date range: no copy") << false << false << false << false;
}

void TestOutputFiles::copyRefusedAtTheStart()
{
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user");
    QFETCH(bool, endRecord);
    QFETCH(bool, fixdate);
    QFETCH(bool, inRange);
    QFETCH(bool, refused);
    QVERIFY(setMode(dir->path(), 0755));
    QVERIFY(QDir().mkpath(path("cards")) && QDir().mkpath(path("out")));
    QVERIFY(giveTo(path("out"), OtherUid, OtherGid));
    QByteArray bytes = recordingBytes();
    if (!endRecord)
        bytes.chop(14);
    const QString input = path("cards/trip.DAT");
    QVERIFY(writeFile(input, bytes));
    const QString output = path("out/trip.log");
    const RepairSwitch repair(fixdate);
    const int code = asOtherUser([&] {
        // The date range: the recording's own day, or a day long before it.
        const QDateTime day = QDateTime::fromMSecsSinceEpoch(T0, Qt::UTC).addDays(inRange ? 0 : -30);
        const Outcome o = runHere(FileTypeCanBoat, output, {input}, QString(), day.addSecs(-3600), day.addSecs(3600));
        if (refused) {
            const QStringList expected{"Unable to create repaired file:\r\n" + path("cards/trip.R.DAT")};
            return o.errors == expected && o.progress.isEmpty() && o.result.isEmpty() ? 0 : 1;
        }
        // Outside the range nothing is converted: no data, and no copy.
        const bool copyRefused = !o.errors.filter("Unable to create repaired file").isEmpty();
        return !copyRefused && o.result.isEmpty() != inRange ? 0 : 2;
    });
    QCOMPARE(code, 0);
    QCOMPARE(folderEntries(path("cards")), QStringList{"trip.DAT"});
    QCOMPARE(readFile(input), bytes);
    QCOMPARE(QFileInfo::exists(output), !refused && inRange);
}

void TestOutputFiles::temporaryFolderNotWritable_data()
{
    // TMPDIR names a folder the user may not write, or none that is there:
    // either way the system's own temporary folder takes the scratch of an
    // output written in place and the log book's unpacked template.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("exists");
    for (int type : AllTypes) {
        QTest::addRow("%s, TMPDIR not writable", qPrintable(typeName(type))) << type << true;
        QTest::addRow("%s, TMPDIR not there", qPrintable(typeName(type))) << type << false;
    }
}

void TestOutputFiles::temporaryFolderNotWritable()
{
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user");
    QFETCH(int, type);
    QFETCH(bool, exists);
    QVERIFY(setMode(dir->path(), 0755));
    const QString input = recording(path("in.DAT"));
    const QString templatePath = templateCopy();
    // A file everyone may write in a folder the user may not: written in
    // place, from a scratch file.
    QVERIFY(QDir().mkpath(path("out")));
    const QString output = path("out/track.out");
    QVERIFY(writeFile(output, "earlier"));
    QVERIFY(setMode(output, 0666));
    const QString tmp = path("tmp");
    if (exists)
        QVERIFY(QDir().mkpath(tmp));
    const int code = asOtherUser([&] {
        qputenv("TMPDIR", QFile::encodeName(tmp));
        const Outcome o = runHere(type, output, {input}, templatePath);
        return o.errors.isEmpty() && !o.result.isEmpty() ? 0 : 1;
    });
    QCOMPARE(code, 0);
    QVERIFY(QFileInfo(output).size() > 0 && readFile(output) != "earlier");
    QCOMPARE(folderEntries(path("out")), QStringList{"track.out"});
    if (exists)
        QCOMPARE(folderEntries(tmp), QStringList());
}

void TestOutputFiles::inputInAnotherCase_data()
{
    // The output, or a repaired copy, names an input in another letter
    // case: on a memory card (which folds case, and through FUSE gives the
    // two names two inode numbers) that is the input itself, and the run is
    // refused; on the disk it is another file, and the run writes it.
    QTest::addColumn<QString>("card");  // none: the disk
    QTest::addColumn<bool>("copy");     // the repaired copy names the input, else the output does
    for (const char *card : {"FAT", "exFAT", ""}) {
        const char *where = *card ? card : "disk";
        QTest::addRow("%s, the output", where) << QString(card) << false;
        QTest::addRow("%s, a repaired copy", where) << QString(card) << true;
    }
}

void TestOutputFiles::inputInAnotherCase()
{
    QFETCH(QString, card);
    QFETCH(bool, copy);
    std::unique_ptr<PrivateMount> mount;
    QString folder = path("disk");
    QVERIFY(QDir().mkpath(folder));
    if (!card.isEmpty()) {
        if (!runningAsRoot())
            QSKIP("needs root to mount a card's file system");
        for (const QString &tool : cardTools(card)) {
            if (findTool(tool).isEmpty())
                PLIX_CHECKER_MISSING("tool not installed: " + tool);
        }
        QVERIFY(QDir().mkpath(path("card")));
        mount = mountCard(card, path("card"), path("card.img"));
        QVERIFY2(mount->active(), qPrintable(mount->error()));
        folder = mount->path();
    }
    // "plix-convert -o TRIP.dat trip.DAT", and "--repair ... a.DAT A.r.dat"
    // (the copy of a.DAT is a.R.DAT), run in the card's folder.
    QByteArray damaged = recordingBytes();
    damaged.chop(14);  // no end record: it gets a copy
    const QMap<QString, QByteArray> inputs = copy ? QMap<QString, QByteArray>{{"a.DAT", damaged}, {"A.r.dat", recordingBytes()}}
                                                  : QMap<QString, QByteArray>{{"trip.DAT", recordingBytes()}};
    for (auto i = inputs.cbegin(); i != inputs.cend(); ++i)
        QVERIFY(writeFile(QDir(folder).filePath(i.key()), i.value()));
    const QString output = copy ? "out.log" : "TRIP.dat";
    const RepairSwitch repair;
    Outcome o;
    {
        const WorkingFolder inside(QFile::encodeName(folder));
        QVERIFY(inside.entered);
        o = runHere(FileTypeOpenSkipper, output, copy ? QStringList{"a.DAT", "A.r.dat"} : QStringList{"trip.DAT"},
                    QString());
    }
    for (auto i = inputs.cbegin(); i != inputs.cend(); ++i)
        QCOMPARE(readFile(QDir(folder).filePath(i.key())), i.value());
    if (card.isEmpty()) {
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
        QVERIFY(!o.result.isEmpty());
        QStringList written = inputs.keys() + QStringList{output};
        if (copy)
            written << "a.R.DAT";
        written.sort();
        QCOMPARE(folderEntries(folder), written);
        return;
    }
    QCOMPARE(o.errors.size(), 1);
    if (copy) {
        QVERIFY2(o.errors[0].startsWith("Unable to create repaired file:\r\n")
                     && o.errors[0].endsWith("\r\n\r\nIt is an input file. It would be the repaired copy of:\r\na.DAT"),
                 qPrintable(o.errors[0]));
    } else {
        QCOMPARE(o.errors[0], cannotOpen(output));
    }
    QVERIFY(o.progress.isEmpty());
    QVERIFY(o.result.isEmpty());
    QStringList kept = inputs.keys();
    kept.sort();
    QCOMPARE(folderEntries(folder), kept);
}

void TestOutputFiles::copiesInAFolderThatKeepsCase()
{
    // On the disk, the copy of "a.DAT" is "a.R.DAT", another file than the
    // input "A.r.dat". The first input's name has no letter to ask the
    // folder with: that answer, "it may fold", is not taken for the folder's.
    const QString folder = path("disk");
    QVERIFY(QDir().mkpath(folder));
    QByteArray damaged = recordingBytes();
    damaged.chop(14);  // no end record: it gets a copy
    const QMap<QString, QByteArray> inputs{{"0001", recordingBytes()}, {"a.DAT", damaged}, {"A.r.dat", recordingBytes()}};
    for (auto i = inputs.cbegin(); i != inputs.cend(); ++i)
        QVERIFY(writeFile(QDir(folder).filePath(i.key()), i.value()));
    const RepairSwitch repair;
    Outcome o;
    {
        const WorkingFolder inside(QFile::encodeName(folder));
        QVERIFY(inside.entered);
        o = runHere(FileTypeOpenSkipper, "out.log", {"0001", "a.DAT", "A.r.dat"}, QString());
    }
    QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
    for (auto i = inputs.cbegin(); i != inputs.cend(); ++i)
        QCOMPARE(readFile(QDir(folder).filePath(i.key())), i.value());
    QStringList written = inputs.keys() + QStringList{"out.log", "a.R.DAT"};
    written.sort();
    QCOMPARE(folderEntries(folder), written);
}

void TestOutputFiles::folderAtACopysNameWhileRunning_data()
{
    // "--repair" of two recordings: while the run goes on, a folder takes
    // the place of one repaired copy's name. The commit cannot give that
    // copy its name, and fails as a whole: the earlier output and the other
    // copy stay as they were (or are not made), whichever copy it is.
    QTest::addColumn<int>("taken");     // 0 the first copy's name, 1 the last one's
    QTest::addColumn<bool>("earlier");  // an earlier output and earlier copies stand
    for (const bool earlier : {true, false}) {
        const char *files = earlier ? "over earlier files" : "new files";
        QTest::addRow("the first copy's name, %s", files) << 0 << earlier;
        QTest::addRow("the last copy's name, %s", files) << 1 << earlier;
    }
}

void TestOutputFiles::folderAtACopysNameWhileRunning()
{
    QFETCH(int, taken);
    QFETCH(bool, earlier);
    QByteArray damaged = recordingBytes();
    damaged.chop(14);  // no end record: it gets a copy
    const QStringList inputs{path("a.DAT"), path("b.DAT")};
    const QStringList copies{path("a.R.DAT"), path("b.R.DAT")};
    for (const QString &input : inputs)
        QVERIFY(writeFile(input, damaged));
    const QString output = path("out.log");
    const QByteArray before("earlier");
    if (earlier) {
        for (const QString &file : copies + QStringList{output})
            QVERIFY(writeFile(file, before));
    }
    const RepairSwitch repair;
    Outcome o;
    {
        AtCommit folder([&] {
            QFile::remove(copies[taken]);
            return QDir().mkdir(copies[taken]);
        });
        o = runHere(FileTypeCanBoat, output, inputs, QString());
        QVERIFY(folder.done);
    }
    QCOMPARE(o.errors, QStringList{"Unable to write repaired file (2):\r\n" + copies[taken]});
    QVERIFY(o.result.isEmpty());
    QVERIFY(QFileInfo(copies[taken]).isDir());
    const QString other = copies[1 - taken];
    QStringList left{"a.DAT", "b.DAT", QFileInfo(copies[taken]).fileName()};
    if (earlier) {
        QCOMPARE(readFile(output), before);
        QCOMPARE(readFile(other), before);
        left << "out.log" << QFileInfo(other).fileName();
    }
    left.sort();
    QCOMPARE(folderEntries(dir->path()), left);
    for (const QString &input : inputs)
        QCOMPARE(readFile(input), damaged);
}

void TestOutputFiles::earlierCopiesNotPutBackAreTold()
{
    // "--repair" of two recordings over earlier copies, into an output with
    // a second name, written in place last. That write fails (the disk
    // full), and the copies' folder refuses every change just then (made
    // immutable), so no copy can be given back: the user is told where each
    // earlier copy is kept, after the message of the output.
    if (!runningAsRoot())
        QSKIP("needs root to make a folder immutable");
    const QString in = path("in");
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(path("out")));
    if (!Immutable(QFile::encodeName(path("out"))).active())
        QSKIP("the file system or the user cannot make a folder immutable here");
    QByteArray damaged = recordingBytes();
    damaged.chop(14);  // no end record: it gets a copy
    const QStringList inputs{path("in/a.DAT"), path("in/b.DAT")};
    const QStringList copies{path("in/a.R.DAT"), path("in/b.R.DAT")};
    const QByteArray before("earlier");
    for (const QString &input : inputs)
        QVERIFY(writeFile(input, damaged));
    for (const QString &copy : copies)
        QVERIFY(writeFile(copy, before));
    const QString output = path("out/out.log");
    QVERIFY(writeFile(output, before) && hardLink(output, path("out/second.log")));
    const RepairSwitch repair;
    Outcome o;
    {
        FrozenAtInPlaceWrite refuse(QFile::encodeName(in));
        o = runHere(FileTypeCanBoat, output, inputs, QString());
        QVERIFY(refuse.thaw());
    }
    QVERIFY(o.result.isEmpty());
    QCOMPARE(o.errors.size(), 3);
    QCOMPARE(o.errors.first(), QString("Error writing to output file."));
    QCOMPARE(readFile(output), before);
    // The last copy taken is given back first.
    for (int i = 1; i <= 2; ++i) {
        const QString copy = copies[2 - i];
        const QString told = "Unable to restore the previous file:\r\n" + copy
                             + "\r\nIt is kept in the same folder as:\r\n." + QFileInfo(copy).fileName() + ".plix-";
        QVERIFY2(o.errors[i].startsWith(told), qPrintable(o.errors[i]));
        const QString keptAs = o.errors[i].mid(o.errors[i].lastIndexOf('\n') + 1);
        QCOMPARE(readFile(QDir(in).filePath(keptAs)), before);
        QVERIFY(readFile(copy) != before);
    }
}

void TestOutputFiles::stopWhileAnotherProgramHoldsTheOutput()
{
    // The output has a second name, so the run writes into the file itself,
    // and another program (flock(1)) holds it: the run says that it waits,
    // and a stop ends the wait at once, while that program still holds the
    // file, which stays as it was.
    QFETCH(int, type);
    constexpr int GuardMs = 60000;
    const QByteArray earlier("the earlier output");
    const QString output = path("out/track");
    const QString second = path("out/second");
    QVERIFY(writeFile(output, earlier) && hardLink(output, second));
    const QString input = recording(path("in.DAT"));
    FlockHolder holder(output);
    QVERIFY2(holder.holds(), "flock(1) did not take the file");

    ConverterProbe c(type, {}, {}, output, {input}, IntervalSec, 0, 0,
                     type == FileTypeLogBook ? templateCopy() : QString(), 1);
    QMutex seenMutex;
    QStringList messages;
    std::vector<bool> told;
    connect(&c, &Converter::ShowMessage, &c, [&](const QString &text) {
        const QMutexLocker lock(&seenMutex);
        messages << text;
    }, Qt::DirectConnection);
    connect(&c, &Converter::WaitingForOutput, &c, [&](bool waiting) {
        const QMutexLocker lock(&seenMutex);
        told.push_back(waiting);
    }, Qt::DirectConnection);
    const auto toldNow = [&] {
        const QMutexLocker lock(&seenMutex);
        return told;
    };
    c.start();
    const bool waiting = QTest::qWaitFor([&] { return !toldNow().empty() && !waitersOn(output).isEmpty(); }, GuardMs);
    const bool stopTaken = c.requestStop();
    const bool ended = c.wait(GuardMs);
    const bool stillHeld = holder.running();
    const bool nobodyWaits = waitersOn(output).isEmpty();
    // Whatever happened, no run is left waiting.
    holder.letGo();
    c.wait();
    QVERIFY2(waiting, "the run did not wait for the program that holds the output");
    QVERIFY(stopTaken);
    QVERIFY2(ended && stillHeld, "the stop waited for the program that holds the output");
    QVERIFY2(nobodyWaits, "a process of the run still waits for the output");
    QCOMPARE(toldNow(), (std::vector<bool>{true, false}));
    QCOMPARE(messages, QStringList());
    QCOMPARE(c.resultText, QString());
    QCOMPARE(readFile(output), earlier);
    QCOMPARE(readFile(second), earlier);
    QCOMPARE(folderEntries(path("out")), (QStringList{"second", "track"}));
}

QTEST_GUILESS_MAIN(TestOutputFiles)
#include "tst_outputfiles.moc"

// Where a plain open of an output path writes, found as bytes: links
// followed as the system follows them and no further, and names that are
// not valid text written exactly, never a lookalike.
#include "foldertree.h"
#include "forkedchild.h"
#include "outputtarget.h"
#include "replacingfile.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdarg>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Another program at work in the output's folder, exactly between the
// lookup's look at an entry and its open of it: the next openat of the name
// `changedName` first runs `change`, once.
const char *changedName = nullptr;
std::function<void(int dirfd)> change;
} // namespace

// Every openat of this program comes here first (the lookup's own among
// them), then goes to the system as it was asked.
extern "C" int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (changedName && qstrcmp(path, changedName) == 0) {
        changedName = nullptr;
        change(dirfd);
    }
    return int(::syscall(SYS_openat, dirfd, path, flags, mode));
}

namespace {
// How long a lookup may take before it counts as endless.
constexpr unsigned LookupSeconds = 20;

// Runs `body` in a child that an alarm ends when it does not finish: a
// lookup that loops fails the test instead of hanging it.
int bounded(const std::function<int()> &body)
{
    return inForkedChild([&body] {
        ::alarm(LookupSeconds);
        return body();
    });
}

bool makeLink(const QByteArray &target, const QByteArray &at)
{
    return ::symlink(target.constData(), at.constData()) == 0;
}

// Read by the path's bytes: text would name the lookalike.
QByteArray readBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = fd >= 0 ? ::read(fd, bytes.data(), size_t(bytes.size())) : -1;
    if (fd >= 0)
        ::close(fd);
    return n >= 0 ? bytes.left(int(n)) : QByteArray();
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// Entries of a folder given by its bytes, "." and ".." not counted.
int entryCount(const QByteArray &folder)
{
    DIR *d = ::opendir(folder.constData());
    if (!d)
        return -1;
    int n = 0;
    while (const dirent *e = ::readdir(d))
        n += qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0;
    ::closedir(d);
    return n;
}

// Writes `bytes` through a replacing file on `target` and commits.
bool commitTo(std::shared_ptr<const OutputTarget> target, const QByteArray &bytes)
{
    ReplacingFile file(std::move(target), ReplacingFile::AtPath::FileOrLinkedFile);
    return file.open(QIODevice::WriteOnly) && file.device().write(bytes) == bytes.size() && file.commit();
}
} // namespace

class TestOutputTarget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void linkChains_data();
    void linkChains();
    void namesThatAreNotText_data();
    void namesThatAreNotText();
    void relativeInAFolderThatIsNotText();
    void textThatNamesNoFile();
    void entryChangedUnderTheOpen_data();
    void entryChangedUnderTheOpen();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QByteArray root;  // the test folder, as bytes
};

void TestOutputTarget::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    root = QFile::encodeName(dir->path()) + '/';
}

void TestOutputTarget::linkChains_data()
{
    // As many links as the system follows in one lookup (40), one more, and
    // links that lead back to themselves.
    QTest::addColumn<int>("chain");   // links in a row to a file; 0 for a loop
    QTest::addColumn<int>("loop");    // links in the loop
    QTest::newRow("a link to itself") << 0 << 1;
    QTest::newRow("two links to each other") << 0 << 2;
    QTest::newRow("a loop of seven") << 0 << 7;
    QTest::newRow("40 links to a file") << 40 << 0;
    QTest::newRow("41 links to a file") << 41 << 0;
}

void TestOutputTarget::linkChains()
{
    QFETCH(int, chain);
    QFETCH(int, loop);
    const QByteArray file = root + "file";
    QVERIFY(writeBytes(file, "before"));
    const int links = chain > 0 ? chain : loop;
    for (int i = 0; i < links; ++i) {
        const QByteArray next = i + 1 < links ? "l" + QByteArray::number(i + 1) : QByteArray(chain > 0 ? "file" : "l0");
        QVERIFY(makeLink(next, root + "l" + QByteArray::number(i)));
    }
    const QByteArray path = root + "l0";
    // The system's own answer: a plain open for writing.
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    const bool systemOpens = fd >= 0;
    if (fd >= 0)
        ::close(fd);
    else
        QCOMPARE(errno, ELOOP);
    const int found = bounded([&path] {
        const OutputTarget t = findOutputTarget(path, Links::Follow);
        return t.usable() ? 0 : 1;
    });
    QVERIFY2(found >= 0, "the lookup did not end");
    QCOMPARE(found == 0, systemOpens);
    if (systemOpens) {
        QVERIFY(commitTo(std::make_shared<const OutputTarget>(findOutputTarget(path, Links::Follow)), "after"));
        QCOMPARE(readBytes(file), QByteArray("after"));
    }
}

void TestOutputTarget::namesThatAreNotText_data()
{
    // Each: what to build (a folder, a file, a link), the path written, the
    // file that must receive the bytes, and its lookalike, whose name is the
    // bytes that text would give, which must stay as it is.
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("link");    // "name>target", or empty
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("lookalike");
    QTest::newRow("a link to a name that is not UTF-8")
        << QByteArray("d") << QByteArray("d/out.log>\xff.log") << QByteArray("d/out.log") << QByteArray("d/\xff.log")
        << QByteArray("d/\xef\xbf\xbd.log");
    QTest::newRow("a folder named in Latin-1")
        << QByteArray("T\xf6rn") << QByteArray() << QByteArray("T\xf6rn/out.log") << QByteArray("T\xf6rn/out.log")
        << QByteArray("T\xef\xbf\xbdrn/out.log");
    QTest::newRow("a link into a folder named in Latin-1")
        << QByteArray("T\xf6rn") << QByteArray("out.log>T\xf6rn/x\xe9.log") << QByteArray("out.log")
        << QByteArray("T\xf6rn/x\xe9.log") << QByteArray("T\xef\xbf\xbdrn/x\xef\xbf\xbd.log");
}

void TestOutputTarget::namesThatAreNotText()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, lookalike);
    QVERIFY(::mkdir((root + folder).constData(), 0755) == 0);
    QVERIFY(::mkdir((root + folderPart(lookalike)).constData(), 0755) == 0 || errno == EEXIST);
    QVERIFY(writeBytes(root + lookalike, "lookalike"));
    QVERIFY(writeBytes(root + written, "before"));
    if (!link.isEmpty()) {
        const QList<QByteArray> parts = link.split('>');
        QVERIFY(makeLink(parts[1], root + parts[0]));
    }
    const int entriesBefore = entryCount(root + folderPart(written));
    auto target = std::make_shared<const OutputTarget>(findOutputTarget(root + path, Links::Follow));
    QCOMPARE(int(target->state), int(OutputTarget::State::ExistingFile));
    QCOMPARE(target->name, fileNamePart(written));
    QVERIFY(commitTo(target, "after"));
    QCOMPARE(readBytes(root + written), QByteArray("after"));
    QCOMPARE(readBytes(root + lookalike), QByteArray("lookalike"));
    // Nothing else appeared beside it.
    QCOMPARE(entryCount(root + folderPart(written)), entriesBefore);
}

void TestOutputTarget::relativeInAFolderThatIsNotText()
{
    // The working folder's own name is never read as text: a relative path
    // is written in it, not in its lookalike.
    const QByteArray latin = root + "T\xf6rn";
    const QByteArray lookalike = root + "T\xef\xbf\xbdrn";
    QVERIFY(::mkdir(latin.constData(), 0755) == 0 && ::mkdir(lookalike.constData(), 0755) == 0);
    char previous[4096];
    QVERIFY(::getcwd(previous, sizeof previous));
    QVERIFY(::chdir(latin.constData()) == 0);
    ReplacingFile file(QStringLiteral("out.log"));
    const bool committed = file.open(QIODevice::WriteOnly) && file.device().write("after") == 5 && file.commit();
    QVERIFY(::chdir(previous) == 0);
    QVERIFY(committed);
    QCOMPARE(readBytes(latin + "/out.log"), QByteArray("after"));
    QCOMPARE(entryCount(lookalike), 0);
}

void TestOutputTarget::textThatNamesNoFile()
{
    // A lone surrogate has no bytes: Qt's own encoding would make "?" of
    // it and name another file.
    QVERIFY(writeBytes(root + "x?.log", "other"));
    const QString path = QFile::decodeName(root) + QLatin1Char('x') + QChar(0xDCFF) + QLatin1String(".log");
    ReplacingFile file(path);
    QVERIFY(!file.open(QIODevice::WriteOnly));
    QVERIFY(!file.commit());
    QCOMPARE(readBytes(root + "x?.log"), QByteArray("other"));
    QCOMPARE(folderEntries(dir->path()), QStringList{"x?.log"});
}

void TestOutputTarget::entryChangedUnderTheOpen_data()
{
    // What another program does to the output's entry after the lookup
    // looked at it and before it opens it; a plain open at that moment
    // would open what stands there then.
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("written");  // the file a plain open writes, or empty
    QTest::newRow("a new file renamed over it") << QByteArray("rename") << int(OutputTarget::State::ExistingFile)
                                                << QByteArray("out.log");
    QTest::newRow("removed") << QByteArray("remove") << int(OutputTarget::State::NewFile) << QByteArray("out.log");
    QTest::newRow("a link put in its place")
        << QByteArray("link") << int(OutputTarget::State::ExistingFile) << QByteArray("elsewhere.log");
    QTest::newRow("a named pipe put in its place") << QByteArray("fifo") << int(OutputTarget::State::Refused)
                                                   << QByteArray();
}

void TestOutputTarget::entryChangedUnderTheOpen()
{
    QFETCH(QByteArray, change);
    QFETCH(int, state);
    QFETCH(QByteArray, written);
    QVERIFY(writeBytes(root + "out.log", "before"));
    QVERIFY(writeBytes(root + "new.log", "theirs"));
    QVERIFY(writeBytes(root + "elsewhere.log", "elsewhere"));
    ::change = [&change](int dirfd) {
        if (change == "rename")
            ::renameat(dirfd, "new.log", dirfd, "out.log");
        else if (change == "remove")
            ::unlinkat(dirfd, "out.log", 0);
        else if (change == "link")
            ::unlinkat(dirfd, "out.log", 0) == 0 && ::symlinkat("elsewhere.log", dirfd, "out.log") == 0;
        else
            ::unlinkat(dirfd, "out.log", 0) == 0 && ::mkfifoat(dirfd, "out.log", 0600) == 0;
    };
    changedName = "out.log";
    auto target = std::make_shared<const OutputTarget>(findOutputTarget(root + "out.log", Links::Follow));
    QVERIFY2(!changedName, "the lookup never opened the entry");
    QCOMPARE(int(target->state), state);
    if (written.isEmpty())
        return;
    QCOMPARE(target->name, written);
    QVERIFY(commitTo(target, "after"));
    QCOMPARE(readBytes(root + written), QByteArray("after"));
}

QTEST_GUILESS_MAIN(TestOutputTarget)
#include "tst_outputtarget.moc"

// Writes the seed archives for fuzz_unzip into the folder given: archives
// composed record by record, archives from this project's writer, and, when
// Info-ZIP zip is installed, archives it wrote (plain, stored, encrypted with
// the fuzzer's password, streamed, with a comment).
#include "seedwriter.h"
#include "zip.h"
#include "zipbuilder.h"
#include "tools.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Counter shared by all three seed groups. writeSeed raises it before naming each file, and main
// hands it to seedWriterMain, which prints the total.
int seedCount = 0;

void writeSeed(const QDir &out, const QString &name, const QByteArray &bytes)
{
    // Two-digit prefixes keep the numbering in write order: the first seed is "01-empty.zip".
    putSeedFile(out.filePath(QStringLiteral("%1-%2.zip").arg(++seedCount, 2, 10, QLatin1Char('0')).arg(name)), bytes);
}

// Repeats one sentence until there are at least `size` bytes, then cuts to exactly `size`. For
// example, text(10) gives "Position, ", and text(0) is empty because the loop never runs.
QByteArray text(int size)
{
    QByteArray b;
    while (b.size() < size)
        b += "Position, wind and depth logged every minute. ";
    return b.left(size);
}

// Archives made record by record with ZipBuilder. They cover empty archives with and without a
// comment, an ODT-like layout, data-descriptor entries, records with unusual header fields, names
// with dot segments, and a size that disagrees with the data.
void builtSeeds(const QDir &out)
{
    writeSeed(out, "empty", ZipBuilder::emptyArchive());
    writeSeed(out, "empty-comment", ZipBuilder::emptyArchive("a comment"));

    ZipBuilder plain;
    plain.add(ZipBuilder::directory("Pictures/"));
    plain.add(ZipBuilder::stored("mimetype", "application/vnd.oasis.opendocument.text"));
    plain.add(ZipBuilder::deflated("content.xml", "<office:document-content>" + text(900) + "</office>"));
    plain.add(ZipBuilder::deflated("Pictures/a.png", text(300), 1));
    writeSeed(out, "odt-like", plain.finish("log book"));

    ZipBuilder streamed;
    auto with = ZipBuilder::deflated("with-signature.txt", text(700));
    // One entry streams with a signed descriptor and the other with an unsigned one, so both
    // descriptor forms appear in one archive.
    streamed.add(with.streamed(ZipBuilder::DescriptorWithSignature));
    auto without = ZipBuilder::stored("without-signature.txt", text(100));
    streamed.add(without.streamed(ZipBuilder::DescriptorWithoutSignature));
    writeSeed(out, "descriptors", streamed.finish());

    ZipBuilder odd;
    auto extra = ZipBuilder::stored("extra.txt", "x");
    // Local and central extra fields get different lengths (12 and 8 bytes), so the two headers of
    // this entry disagree.
    extra.localExtra = QByteArray(12, 'e');
    extra.centralExtra = QByteArray(8, 'c');
    extra.comment = "entry comment";
    odd.add(extra);
    auto method = ZipBuilder::stored("method12.bin", "m");
    // The method field says 12 while the data was built as stored.
    method.method = 12;
    odd.add(method);
    auto version = ZipBuilder::stored("v45.bin", "v");
    version.versionNeeded = 45;
    odd.add(version);
    auto locked = ZipBuilder::stored("locked.bin", QByteArray(30, 'l'));
    // Sets bit 0 of the general-purpose flags, the ZIP encryption bit, on data that was stored as
    // plain bytes.
    locked.flags = 0x0001;
    odd.add(locked);
    writeSeed(out, "odd-records", odd.finish());

    ZipBuilder names;
    // Puts a leading "..", an inner "." segment and a name that only begins with ".." side by side
    // with a nested directory.
    names.add(ZipBuilder::stored("../up.txt", "u"));
    names.add(ZipBuilder::stored("a/./b.txt", "b"));
    names.add(ZipBuilder::stored("..foo/d.txt", "d"));
    names.add(ZipBuilder::directory("dir/sub/"));
    writeSeed(out, "names", names.finish());

    // 200000 zero bytes are deflated, but the declared uncompressed size is set to 1024, far below
    // what the data inflates to.
    auto bomb = ZipBuilder::deflated("bomb.bin", QByteArray(200000, '\0'), 9);
    bomb.uncompressedSize = 1024;
    ZipBuilder bombs;
    bombs.add(bomb);
    writeSeed(out, "bomb", bombs.finish());
}

// Builds a small tree in a temporary folder, including an empty folder, and archives it with the
// project's Zip writer twice: first without a password, then with "fuzz".
void writerSeeds(const QDir &out)
{
    QTemporaryDir work;
    const QDir src(work.path());
    src.mkpath(QStringLiteral("book/Pictures"));
    src.mkpath(QStringLiteral("book/Empty"));
    const auto put = [&](const QString &rel, const QByteArray &bytes) { putSeedFile(src.filePath(rel), bytes); };
    put(QStringLiteral("book/mimetype"), "application/vnd.oasis.opendocument.text");
    put(QStringLiteral("book/content.xml"), "<content>" + text(1500) + "</content>");
    put(QStringLiteral("book/Pictures/p.jpg"), text(400));
    // QString() is empty, so the first pass is named "writer" and the second "writer-encrypted".
    for (const QString &password : {QString(), QStringLiteral("fuzz")}) {
        QBuffer buf;
        Zip z;
        z.setPassword(password);
        // The archive goes to an in-memory QBuffer, and its bytes are taken only after
        // closeArchive.
        z.createArchive(&buf);
        z.addDirectory(src.filePath(QStringLiteral("book")), Zip::LevelByTypeFull);
        z.setArchiveComment(QStringLiteral("log book"));
        z.closeArchive();
        writeSeed(out, password.isEmpty() ? QStringLiteral("writer") : QStringLiteral("writer-encrypted"), buf.data());
    }
}

// Only runs when findTool locates zip. Otherwise it prints a note and returns, and the printed
// seed count is lower.
void infoZipSeeds(const QDir &out)
{
    const QString zip = findTool(QStringLiteral("zip"));
    if (zip.isEmpty()) {
        fprintf(stderr, "zip not installed: Info-ZIP seeds left out\n");
        return;
    }
    QTemporaryDir work;
    const QDir src(work.path());
    src.mkpath(QStringLiteral("tree/sub"));
    const auto put = [&](const QString &rel, const QByteArray &bytes) { putSeedFile(src.filePath(rel), bytes); };
    put(QStringLiteral("tree/a.txt"), text(2000));
    put(QStringLiteral("tree/small.txt"), "tiny");
    put(QStringLiteral("tree/sub/b.xml"), "<b>" + text(500) + "</b>");

    struct Run {
        const char *name;
        QStringList args;
        QByteArray input;
    };
    // Each run names "-" as the archive, so zip writes it to standard output and run.out holds the
    // seed. The stdin run takes its data from `input`, and the comment run feeds the two-line
    // comment through `input`.
    const QList<Run> runs = {
        {"infozip", {QStringLiteral("-r"), QStringLiteral("-"), QStringLiteral("tree")}, {}},
        {"infozip-stored", {QStringLiteral("-r0"), QStringLiteral("-"), QStringLiteral("tree")}, {}},
        {"infozip-encrypted",
         {QStringLiteral("-r"), QStringLiteral("-P"), QStringLiteral("fuzz"), QStringLiteral("-"), QStringLiteral("tree")},
         {}},
        {"infozip-stdin", {QStringLiteral("-fz-"), QStringLiteral("-"), QStringLiteral("-")}, text(3000)},
        {"infozip-comment", {QStringLiteral("-z"), QStringLiteral("-"), QStringLiteral("tree/small.txt")},
         "a comment\nof two lines\n"},
    };
    for (const Run &r : runs) {
        QStringList args = r.args;
        // -q is put before every run's own arguments.
        args.prepend(QStringLiteral("-q"));
        const ToolRun run = runTool(zip, args, work.path(), r.input);
        // Any failing run ends the program with code 1 and prints zip's error output.
        if (!run.ok()) {
            fprintf(stderr, "zip failed for %s: %s\n", r.name, run.err.constData());
            exit(1);
        }
        writeSeed(out, QString::fromLatin1(r.name), run.out);
    }

    // Written to a file rather than a pipe: no data descriptors.
    const QString file = src.filePath(QStringLiteral("seekable.zip"));
    // Unlike the runs above, a failure here only leaves this one seed out.
    if (runTool(zip, {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"), QStringLiteral("fuzz"), file,
                      QStringLiteral("tree")},
                work.path())
            .ok()) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        writeSeed(out, QStringLiteral("infozip-encrypted-seekable"), f.readAll());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The groups run in a fixed order (built, writer, Info-ZIP), so the number prefixes follow
    // that order.
    return seedWriterMain(argc, argv, seedCount, [](const QDir &out) {
        builtSeeds(out);
        writerSeeds(out);
        infoZipSeeds(out);
    });
}

// Any bytes as an archive: open, list, extract everything into a scratch
// folder, verify. Nothing may be written beside the target folder.
#include "fuzzsupport.h"
#include "unzip.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborts when the folder holds anything but `allowed`.
void onlyHolds(const QString &folder, const QString &allowed)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (names.isEmpty() || names == QStringList{allowed})
        return;
    fprintf(stderr, "archive wrote outside the target folder: %s holds %s\n", qPrintable(folder),
            qPrintable(names.join(' ')));
    abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buf(&bytes);
    // The target gets a parent of its own, so an entry that climbs one level lands in that parent
    // and one that climbs further lands in the scratch folder; the two checks below look at
    // exactly those folders.
    const QString parent = scratch()->path() + QStringLiteral("/p");
    const QString target = parent + QStringLiteral("/target");

    UnZip u;
    u.setPassword(QStringLiteral("fuzz"));
    const UnZip::ErrorCode ec = u.openArchive(&buf);
    // A partly corrupted archive is still listed, extracted and verified.
    if (ec == UnZip::Ok || ec == UnZip::PartlyCorrupted) {
        (void)u.entryList();
        (void)u.archiveComment();
        u.extractAll(target);
        u.verifyArchive();
        const QStringList names = u.fileList();
        if (!names.isEmpty()) {
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            // The first entry is extracted a second time into memory.
            u.extractFile(names.first(), &sink);
        }
    }

    // An empty folder also passes, as when the archive never opened and nothing was created.
    onlyHolds(scratch()->path(), QStringLiteral("p"));
    onlyHolds(parent, QStringLiteral("target"));
    // Clearing the parent lets the next input's checks see only what that input wrote.
    QDir(parent).removeRecursively();
    return 0;
}

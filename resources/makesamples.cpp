// Writes the sample recordings that travel with the program, in its "Test"
// folder, for a user who has no recordings yet: an hour's sail, and the next
// leg of the same sail cut short, as a recording is when the card is pulled
// out while the recorder writes. Run at build time.
// Usage: plix_makesamples FOLDER

#include "voyage.h"

#include <QDir>
#include <QString>

#include <cstdio>

namespace {
constexpr qint64 SailSeconds = 3600;
constexpr qint64 PauseSeconds = 15 * 60;
constexpr qint64 CutShortSeconds = 20 * 60;
// A few targets at a time, not the traffic of a busy harbour.
constexpr int AisTargets = 3;
// The card pulled out in the middle of a record.
constexpr int CutBytes = 7;

bool write(const QDir &folder, const char *name, const Voyage &voyage)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (writeVoyage(path, voyage))
        return true;
    std::fprintf(stderr, "plix_makesamples: cannot write %s\n", qPrintable(path));
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "plix_makesamples: cannot create %s\n", argv[1]);
        return 1;
    }

    // Every decoded quantity, at the rates of a boat's own network.
    Voyage sail;
    sail.density = VoyageDensity::Sparse;
    sail.seconds = SailSeconds;
    sail.aisTargets = AisTargets;

    Voyage cutShort = sail;
    cutShort.start = sail.start.addSecs(SailSeconds + PauseSeconds);
    cutShort.sailedSeconds = SailSeconds + PauseSeconds;
    cutShort.seconds = CutShortSeconds;
    cutShort.endRecord = false;
    cutShort.cutBytes = CutBytes;

    return write(folder, "Sail.DAT", sail) && write(folder, "CutShort.DAT", cutShort) ? 0 : 1;
}

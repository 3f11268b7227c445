#pragma once
// What one run writes and commits together: its output, found and opened at
// the start of the run, and the repaired copies it finished, each written
// whole under a name of its own. At the commit everything reaches the disk
// first, then everything takes its name, or nothing does: a commit that
// fails, and a run that ends any other way, leaves every earlier file as it
// was, with two exceptions that notPutBack() tells. Where a file system can
// neither swap two names nor give a file a second one (a memory card's FAT
// or exFAT), a name there is taken only by a rename over the earlier file,
// which nothing puts back: such names are taken after every name that can
// be given back, the copies' before the output's, and the output written in
// place comes last of all. A commit that fails after them has replaced
// those copies for good (by whole repaired copies); it never gives the
// output's name away. And an earlier file that cannot be put back when the
// commit fails (the file system refuses the swap back, or another program
// took the name meanwhile) is kept beside its name under a plain name of
// its own, or where even that is refused under its hidden name, which no
// later run then takes for a dead run's. Two runs never take names in one
// folder at once (namesteplock.h).

#include "fileid.h"
#include "repairedcopies.h"
#include "replacingfile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class RunOutputs
{
public:
    enum class Outcome {
        Committed,
        Stopped,      // the run stopped before the commit began: nothing replaced
        // Each failure below replaced nothing but what notPutBack() tells.
        WriteFailed,  // the output did not reach the disk whole (in place: perhaps half written into it)
        NameFailed,   // written whole, but it could not take the output's name
        CopyFailed,   // a repaired copy could not be committed (failedCopies())
    };

    // Finds the output at `path` (text, as the user gave it) where a plain
    // open of it would write, refusing what such an open would refuse and a
    // file that is one of `sources`, the run's own files (its inputs, a
    // template): the file itself counts, not its name, so a hard link of an
    // input, or on a memory card the same name in another letter case, is
    // that input. False when refused.
    bool findOutput(const QString &path, const QStringList &sources);
    // The first repaired copy of `inputs` that the run must not write, as
    // findCopyClash() tells it beside the output found.
    std::optional<CopyClash> copyClash(const QStringList &inputs) const;
    // Creates the new output in the found output's folder and opens it in
    // `mode` for `use` (ReplacingFile::open). False when it cannot be.
    bool takeOutput(QIODevice::OpenMode mode, ReplacingFile::Use use);
    // The output taken, until a writer that commits it itself takes it over.
    std::unique_ptr<ReplacingFile> &output() { return m_output; }

    // A new repaired copy at `place`, open for writing: a name of the
    // program's choice, which a link or anything but a file there refuses.
    // Null when it cannot be made.
    std::unique_ptr<ReplacingFile> openCopy(const CopyPlace &place);
    // A copy written whole, waiting for the commit; `path` names it in
    // messages. Beyond the copies kept open, it is put aside without a
    // descriptor. False when that failed.
    bool addCopy(std::unique_ptr<ReplacingFile> copy, const QString &path);

    // Commits `output` (the taken output, or the one a writer took over)
    // with every waiting copy, once `pointOfNoReturn` says the run goes on.
    Outcome commit(ReplacingFile &output, const std::function<bool()> &pointOfNoReturn);
    // The committed output's size.
    const qint64 &committedBytes() const { return m_committedBytes; }
    // The copy that kept the commit from going through, by path.
    const QStringList &failedCopies() const { return m_failedCopies; }
    // An earlier file that a failed commit replaced and did not put back:
    // kept in the same folder under the name `keptAs` (as text to show), or
    // gone (empty), replaced for good by a whole repaired copy.
    struct NotPutBack {
        QString path;  // the output's or the copy's, as the run names it
        QString keptAs;
    };
    const std::vector<NotPutBack> &notPutBack() const { return m_notPutBack; }

    // Drops all that was not committed (the earlier files stay as they were)
    // and forgets the last commit.
    void clear();

    // Finished copies kept open while they wait for the commit, each a
    // descriptor.
    static constexpr size_t OpenCopies = 64;

private:
    struct Copy {
        std::unique_ptr<ReplacingFile> file;
        QString path;
    };
    // The copies of one folder's inputs, and the output beside them, hold
    // the folder open once.
    std::shared_ptr<const Folder> sharedFolder(std::shared_ptr<const Folder> folder);

    std::shared_ptr<const OutputTarget> found;  // by findOutput()
    QString outputPath;                         // as findOutput() was given it
    std::unique_ptr<ReplacingFile> m_output;
    std::vector<Copy> copies;
    std::vector<std::pair<FileId, std::shared_ptr<const Folder>>> folders;
    qint64 m_committedBytes = 0;
    QStringList m_failedCopies;
    std::vector<NotPutBack> m_notPutBack;
};

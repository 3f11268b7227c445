#pragma once
// A file that appears at its path only when it is complete. It is written
// without a name (or, where the file system cannot do that, under a hidden
// temporary name) in the folder of the file it replaces, and given that
// file's name by commit(); until then, after a failure, a stop or a kill,
// whatever stood at the path stays as it was and nothing is left beside it.
// A rename replaces the name, so a link that appears at the path meanwhile
// is replaced, never written through.

#include "leftovers.h"
#include "outputtarget.h"

#include <QFile>
#include <QString>

// A file that has the disk write back what was written to it every few MB,
// so that the flush before the commit waits only for the tail rather than
// for the whole output after the conversion.
class WriteBackFile : public QFile
{
public:
    static constexpr qint64 StepBytes = qint64(8) << 20;
    // How far behind the newest write the disk is waited for: the output
    // runs ahead of the disk by no more, and the disk never runs dry.
    static constexpr qint64 LagBytes = qint64(64) << 20;

    // From the start of the file; off for a file that is most likely read
    // back and dropped, which the disk need never see.
    void restartWriteBack(bool on)
    {
        writeBack = on;
        sinceStep = started = waited = 0;
    }

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool writeBack = true;
    qint64 sinceStep = 0;  // written since the last step
    qint64 started = 0;    // offsets, as writeBackBehind keeps them
    qint64 waited = 0;
};

class ReplacingFile
{
public:
    // What may stand at the path when the file is opened.
    enum class AtPath {
        // A regular file the user may write, which is replaced; a link is
        // followed as the system follows it and its target replaced, as the
        // path was the user's choice. Anything else is refused.
        FileOrLink,
        // A regular file the user may write, which is replaced. A link, or
        // anything else that is not a regular file, is refused: the name was
        // the program's choice.
        FileOnly,
        // Nothing: the file is new, and commit() fails rather than replace
        // what appeared at the path meanwhile.
        Nothing,
    };

    explicit ReplacingFile(const QString &path, AtPath allowed = AtPath::FileOrLink);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the new file in the folder of the file it replaces and opens it
    // in `mode` (WriteOnly or ReadWrite, optionally Unbuffered). A replaced
    // file's owner (where the user may give it), group and permissions go to
    // the new one. False when the path is refused or its folder takes no new
    // file. What is written goes on to the disk while it is written, unless
    // the file is `scratch`: most likely read back and dropped.
    enum class Use { Output, Scratch };
    bool open(QIODevice::OpenMode mode, Use use = Use::Output);
    bool isOpen() const { return file.isOpen(); }
    // The new file: write into it between open() and commit().
    QFile &device() { return file; }

    // Flushes the file to the disk, closes it and gives it the path's name.
    // False when any of it failed; the path is then untouched.
    bool commit();
    // Whether a failed commit() wrote everything and only the rename failed.
    bool renameFailed() const { return failure == Failure::Rename; }
    // Closes and removes the new file; the path stays untouched. False when
    // there was none (never opened, or committed).
    bool discard();

    // Files without a name can be switched off for the process: the hidden
    // named file is what file systems without them get, and this way it can
    // be tried on any.
    static void setUnnamedFiles(bool allowed);

private:
    enum class Failure { None, Write, Rename };
    // Gives the open unnamed file the target's name.
    bool nameUnnamed();

    QString path;
    AtPath allowed;
    OutputTarget target;  // where the file goes, links resolved
    QString temporary;    // the hidden name, while the file has one; else it has none
    bool pending = false; // opened, and neither committed nor discarded
    WriteBackFile file;
    Leftover leftover;    // the hidden name, removed when a signal ends the program
    Failure failure = Failure::None;
};

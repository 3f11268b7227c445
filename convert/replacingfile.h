#pragma once
// A file that appears at its path only when it is complete. It is written
// under a temporary name in the same folder and renamed over the path by
// commit(); until then, after a failure and after a stop, whatever stood at
// the path stays as it was, and the temporary file goes when the object does.
// A rename replaces the name, so a link that appears at the path meanwhile
// is replaced, never written through.

#include <QFile>
#include <QString>

class ReplacingFile
{
public:
    // What may stand at the path when the file is opened.
    enum class AtPath {
        // A regular file, which is replaced; a link is followed and its target
        // replaced, as the path was the user's choice. Anything else is refused.
        FileOrLink,
        // A regular file, which is replaced. A link, or anything else that is
        // not a regular file, is refused: the name was the program's choice.
        FileOnly,
        // Nothing: the file is new, and commit() fails rather than replace
        // what appeared at the path meanwhile.
        Nothing,
    };

    explicit ReplacingFile(const QString &path, AtPath allowed = AtPath::FileOrLink);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the temporary file beside the path and opens it in `mode`
    // (WriteOnly or ReadWrite, optionally Unbuffered). False when the path
    // is refused or its folder takes no new file.
    bool open(QIODevice::OpenMode mode);
    bool isOpen() const { return file.isOpen(); }
    // The temporary file: write into it between open() and commit().
    QFile &device() { return file; }

    // Flushes the file to the disk, closes it and renames it over the path.
    // False when any of it failed; the path is then untouched.
    bool commit();
    // Whether a failed commit() wrote everything and only the rename failed.
    bool renameFailed() const { return failure == Failure::Rename; }
    // Closes and removes the temporary file; the path stays untouched. False
    // when there was none (never opened, or committed).
    bool discard();

private:
    enum class Failure { None, Write, Rename };
    // Where the file goes, links resolved as `allowed` says; empty when refused.
    QString finalPath() const;

    QString path;
    AtPath allowed;
    QString target;     // the path the file is renamed to
    QString temporary;  // empty while no temporary file exists
    QFile file;
    Failure failure = Failure::None;
};

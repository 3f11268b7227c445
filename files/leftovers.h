#pragma once
// What the program has under a name of its own and not finished yet: a
// file becoming an output, a repaired copy, the unpacked template of a log
// book. A program ended from outside (a logout, Ctrl+C, kill) would leave
// these behind, and on a memory card they fill the disk. So every such name
// is made and listed in one step, under one lock, and the signals that end
// a program remove what is listed first. What a run cannot remove (killed
// outright, the power gone) carries the run's mark (runmark.h), and a later
// run that writes into that folder removes it.

#include "folder.h"

#include <QByteArray>

#include <functional>
#include <memory>

// From now on every signal that would end the program, and that a program
// may catch, removes every listed name first and then ends the program as
// it would have. A signal ignored from the start (nohup) stays ignored.
// SIGXFSZ is ignored: a write beyond the file size limit then fails and is
// reported like a full disk, instead of ending the program without a word.
// Called once, at start-up.
void removeLeftoversOnSignals();

// Removes from `folder` what dead runs of this program left there: names
// with a dead run's mark, the user's own. Once for a folder held open: the
// copies and outputs of one run that go there look once.
void removeDeadRunsLeftovers(const Folder &folder);

// Runs `step` whole: a signal that would end the program meanwhile waits
// until it is done (SIGKILL and a power cut cannot be made to wait). For a
// step that must not stop half way, such as writing into an existing file.
bool withoutInterruption(const std::function<bool()> &step);

// One name the program made in a folder, listed while it lives: removed
// when a signal ends the program. Only what the program has itself just
// made can be listed; the name is always a marked one of its own making.
class Leftover
{
public:
    Leftover() = default;
    ~Leftover() { unlist(); }
    Leftover(const Leftover &) = delete;
    Leftover &operator=(const Leftover &) = delete;

    // Each makes a new marked name from `base` in `folder` and lists it;
    // false (or -1) with nothing made. Only one name at a time.
    // A new empty file, opened for reading and writing, with `permissions`
    // less the umask: its descriptor.
    int createFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int permissions = 0666);
    // A name for the open file `fd` that has none (unnamedfile.h).
    bool nameFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int fd);
    // A new folder that only the user may enter.
    bool createFolder(std::shared_ptr<const Folder> folder, const QByteArray &base);

    enum class Replacing { Yes, No };
    // Renames the listed file to `name` in its folder, which it replaces or
    // not; it is then finished, and no longer listed.
    bool moveTo(const QByteArray &name, Replacing replacing);
    // Removes the listed name, with all it holds when it is a folder.
    bool remove();
    // Finished otherwise: no longer listed, nothing removed.
    void unlist();

    bool listed() const { return slot >= 0; }
    const QByteArray &name() const { return m_name; }
    const std::shared_ptr<const Folder> &folder() const { return m_folder; }

private:
    enum class Kind { File, Folder };
    void list(std::shared_ptr<const Folder> folder, const QByteArray &name, Kind kind);
    // Makes a new marked name with `make` (which returns -1 with errno set,
    // EEXIST when the name was taken) and lists it, in one step under the
    // list's lock. What `make` returned, or -1.
    int makeListed(std::shared_ptr<const Folder> folder, const QByteArray &base, Kind kind,
                   const std::function<int(const QByteArray &name)> &make);

    int slot = -1;
    std::shared_ptr<const Folder> m_folder;
    QByteArray m_name;
};

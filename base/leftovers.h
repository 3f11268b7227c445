#pragma once
// What the program has written under a name of its own and not finished yet:
// a file becoming an output, the unpacked template of a log book. A program
// ended from outside (a logout, Ctrl+C, kill) would leave these behind, and
// on a memory card they fill the disk; so while they exist they are listed
// here, and the signals that end a program remove them first.

#include <QString>

// From now on SIGTERM, SIGINT and SIGHUP remove every listed path and then
// end the program as the signal would have. SIGXFSZ is ignored: a write
// beyond the file size limit then fails, and is reported like a full disk,
// instead of ending the program without a word. Called once, at start-up.
void removeLeftoversOnSignals();

// Lists a path for that removal while it lives. A folder goes with all it
// holds.
class Leftover
{
public:
    enum class Kind { File, Folder };
    Leftover() = default;
    explicit Leftover(const QString &path, Kind kind = Kind::File) { set(path, kind); }
    ~Leftover() { clear(); }
    Leftover(const Leftover &) = delete;
    Leftover &operator=(const Leftover &) = delete;

    // Lists `path` in place of what was listed before.
    void set(const QString &path, Kind kind = Kind::File);
    // The path is finished (or gone): no longer removed.
    void clear();

private:
    int slot = -1;
};

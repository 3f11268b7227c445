#pragma once
// The file that a plain open of an output path would write. A link's
// relative target counts from the folder the link really lies in, which is
// not the folder its path names when a folder on the way is itself a link:
// "charts/track" -> "deep/../in.DAT" with "deep" a link elsewhere is not
// "charts/in.DAT". Reading the targets as text (as QFileInfo does) would
// replace another file than the one the user named.

#include <QString>

struct OutputTarget {
    enum class State {
        NewFile,       // nothing there yet; a new file would be made
        ExistingFile,  // a regular file the program may write
        NotWritable,   // a regular file that a plain open for writing would refuse
        NotFollowed,   // a link that the system would not follow for this user
        Refused,       // not a file, a loop of links, a folder that is not there
    };
    State state = State::Refused;
    QString path;    // the file itself: its real folder, then its name
    QString folder;  // that real folder

    bool usable() const { return state == State::NewFile || state == State::ExistingFile; }
    // Refused for want of the user's rights, as a plain open would be.
    bool forbidden() const { return state == State::NotWritable || state == State::NotFollowed; }
};

// Follows links at `path` as the system would (`followLinks`); without it a
// link at the path is refused like any other thing that is not a file.
// A link in a folder that everyone may write and that has the sticky bit
// (/tmp) is followed only when it belongs to the user or to the folder's
// owner, as the system's protection of such links has it.
OutputTarget findOutputTarget(const QString &path, bool followLinks);

// Whether the file name of `path` fits its folder's file system.
bool nameFitsFolder(const QString &path);

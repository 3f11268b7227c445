#pragma once
// The file that a plain open of an output path would write. A link's
// relative target counts from the folder the link really lies in, which is
// not the folder its path names when a folder on the way is itself a link:
// "charts/track" -> "deep/../in.DAT" with "deep" a link elsewhere is not
// "charts/in.DAT". The target is its real folder, held open, and the name
// in it as bytes: what is found once is what is written and replaced, even
// when a link or a rename meanwhile would lead a path elsewhere.

#include "fileid.h"
#include "folder.h"
#include "uniquefd.h"

#include <QByteArray>

#include <memory>

// Whether a link at the name is followed.
enum class Links {
    Follow,  // as the system would, for the user's own choice of a path
    Refuse,  // a link there is refused like anything else that is not a file
};

struct OutputTarget {
    enum class State {
        NewFile,       // nothing there yet; a new file would be made
        ExistingFile,  // a regular file the program may write
        NotWritable,   // a regular file that a plain open for writing would refuse
        NotFollowed,   // a link that the system would not follow for this user
        Refused,       // not a file, a loop of links, a folder that is not there
    };
    State state = State::Refused;
    std::shared_ptr<const Folder> folder;  // the real folder
    QByteArray name;                       // the file's name in it
    FileStatus existing;                   // the file there (ExistingFile, NotWritable)
    // The existing file, opened for writing as a plain open would: the
    // file whose attributes a new file takes, or which is written in place.
    // None where the platform cannot hold it open while it is replaced.
    std::shared_ptr<const UniqueFd> existingFd;

    bool usable() const { return state == State::NewFile || state == State::ExistingFile; }
};

// The target of the path `path` (bytes).
OutputTarget findOutputTarget(const QByteArray &path, Links links);
// The target of the entry `name` of `folder`.
OutputTarget findOutputTarget(std::shared_ptr<const Folder> folder, const QByteArray &name, Links links);

// Whether the existing file of `target` is the file at `path` (text, as
// the user gave it): the same file under any of its names, or the same name
// in another letter case where its folder folds case.
bool isFileAt(const OutputTarget &target, const QString &path);

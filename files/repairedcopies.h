#pragma once
// Where the repaired copies of damaged inputs go: beside each input, in the
// folder it really lies in, named after it without its last extension and
// with ".R.DAT". The name is the program's choice, so two inputs whose
// copies would take one name, or a copy that would take the output's or an
// input's place (the same file, or on a memory card the same name in
// another letter case), refuse the run before anything is written.

#include "outputtarget.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct CopyPlace {
    std::shared_ptr<const Folder> folder;  // the input's real folder; null when it cannot be opened
    QByteArray name;                       // the copy's name in it
    QString path;                          // for messages
};

// Where the repaired copy of `input` goes.
CopyPlace repairedCopyPlace(const QString &input);

// Whether the copy can be made at `place`: its folder takes a new file from
// this user, and a file already there is one the user may write and rename
// over (a plain open would write into another user's file in a shared
// folder with the sticky bit, where the system does not protect such
// files; the copy, a new file that takes the name, may not replace it).
bool copyPlaceWritable(const CopyPlace &place);

struct CopyClash {
    enum class Why {
        NameTooLong,  // longer than the folder's file system takes
        Shared,       // the copy of more than one input
        IsOutput,     // the output file
        IsInput,      // an input file
    };
    Why why = Why::Shared;
    QString copy;        // the copy's path
    QStringList inputs;  // the inputs it would be the copy of
};

// The first repaired copy, in list order, that the run must not write, if
// any: every input's copy counts, damaged or not, since damage shows only
// while a file is read. An input listed twice, or two names of one file,
// make no clash.
std::optional<CopyClash> findCopyClash(const QStringList &files, const OutputTarget &output);

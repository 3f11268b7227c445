#pragma once
// Names that a file system takes for one entry. Where a folder folds letter
// case (the FAT and exFAT of the recorder's memory cards, a case-insensitive
// folder of ext4), "trip.DAT" and "TRIP.dat" are one file; through FUSE
// (exfat-fuse, fusefat) the two names even give two inode numbers, so that
// identities alone cannot tell. The folder itself is asked.

#include "folder.h"

#include <QByteArray>

// The key under which names compare as a folder that folds case compares
// them: letter case, and the composed or decomposed form of a letter, left
// out. It folds at least what such file systems fold (more, at worst, which
// only refuses more); a name that is not valid UTF-8 folds its ASCII
// letters.
QByteArray caseFoldKey(const QByteArray &name);

// The same name with every letter in the other case; the name itself when
// it has no letter with another case.
QByteArray otherCaseName(const QByteArray &name);

// Whether `folder` takes names that differ only in letter case for one
// entry, asked with `existingName`, the name of an entry in it. Where the
// folder cannot tell (the name has no letter with another case, it cannot
// be listed), it counts as folding: such names are then taken for one file,
// the side that replaces nothing it should not.
bool foldsCase(const Folder &folder, const QByteArray &existingName);

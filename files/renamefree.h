#pragma once
// A rename that never replaces what stands at the new name.

// Renames `from` to `to` in the folder `dirfd` only while nothing stands at
// `to`. Where the file system knows no such rename, a hard link; where it
// knows no links either (FAT on a memory card), a rename after a last look.
bool renameWithoutReplacing(int dirfd, const char *from, const char *to);

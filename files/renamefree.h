#pragma once
// A rename that never replaces what stands at the new name, and one that
// swaps two names.

// Renames `from` to `to` in the folder `dirfd` only while nothing stands at
// `to`. Where the file system knows no such rename, a hard link; where it
// knows no links either (FAT on a memory card), a rename after a last look.
// False with errno set, EEXIST where something stands at `to`.
bool renameWithoutReplacing(int dirfd, const char *from, const char *to);

// Swaps the entries `a` and `b` of the folder `dirfd` in one step, both of
// which must stand: each name then names what the other named. False, with
// errno set and nothing changed, where it cannot be done (EINVAL or ENOSYS
// where the file system or the system knows no such rename).
bool exchangeNames(int dirfd, const char *a, const char *b);

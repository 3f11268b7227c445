#pragma once
// Removing a name the program made, with all it holds when it is a folder.

// Removes `name` in the folder `dirfd`, and when it is a folder all it
// holds, on that folder's mount only: what is mounted inside it is never
// looked into. A link is removed itself, never followed. True when it is gone.
bool removeTree(int dirfd, const char *name);

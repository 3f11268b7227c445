#pragma once
// The names a folder lists (Linux).

#include <QByteArray>

#include <optional>
#include <vector>

// The names in the folder open at `fd`, "." and ".." left out; none when it
// cannot be listed. The descriptor stays the caller's, and its position too.
std::optional<std::vector<QByteArray>> folderNames(int fd);

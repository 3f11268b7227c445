#pragma once
// The rights of what the program makes where others could look before it
// is finished: the user's alone; and the rights a plain open asks for a new
// file, which the umask or the folder's default ACL narrow.

constexpr int OwnerOnlyFile = 0600;
constexpr int OwnerOnlyFolder = 0700;
constexpr int PlainOpenRights = 0666;

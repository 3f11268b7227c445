#pragma once
// The rights of what the program makes where others could look before it
// is finished: the user's alone.

constexpr int OwnerOnlyFile = 0600;
constexpr int OwnerOnlyFolder = 0700;

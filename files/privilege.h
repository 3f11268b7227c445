#pragma once
// What the system lets this process do beyond a plain user (Linux).

// Whether `capability` (linux/capability.h) is in the process's effective set.
bool hasCapability(int capability);

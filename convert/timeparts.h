#pragma once
// Calendar breakdown of seconds since 1970 that is safe while another thread
// breaks times down too.

#include <QtGlobal>

#include <ctime>

// False when the C library cannot break the time down (a year out of range).
bool utcTimeParts(qint64 seconds, std::tm &parts);
bool localTimeParts(qint64 seconds, std::tm &parts);

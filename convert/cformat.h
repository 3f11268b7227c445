#pragma once
// printf-style formatting that always writes "." as decimal point. The C
// library's printf follows the process's C locale, which QCoreApplication
// takes from the environment, so a German desktop would write "1,50" into a
// GPX file.
//
// Supported: %d %i %u %f %c %s %% with the flags '-', '0', '+' and ' ', a
// width, a precision (for %f and %s) and the length modifiers l and ll.
// Numbers are rounded as printf rounds them in the "C" locale.

#include <QByteArray>
#include <QtGlobal>

#include <cstdarg>
#include <ctime>

void appendFormat(QByteArray &out, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
void appendFormatV(QByteArray &out, const char *format, va_list args);
QByteArray formatText(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

// The number in fixed-point notation with that many decimals ("%.*f").
void appendFixed(QByteArray &out, double value, int decimals);
// The same into a buffer of FixedTextSize bytes; returns the length.
constexpr int FixedTextSize = 512;
int fixedText(char *buffer, double value, int decimals);

// A broken-down time as "%04i-%02i-%02i", `between`, "%02i:%02i:%02i" and,
// for `ms` from 0, ".%03i", without going through a format: written for
// every point of a track and every raw message.
void appendDateTime(QByteArray &out, const std::tm &t, char between, int ms = -1);
// The same into `to`, which has room for DateTimeTextSize bytes; returns the end.
constexpr int DateTimeTextSize = 7 * 12 + 8;  // seven fields of an int with their signs, the separators
char *putDateTime(char *to, const std::tm &t, char between, int ms = -1);
// Only the ".%03i" of milliseconds from 0 to 999, for a caller that keeps
// the rest of the text: written for every raw message.
inline char *putMilliseconds(char *to, int ms)
{
    to[0] = '.';
    to[1] = char('0' + ms / 100);
    to[2] = char('0' + ms / 10 % 10);
    to[3] = char('0' + ms % 10);
    return to + 4;
}

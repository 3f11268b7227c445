#pragma once
// What the raw text formats compose their lines of, written straight into
// the output buffer: no text object, date object or allocation per message.

#include "cformat.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace rawtext {

struct HexDigits {
    std::array<std::array<char, 2>, 256> upper;
    std::array<std::array<char, 2>, 256> lower;
};

constexpr HexDigits makeHexDigits()
{
    HexDigits h{};
    const char *u = "0123456789ABCDEF";
    const char *l = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
        h.upper[size_t(i)] = {u[i >> 4], u[i & 15]};
        h.lower[size_t(i)] = {l[i >> 4], l[i & 15]};
    }
    return h;
}
inline constexpr HexDigits Hex = makeHexDigits();

// The byte as two hexadecimal digits ("%02X", "%02x").
inline char *putHexUpper(char *p, unsigned char byte)
{
    p[0] = Hex.upper[byte][0];
    p[1] = Hex.upper[byte][1];
    return p + 2;
}

inline char *putHexLower(char *p, unsigned char byte)
{
    p[0] = Hex.lower[byte][0];
    p[1] = Hex.lower[byte][1];
    return p + 2;
}

inline char *putText(char *p, const char *text)
{
    const size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

inline char *putUnsigned(char *p, uint32_t value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

} // namespace rawtext

// A message time as "yyyy-MM-dd?HH:mm:ss.zzz" in UTC with the given
// date-time separator, through the formatter's date-time path; the text up
// to the seconds is kept while the second stays the same.
class TimeText
{
public:
    explicit TimeText(char separator) : separator(separator) {}

    // Room for MaxSize bytes at `p`; returns the end.
    char *put(char *p, int64_t utcMs)
    {
        const int64_t seconds = floorDiv(utcMs, 1000);
        if (seconds != cachedSecond || !cachedValid)
            rebuild(seconds);
        // A copy of a size the compiler knows is a few moves, not a call;
        // what it writes past the text is overwritten next.
        if (textSize <= ShortCopy)
            std::memcpy(p, text, size_t(ShortCopy));
        else
            std::memcpy(p, text, size_t(textSize));
        return putMilliseconds(p + textSize, int(utcMs - seconds * 1000));
    }

    static constexpr int MaxSize = DateTimeTextSize;

private:
    static constexpr int ShortCopy = 32;
    static_assert(ShortCopy <= MaxSize);

    static int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b) < 0 ? 1 : 0); }
    void rebuild(int64_t seconds);

    char separator;
    char text[DateTimeTextSize] = {};
    int textSize = 0;
    int64_t cachedSecond = 0;
    bool cachedValid = false;
};

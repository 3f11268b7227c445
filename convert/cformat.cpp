#include "cformat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Enough for the widest double in fixed notation with the largest precision.
constexpr int MaxPrecision = 100;
constexpr int NumberBufferSize = 512;

struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    int precision = -1;
    int longs = 0;
};

void pad(QByteArray &out, int count, char c)
{
    if (count > 0)
        out.append(count, c);
}

// Writes sign and digits with the field width; zeros go between the two.
void appendNumber(QByteArray &out, const Spec &spec, const char *digits, int length, bool numericPadding)
{
    const char *body = digits;
    int bodyLength = length;
    char sign = 0;
    if (bodyLength > 0 && body[0] == '-') {
        sign = '-';
        ++body;
        --bodyLength;
    } else if (spec.plus) {
        sign = '+';
    } else if (spec.space) {
        sign = ' ';
    }
    const int total = bodyLength + (sign ? 1 : 0);
    const int fill = spec.width - total;
    if (spec.left) {
        if (sign)
            out.append(sign);
        out.append(body, bodyLength);
        pad(out, fill, ' ');
    } else if (spec.zero && numericPadding) {
        if (sign)
            out.append(sign);
        pad(out, fill, '0');
        out.append(body, bodyLength);
    } else {
        pad(out, fill, ' ');
        if (sign)
            out.append(sign);
        out.append(body, bodyLength);
    }
}

void appendText(QByteArray &out, const Spec &spec, const char *text, int length)
{
    const int fill = spec.width - length;
    if (!spec.left)
        pad(out, fill, ' ');
    out.append(text, length);
    if (spec.left)
        pad(out, fill, ' ');
}

template <typename T>
void appendInteger(QByteArray &out, const Spec &spec, T value)
{
    char buffer[NumberBufferSize];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendNumber(out, spec, buffer, int(result.ptr - buffer), true);
}

int fixedText(char *buffer, double value, int decimals)
{
    const auto result = std::to_chars(buffer, buffer + NumberBufferSize, value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, MaxPrecision));
    if (result.ec != std::errc())
        return 0;
    return int(result.ptr - buffer);
}

} // namespace

void appendFixed(QByteArray &out, double value, int decimals)
{
    char buffer[NumberBufferSize];
    out.append(buffer, fixedText(buffer, value, decimals));
}

void appendFormatV(QByteArray &out, const char *format, va_list args)
{
    const char *p = format;
    while (*p) {
        if (*p != '%') {
            const char *next = std::strchr(p, '%');
            const int length = next ? int(next - p) : int(std::strlen(p));
            out.append(p, length);
            p += length;
            continue;
        }
        const char *start = p++;
        if (*p == '%') {
            out.append('%');
            ++p;
            continue;
        }
        Spec spec;
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p == '+')
                spec.plus = true;
            else if (*p == ' ')
                spec.space = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9')
            spec.width = std::min(spec.width * 10 + (*p++ - '0'), 4096);
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            while (*p >= '0' && *p <= '9')
                spec.precision = std::min(spec.precision * 10 + (*p++ - '0'), 4096);
        }
        while (*p == 'l') {
            ++spec.longs;
            ++p;
        }
        switch (*p) {
        case 'd':
        case 'i':
            if (spec.longs >= 2)
                appendInteger(out, spec, va_arg(args, long long));
            else if (spec.longs == 1)
                appendInteger(out, spec, va_arg(args, long));
            else
                appendInteger(out, spec, va_arg(args, int));
            break;
        case 'u':
            if (spec.longs >= 2)
                appendInteger(out, spec, va_arg(args, unsigned long long));
            else if (spec.longs == 1)
                appendInteger(out, spec, va_arg(args, unsigned long));
            else
                appendInteger(out, spec, va_arg(args, unsigned int));
            break;
        case 'f':
        case 'F': {
            char buffer[NumberBufferSize];
            const double value = va_arg(args, double);
            const int length = fixedText(buffer, value, spec.precision < 0 ? 6 : spec.precision);
            // printf pads "nan" and "inf" with blanks, never with zeros.
            appendNumber(out, spec, buffer, length, length > 0 && (buffer[length - 1] >= '0' && buffer[length - 1] <= '9'));
            break;
        }
        case 'c': {
            const char c = char(va_arg(args, int));
            appendText(out, spec, &c, 1);
            break;
        }
        case 's': {
            const char *text = va_arg(args, const char *);
            if (!text)
                text = "(null)";
            int length = int(std::strlen(text));
            if (spec.precision >= 0)
                length = std::min(length, spec.precision);
            appendText(out, spec, text, length);
            break;
        }
        default:
            // Not a conversion this formatter knows: keep the text as it stands.
            out.append(start, int(p - start) + (*p ? 1 : 0));
            break;
        }
        if (*p)
            ++p;
    }
}

void appendFormat(QByteArray &out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormatV(out, format, args);
    va_end(args);
}

QByteArray formatText(const char *format, ...)
{
    QByteArray out;
    va_list args;
    va_start(args, format);
    appendFormatV(out, format, args);
    va_end(args);
    return out;
}

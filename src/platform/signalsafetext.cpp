/*
 * Builds short texts in the caller's buffers and writes them with write(2), without allocating.
 * Every number and joined text passes through Text::add(), which alone checks the capacity and
 * ends the text, so the other methods need no bounds checks of their own.
 */
#include "platform/signalsafetext.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace SignalSafeText {

Text::Text(char* buffer, std::size_t capacity)
    : m_buffer(buffer)
    , m_capacity(capacity)
{
    if (m_capacity > 0)
        m_buffer[0] = '\0';
}

Text& Text::add(const char* text)
{
    if (!text)
        return *this;
    while (*text) {
        // One byte is kept for the NUL: with capacity 4, "abcd" is stored as "abc" and marked
        // truncated. Adding instead of subtracting keeps capacity 0 from wrapping round.
        if (m_length + 1 >= m_capacity) {
            m_truncated = true;
            break;
        }
        m_buffer[m_length++] = *text++;
    }
    if (m_capacity > 0)
        m_buffer[m_length] = '\0';
    return *this;
}

Text& Text::addChar(char c)
{
    const char text[2] = {c, '\0'};
    return add(text);
}

Text& Text::addUnsigned(unsigned long long value, int minDigits)
{
    // A 64-bit value has at most 20 decimal digits. They come out lowest first and are added in
    // reverse; value 7 with minDigits 2 gives "07".
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    while (count < minDigits && count < 24)
        digits[count++] = '0';
    while (count > 0)
        addChar(digits[--count]);
    return *this;
}

Text& Text::addSigned(long long value)
{
    if (value < 0) {
        addChar('-');
        // Negating as unsigned also works for the smallest long long, whose positive value does
        // not fit the signed type.
        return addUnsigned(0ULL - static_cast<unsigned long long>(value));
    }
    return addUnsigned(static_cast<unsigned long long>(value));
}

Text& Text::addHex(unsigned long long value, int minDigits)
{
    static const char kDigits[] = "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 16);
    // Padding stops at 16 digits, the width of a 64-bit value: 0x2f with minDigits 4 gives
    // "0x002f".
    while (count < minDigits && count < 16)
        digits[count++] = '0';
    add("0x");
    while (count > 0)
        addChar(digits[--count]);
    return *this;
}

void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // write() may take only part of the data, so the rest goes out in the next round.
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const Text& text)
{
    writeAll(fd, text.data(), text.length());
}

void joinTexts(char* out, std::size_t capacity, const char* a, const char* b, const char* c)
{
    Text text(out, capacity);
    text.add(a).add(b).add(c);
}

void formatDecimal(long long value, char* out, std::size_t capacity)
{
    Text text(out, capacity);
    text.addSigned(value);
}

void writeStderrLine(const char* first, const char* second, const char* third)
{
    char buffer[1400];
    Text text(buffer, sizeof(buffer));
    text.add(first).add(second).add(third).add("\n");
    writeText(STDERR_FILENO, text);
}

const char* baseName(const char* path)
{
    // The result points into path and lives as long as it does. "/usr/bin/app" gives "app", "app"
    // gives itself, and "dir/" gives an empty text.
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/')
            name = p + 1;
    }
    return name;
}

} // namespace SignalSafeText

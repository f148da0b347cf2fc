#pragma once

#include <cstddef>

// Text building and writing that is safe inside a signal handler: no allocation, no locks, only
// write(2). Texts are built in buffers the caller provides and cut to fit them.
namespace SignalSafeText {

// Appends to a caller-provided buffer, keeping it NUL-terminated; what does not fit is cut off.
class Text
{
public:
    Text(char* buffer, std::size_t capacity);

    Text& add(const char* text); // null adds nothing
    Text& addChar(char c);
    Text& addUnsigned(unsigned long long value, int minDigits = 1);
    Text& addSigned(long long value);
    Text& addHex(unsigned long long value, int minDigits = 1); // "0x" and lower-case digits

    const char* data() const { return m_buffer; }
    std::size_t length() const { return m_length; }
    bool truncated() const { return m_truncated; }

private:
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_length = 0;
    bool m_truncated = false;
};

// Writes all of data to fd, again after an interruption; gives up silently on an error.
void writeAll(int fd, const char* data, std::size_t length);
void writeText(int fd, const Text& text);

// Writes a, b and c one after the other into out, cut to fit.
void joinTexts(
    char* out, std::size_t capacity, const char* a, const char* b = nullptr, const char* c = nullptr);
// The decimal text of value in out.
void formatDecimal(long long value, char* out, std::size_t capacity);

// Writes the texts to standard error as one line.
void writeStderrLine(const char* first, const char* second = nullptr, const char* third = nullptr);

// The file name part of a path (after the last '/').
const char* baseName(const char* path);

} // namespace SignalSafeText

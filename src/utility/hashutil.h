#pragma once

#include <QString>

class HashUtil
{
public:
    // MD5 of the text's bytes as 32 lower-case hexadecimal digits. The bytes are the text's UTF-8
    // form, which is the local 8-bit encoding on Linux, so names made here match the server's.
    static QString md5Hex(const QString& text);
};

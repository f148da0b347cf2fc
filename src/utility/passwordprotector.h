#pragma once

#include <QByteArray>
#include <QString>

// Keeps a remembered password out of the settings store in clear text: it is encrypted (AES-256-GCM)
// with a random per-user key kept in a file that only the user can read (0600, in the config
// folder). The protected text can be read back only on this account with that key.
class PasswordProtector
{
public:
    // The protected text of `password` ("v1:" + base64 of nonce, cipher text and tag); an empty
    // password gives an empty text. False when no key could be made or read; `out` is then empty.
    static bool protect(const QString& password, QString& out);
    // The password of a protected text; an empty text gives an empty password. False (and `out`
    // empty) when the text is malformed, was changed, or the key is missing or another.
    static bool unprotect(const QString& protectedText, QString& out);

    // Path of the key file.
    static QString keyFilePath();

private:
    static bool loadKey(QByteArray& key, bool createWhenMissing);
};

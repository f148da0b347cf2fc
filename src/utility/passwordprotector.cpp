/*
 * Encrypts a password and packs the result as one printable string, and reverses this. Both
 * directions get the same 32-byte key from loadKey(), which may create the file only on the
 * encrypting side. The packed bytes are nonce, cipher text and tag in that order, so decrypting
 * can cut them apart by length alone. Both calls clear their output first and fill it only after
 * the whole OpenSSL chain has succeeded.
 */
#include "utility/passwordprotector.h"

#include "utility/pathutil.h"

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QtDebug>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
// Sizes in bytes. They fix the layout of stored texts and the length of the key file, so changing
// one makes existing data unreadable.
const int kKeySize = 32;
const int kNonceSize = 12;
const int kTagSize = 16;
// Marks the stored format; unprotect() refuses a non-empty text that does not start with it.
const QLatin1String kPrefix("v1:");

// Lets unique_ptr free the OpenSSL context on each return path, failures included.
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data)
{
    // The non-const data() detaches a shared array first, so OpenSSL writes into this array's own
    // buffer and not into one that a copy still uses.
    return reinterpret_cast<unsigned char*>(data.data());
}
} // namespace

QString PasswordProtector::keyFilePath()
{
    return PathUtil::joinPath(PathUtil::getConfigDir(), QStringLiteral("login.key"));
}

// An existing file that cannot be read or has the wrong size is a failure and stays as it is: a
// new key in its place would make the texts stored under the old one unreadable for good.
bool PasswordProtector::loadKey(QByteArray& key, bool createWhenMissing)
{
    const QString path = keyFilePath();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical("password key: cannot read %s", qUtf8Printable(path));
            return false;
        }
        key = file.readAll();
        if (key.size() != kKeySize) {
            qCritical("password key: %s has a wrong size", qUtf8Printable(path));
            return false;
        }
        return true;
    }
    // Decrypting ends here, since a fresh key could not open a text made with another one.
    if (!createWhenMissing) {
        qWarning("password key: %s does not exist", qUtf8Printable(path));
        return false;
    }
    key.resize(kKeySize);
    if (RAND_bytes(bytes(key), kKeySize) != 1) {
        qCritical("password key: no random bytes");
        return false;
    }
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves no
    // partial key under the real name.
    QSaveFile out(path);
    // Readable by the user alone before any byte of the key is written.
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(key) != kKeySize
        || !out.commit()) {
        qCritical("password key: cannot write %s", qUtf8Printable(path));
        return false;
    }
    return true;
}

bool PasswordProtector::protect(const QString& password, QString& out)
{
    out.clear();
    if (password.isEmpty())
        return true;
    QByteArray key;
    if (!loadKey(key, true))
        return false;
    const QByteArray plain = password.toUtf8();
    // GCM must not see the same nonce twice under one key, hence a fresh random one for each call.
    // Equal passwords therefore give different texts.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1)
        return false;
    // GCM adds no padding, so the cipher text is exactly as long as the plain text.
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The chain keeps the order OpenSSL needs: cipher, nonce length, key with nonce, data, final
    // step, and only then the tag. A null context stops it before the first call.
    const bool ok = context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1
        && EVP_EncryptUpdate(context.get(), bytes(cipher), &length, bytes(plain), plain.size()) == 1
        && EVP_EncryptFinal_ex(context.get(), bytes(cipher) + length, &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok) {
        qCritical("password protection failed");
        return false;
    }
    // A password of 6 bytes packs into 12 + 6 + 16 = 34 bytes, which makes 48 base64 characters
    // after the prefix.
    out = kPrefix + QString::fromLatin1((nonce + cipher + tag).toBase64());
    return true;
}

bool PasswordProtector::unprotect(const QString& protectedText, QString& out)
{
    out.clear();
    if (protectedText.isEmpty())
        return true;
    if (!protectedText.startsWith(kPrefix)) {
        qWarning("stored password is not in the protected form; ignored");
        return false;
    }
    const QByteArray data = QByteArray::fromBase64(protectedText.mid(kPrefix.size()).toLatin1());
    // Anything shorter cannot hold nonce and tag, and the cipher length computed below would turn
    // negative. With 34 bytes that length is 34 - 12 - 16 = 6.
    if (data.size() < kNonceSize + kTagSize) {
        qWarning("stored password is malformed; ignored");
        return false;
    }
    QByteArray key;
    if (!loadKey(key, false))
        return false;
    const QByteArray nonce = data.left(kNonceSize);
    const QByteArray cipher = data.mid(kNonceSize, data.size() - kNonceSize - kTagSize);
    QByteArray tag = data.right(kTagSize);
    QByteArray plain(cipher.size(), '\0');
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The tag must be set before the final step, which is where it is checked. Until that succeeds
    // the bytes in plain are unverified, so they are not handed out earlier.
    const bool ok = context
        && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1
        && EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(cipher), cipher.size()) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) == 1;
    if (!ok) {
        qWarning("stored password cannot be read back with this account's key; ignored");
        return false;
    }
    out = QString::fromUtf8(plain);
    return true;
}

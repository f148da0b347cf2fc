/*
 * Verifies a file against a detached signature through OpenSSL's EVP interface. verifyFile checks
 * key, signature and file in that order, so the first problem found names the result; the key type
 * then chooses between reading the whole file into memory and hashing it in chunks. It expects raw
 * signature bytes, so the content of a .sig file goes through decodeSignature first. The OpenSSL
 * objects sit in unique_ptr, which frees them on each early return.
 */
#include "utility/installersignatureutil.h"

#include <QFile>
#include <QRegularExpression>
#include <QtDebug>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

constexpr qint64 kChunkSize = 64 * 1024;
constexpr qint64 kOneShotLimit = 1024LL * 1024 * 1024; // Ed25519 needs the whole file at once

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readPublicKey(const QByteArray& pem)
{
    // The BIO reads the caller's bytes in place without copying them, so pem must outlive it. Text
    // without a readable public key block gives a null key.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyFree>(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

} // namespace

QByteArray InstallerSignatureUtil::decodeSignature(const QByteArray& content)
{
    const QByteArray trimmed = content.trimmed();
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=\\r\\n]+$"));
    if (!trimmed.isEmpty() && base64.match(QString::fromLatin1(trimmed)).hasMatch()) {
        const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
        // Text that fits the pattern but does not decode falls through and is treated as raw
        // bytes.
        if (decoded)
            return *decoded;
    }
    // Returned untrimmed: a raw signature may begin or end with a byte such as 0x0A, which
    // trimming would drop.
    return content;
}

InstallerSignatureUtil::Result InstallerSignatureUtil::verifyFile(
    const QString& filePath, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    // A key of nothing but white space counts as not configured; BadKey is kept for text that does
    // not parse or cannot be used.
    if (publicKeyPem.trimmed().isEmpty())
        return Result::NoKey;
    const auto key = readPublicKey(publicKeyPem);
    if (!key)
        return Result::BadKey;
    if (signature.isEmpty())
        return Result::NoSignature;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Result::Unreadable;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // A failed allocation has no result of its own; Mismatch keeps it from counting as verified.
    if (!context)
        return Result::Mismatch;
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature.constData());
    const auto length = static_cast<size_t>(signature.size());

    const int type = EVP_PKEY_base_id(key.get());
    if (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) {
        // Up to 1073741824 bytes are accepted, which still fits the int size of a QByteArray.
        if (file.size() > kOneShotLimit)
            return Result::Unreadable;
        const QByteArray content = file.readAll();
        // readAll has no error return, so a short result is the sign of a failed read.
        if (content.size() != file.size())
            return Result::Unreadable;
        // The digest is null because these algorithms do their own hashing; OpenSSL refuses an
        // explicit one.
        if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
            return Result::BadKey;
        return EVP_DigestVerify(context.get(), bytes, length,
                   reinterpret_cast<const unsigned char*>(content.constData()),
                   static_cast<size_t>(content.size()))
                == 1
            ? Result::Valid
            : Result::Mismatch;
    }
    // Other key types are refused even when OpenSSL could load them.
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC)
        return Result::BadKey;
    if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return Result::BadKey;
    QByteArray chunk(static_cast<int>(kChunkSize), Qt::Uninitialized);
    while (true) {
        // A negative count is an error and 0 is the end of the file. Taking one for the other
        // would check only part of the installer.
        const qint64 count = file.read(chunk.data(), kChunkSize);
        if (count < 0)
            return Result::Unreadable;
        if (count == 0)
            break;
        // Only count bytes are valid, as the last chunk is usually short: a file of 100000 bytes
        // is read as 65536 and then 34464.
        if (EVP_DigestVerifyUpdate(context.get(), chunk.constData(), static_cast<size_t>(count)) != 1)
            return Result::Mismatch;
    }
    // OpenSSL returns 0 for a wrong signature and may return a negative value for other errors, so
    // the test must be for exactly 1.
    return EVP_DigestVerifyFinal(context.get(), bytes, length) == 1 ? Result::Valid : Result::Mismatch;
}

QString InstallerSignatureUtil::resultName(Result result)
{
    // Without a default case the compiler can warn when a new Result has no text here.
    switch (result) {
    case Result::Valid:
        return QStringLiteral("valid");
    case Result::NoKey:
        return QStringLiteral("no public key configured");
    case Result::BadKey:
        return QStringLiteral("unusable public key");
    case Result::NoSignature:
        return QStringLiteral("no signature");
    case Result::Unreadable:
        return QStringLiteral("installer unreadable");
    case Result::Mismatch:
        return QStringLiteral("signature does not match");
    }
    return QString();
}

/*
 * Generates an OpenSSL key pair in memory, signs bytes or files with it and gives out the public
 * half as PEM for the checking side. Key generation can fail silently, so isValid() should be
 * asked before the other calls. A failed signature comes back as an empty array.
 */
#include "support/signingkey.h"

#include <QFile>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

struct SigningKey::Key
{
    EVP_PKEY* pkey = nullptr;
    Type type = Type::Rsa;
    // Freeing a null key is allowed, so a failed generation needs no special case.
    ~Key() { EVP_PKEY_free(pkey); }
};

SigningKey::SigningKey(Type type)
    : m_key(std::make_unique<Key>())
{
    m_key->type = type;
    switch (type) {
    case Type::Rsa:
        // OpenSSL reads this variadic argument as a size_t; a plain int could have the wrong
        // width.
        m_key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048));
        break;
    case Type::Ec:
        m_key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        break;
    case Type::Ed25519:
        m_key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        break;
    }
}

// Defined here because unique_ptr can delete a Key only where the struct is complete.
SigningKey::~SigningKey() = default;

bool SigningKey::isValid() const
{
    return m_key->pkey != nullptr;
}

QByteArray SigningKey::publicKeyPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (bio && PEM_write_bio_PUBKEY(bio, m_key->pkey) == 1) {
        char* data = nullptr;
        // The pointer leads into the BIO's own memory, so the bytes are copied before BIO_free().
        const long length = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, static_cast<int>(length));
    }
    BIO_free(bio);
    return pem;
}

QByteArray SigningKey::sign(const QByteArray& data) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, and OpenSSL requires a null digest for it.
    const EVP_MD* digest = m_key->type == Type::Ed25519 ? nullptr : EVP_sha256();
    QByteArray signature;
    size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    // The first EVP_DigestSign() has no buffer and only reports the maximum size; the second one
    // signs and sets the real length. For P-256 the maximum is 72 bytes but a signature may take
    // 71, hence the second resize.
    if (EVP_DigestSignInit(context, nullptr, digest, nullptr, m_key->pkey) == 1
        && EVP_DigestSign(context, nullptr, &length, bytes, static_cast<size_t>(data.size())) == 1) {
        signature.resize(static_cast<int>(length));
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length, bytes,
                static_cast<size_t>(data.size()))
            == 1)
            signature.resize(static_cast<int>(length));
        else
            signature.clear();
    }
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray SigningKey::signFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return sign(file.readAll());
}

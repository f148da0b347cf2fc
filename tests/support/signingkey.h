#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// A private signing key made for one test, to sign files the way the operator signs installers.
class SigningKey
{
public:
    enum class Type
    {
        Rsa,
        Ec,
        Ed25519,
    };

    explicit SigningKey(Type type);
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool isValid() const;
    QByteArray publicKeyPem() const;
    // The detached signature of the data (SHA-256 for RSA and EC), raw bytes.
    QByteArray sign(const QByteArray& data) const;
    QByteArray signFile(const QString& path) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

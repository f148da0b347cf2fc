#pragma once

#include <QByteArray>
#include <QString>

// Checks a downloaded installer against the detached signature published beside it, with the
// operator's public key (PEM). Accepted keys: RSA and EC with SHA-256 (the form that
// "openssl dgst -sha256 -sign key.pem -out installer.sig installer" makes), and Ed25519. The signature
// may be raw (DER) bytes or their base64 text.
class InstallerSignatureUtil
{
public:
    enum class Result
    {
        Valid,
        NoKey, // no public key configured
        BadKey, // the configured text is not a usable public key
        NoSignature, // empty or unreadable signature
        Unreadable, // the installer cannot be read
        Mismatch, // the signature does not match the file and key
    };

    static Result verifyFile(
        const QString& filePath, const QByteArray& signature, const QByteArray& publicKeyPem);
    static QString resultName(Result result);
    // The signature bytes from a .sig file's content: raw bytes, or base64 text decoded.
    static QByteArray decodeSignature(const QByteArray& content);
};

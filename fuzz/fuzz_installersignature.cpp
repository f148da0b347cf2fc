// The installer signature check. One input is what the upgrade takes from outside: the public key
// text (PEM) of the configuration, a NUL byte, then the content of the ".sig" file downloaded beside
// the installer. The signature is decoded and checked against a small installer file.
#include "fuzzsupport.h"
#include "utility/installersignatureutil.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir* g_dir = nullptr;
QString g_installer;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    g_dir = new QTemporaryDir;
    g_installer = g_dir->filePath(QStringLiteral("installer.run"));
    QFile file(g_installer);
    if (!file.open(QIODevice::WriteOnly) || file.write(FuzzSupport::kInstallerContent) < 0)
        FuzzSupport::fail("cannot write the installer file", g_installer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parts = FuzzSupport::splitAtNul(data, size);
    const QByteArray& key = parts.first;
    const QByteArray signature = InstallerSignatureUtil::decodeSignature(parts.second);
    const InstallerSignatureUtil::Result result
        = InstallerSignatureUtil::verifyFile(g_installer, signature, key);
    (void)InstallerSignatureUtil::resultName(result);
    // Nothing is valid for a file that is not there.
    FuzzSupport::check(
        InstallerSignatureUtil::verifyFile(g_dir->filePath(QStringLiteral("missing")), signature, key)
            != InstallerSignatureUtil::Result::Valid,
        "a missing installer was found valid");
    return 0;
}

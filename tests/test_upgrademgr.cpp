#include "support/signingkey.h"
#include "utility/installersignatureutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Result = InstallerSignatureUtil::Result;
Q_DECLARE_METATYPE(SigningKey::Type)
Q_DECLARE_METATYPE(InstallerSignatureUtil::Result)

class TestUpgradeMgr : public QObject
{
    Q_OBJECT
private slots:
    void installerSignatureCheck_data()
    {
        QTest::addColumn<SigningKey::Type>("keyType");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Result>("expected");
        const QList<QPair<const char*, SigningKey::Type>> types {{"rsa", SigningKey::Type::Rsa},
            {"ec", SigningKey::Type::Ec}, {"ed25519", SigningKey::Type::Ed25519}};
        for (const auto& type : types) {
            QTest::addRow("%s-valid", type.first) << type.second << "" << Result::Valid;
            QTest::addRow("%s-base64-valid", type.first) << type.second << "base64" << Result::Valid;
            QTest::addRow("%s-tampered-file", type.first) << type.second << "tampered" << Result::Mismatch;
            QTest::addRow("%s-other-key", type.first) << type.second << "other-key" << Result::Mismatch;
        }
        QTest::newRow("empty-signature") << SigningKey::Type::Ec << "empty-signature" << Result::NoSignature;
        QTest::newRow("garbage-signature")
            << SigningKey::Type::Rsa << "garbage-signature" << Result::Mismatch;
        QTest::newRow("no-key") << SigningKey::Type::Ec << "no-key" << Result::NoKey;
        QTest::newRow("bad-key") << SigningKey::Type::Ec << "bad-key" << Result::BadKey;
        QTest::newRow("missing-file") << SigningKey::Type::Ec << "missing-file" << Result::Unreadable;
    }

    void installerSignatureCheck()
    {
        QFETCH(SigningKey::Type, keyType);
        QFETCH(QString, fault);
        QFETCH(Result, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("installer.run"));
        QByteArray content;
        for (int i = 0; i < 20000; ++i)
            content += "installer byte run " + QByteArray::number(i) + '\n'; // several read chunks
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        SigningKey key(keyType);
        QVERIFY(key.isValid());
        QByteArray signature = key.signFile(path);
        QVERIFY(!signature.isEmpty());
        QByteArray publicKey = key.publicKeyPem();
        if (fault == QLatin1String("base64"))
            signature = InstallerSignatureUtil::decodeSignature(signature.toBase64() + "\n");
        if (fault == QLatin1String("tampered")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(content.size() / 2);
            file.write("X");
            file.close();
        }
        if (fault == QLatin1String("other-key"))
            publicKey = SigningKey(keyType).publicKeyPem();
        if (fault == QLatin1String("empty-signature"))
            signature.clear();
        if (fault == QLatin1String("garbage-signature"))
            signature = QByteArray(256, 'g');
        if (fault == QLatin1String("no-key"))
            publicKey.clear();
        if (fault == QLatin1String("bad-key"))
            publicKey = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
        if (fault == QLatin1String("missing-file"))
            QVERIFY(QFile::remove(path));
        QCOMPARE(InstallerSignatureUtil::verifyFile(path, signature, publicKey), expected);
    }
};

QTEST_MAIN(TestUpgradeMgr)
#include "test_upgrademgr.moc"

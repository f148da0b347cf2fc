/*
 * Turns a text into its MD5 digest in hexadecimal.
 */
#include "utility/hashutil.h"

#include <QCryptographicHash>

QString HashUtil::md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

#include "support/testsupport.h"

#include <QDir>

namespace TestSupport {

QString programPath(const QString& name)
{
    return QDir(QStringLiteral(NORVALE_TEST_BIN_DIR_STR)).filePath(name);
}

QString helperPath(const QString& name)
{
    return QDir(QStringLiteral(NORVALE_TEST_HELPER_DIR_STR)).filePath(name);
}

} // namespace TestSupport

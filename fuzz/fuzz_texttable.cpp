// The text table. One input is the content of the table file (language/languagesdoc.xml beside the
// program), loaded as at start and asked for texts in every language.
#include "fuzzsupport.h"
#include "utility/translatelanguage.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir* g_dir = nullptr;
QString g_file;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    g_dir = new QTemporaryDir;
    g_file = g_dir->filePath(QStringLiteral("languagesdoc.xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile file(g_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        FuzzSupport::fail("cannot write the table file", g_file);
    file.close();

    Translatelanguage table;
    table.init(g_file);
    // Keys the client asks for, and the ids the table itself names.
    QStringList keys {QStringLiteral("versioncontent"), QStringLiteral("cancel"), QString()};
    QDomDocument document;
    if (document.setContent(FuzzSupport::bytes(data, size))) {
        int taken = 0;
        for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull() && taken < 4;
             e = e.nextSiblingElement(), ++taken)
            keys << e.attribute(QStringLiteral("id"));
    }
    for (const QString& key : qAsConst(keys)) {
        for (int type : {int(Translatelanguage::ByRole), int(Translatelanguage::English),
                 int(Translatelanguage::Chinese), 3})
            (void)table.getText(key, type);
    }
    return 0;
}

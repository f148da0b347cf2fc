// The style sheets. One input is one style sheet text, as a form or a widget may carry it: it is
// parsed into rules, a property is set and the sheet is written back, and what was written is read
// again. A text without rules is read as declarations, the way a property change reads its
// "color:red; font-size:12px;" text. (Setting a sheet on a widget would add only Qt's own parser.)
#include "fuzzsupport.h"
#include "utility/widget/stylesheetutil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sheet = FuzzSupport::text(data, size);
    StyleSheetUtil util;

    QVector<StyleSheetSection> sections;
    util.parseStyleSheet(sheet, sections);
    StyleSheetUtil::setProperty(
        sections, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("red"));
    const QString written = StyleSheetUtil::toStyleSheet(sections);
    QVector<StyleSheetSection> reread;
    util.parseStyleSheet(written, reread);
    return 0;
}

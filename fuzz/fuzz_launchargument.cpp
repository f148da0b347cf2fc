// The launch argument. One input is the program's first command-line argument, read as the
// application object and the supervision start read it. The class id of a restart never runs into
// what follows it, and the argument's log form keeps no token value.
#include "fuzzsupport.h"
#include "mgr/launchargument.h"
#include "widget/student/supervisionclass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    const LaunchArgument argument = LaunchArgument::parse(text);

    // The same argument as the command line hands it over (it ends at a NUL byte).
    QByteArray bytes = FuzzSupport::bytes(data, size);
    char program[] = "norvale-student";
    char* argv[] = {program, bytes.data(), nullptr};
    (void)LaunchArgument::parse(2, argv);
    (void)LaunchArgument::parse(1, argv);

    if (argument.restart) {
        const QString& id = argument.restartClassId;
        FuzzSupport::check(!id.contains(QLatin1Char('&')) && !id.contains(QLatin1String("supervisionClass/")),
            "a restart class id ran into what follows it", id);
        for (const QChar c : id)
            FuzzSupport::check(!c.isSpace(), "a restart class id holds a blank", id);
    }

    // Every "token=" of the log form is followed by nothing, or by the class id parameter.
    const QString logged = LaunchArgument::withoutToken(text);
    const QLatin1String tokenKey("token=");
    for (int at = logged.indexOf(tokenKey); at >= 0; at = logged.indexOf(tokenKey, at + 1)) {
        const QStringRef rest = logged.midRef(at + tokenKey.size());
        FuzzSupport::check(rest.isEmpty() || rest.startsWith(QLatin1String("&classId")),
            "a token value reached the log form of the argument", logged);
    }

    SupervisionClass::analysisSupervisionParameter(text);
    return 0;
}

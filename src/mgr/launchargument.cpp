#include "mgr/launchargument.h"

namespace {
const QLatin1String kSupervisionMarker("supervisionClass/");
const QLatin1String kRestartMarker("AppRestart:");
const QLatin1String kTokenKey("token=");
const QLatin1String kClassIdParameter("&classId");

// Position of the first blank or '&' at or after `from`, else the text's length.
int valueEnd(const QString& text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i).isSpace() || text.at(i) == QLatin1Char('&'))
            return i;
    }
    return text.size();
}
} // namespace

LaunchArgument LaunchArgument::parse(int argc, char** argv)
{
    if (argc <= 1 || !argv || !argv[1])
        return LaunchArgument();
    return parse(QString::fromUtf8(argv[1]));
}

LaunchArgument LaunchArgument::parse(const QString& text)
{
    LaunchArgument argument;
    argument.present = true;
    argument.text = text;
    argument.supervision = text.contains(kSupervisionMarker);
    const int restartPos = text.indexOf(kRestartMarker);
    argument.restart = restartPos >= 0;
    if (argument.restart) {
        // The id follows the marker wherever it stands; it stops before anything else the argument
        // carries, so a supervision part (and its token) never becomes part of the id.
        const int start = restartPos + kRestartMarker.size();
        int end = valueEnd(text, start);
        const int supervisionPos = text.indexOf(kSupervisionMarker, start);
        if (supervisionPos >= 0 && supervisionPos < end)
            end = supervisionPos;
        argument.restartClassId = text.mid(start, end - start);
    }
    return argument;
}

QString LaunchArgument::withoutToken(const QString& text)
{
    QString result = text;
    int from = 0;
    while (true) {
        const int keyPos = result.indexOf(kTokenKey, from);
        if (keyPos < 0)
            break;
        const int start = keyPos + kTokenKey.size();
        // Leave out at least what the supervision parser takes as the token: up to "&classId", or
        // to the end of the text when that does not follow.
        const int classIdPos = result.indexOf(kClassIdParameter, start);
        const int end = classIdPos >= 0 ? classIdPos : result.size();
        result.remove(start, end - start);
        from = start;
    }
    return result;
}

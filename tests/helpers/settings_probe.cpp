// Reads and writes the settings store of the program folder it is started from.
//   settings_probe set KEY VALUE
//   settings_probe get KEY        prints the value, or "<unset>"
//   settings_probe name           prints the store's file name
#include "utility/settingsutil.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("set")) {
        SettingsUtil::setValue(arguments.at(2), arguments.at(3));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("get")) {
        out << SettingsUtil::value(arguments.at(2), QStringLiteral("<unset>")).toString() << '\n';
        return 0;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("name")) {
        out << SettingsUtil::storeFileName() << '\n';
        return 0;
    }
    QTextStream(stderr) << "usage: settings_probe set KEY VALUE | get KEY | name\n";
    return 2;
}

/*
 * Converts a program path into the quoted Exec value of a desktop entry and back, and writes,
 * reads and removes the entry file. enable() sends the path through execValue() into the file;
 * program() finds the Exec line again and hands it to pathOfExec(), so the two conversions have to
 * stay inverses of each other. No state is kept between calls: the file on disk is the whole
 * record.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QtDebug>

namespace AutoStart {

namespace {

// An autostart entry is a few lines; anything larger is not ours to read.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The string escapes of a desktop entry value ("\\" for a backslash) wrap the Exec quoting rules
// (inside double quotes, a backslash before '"', '`', '$' and '\').
QString escapeValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else
            out += c;
    }
    return out;
}

// One pass from left to right, so that a doubled backslash is used up as a pair: `\\s` becomes
// `\s`, not a backslash and a space.
QString unescapeValue(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept; the test also keeps the
        // look at the next character inside the text.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next; // "\\" and any other escaped character stand for themselves
    }
    return out;
}

// execValue() escapes this set and pathOfExec() refuses a backslash before anything else, so a
// change here alters both directions together.
bool isReservedInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

} // namespace

QString entryName(bool studentRole)
{
    return studentRole ? QStringLiteral("Norvale") : QStringLiteral("NorvaleTeacher");
}

QString entryPath(const QString& name)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

// Quotes first and escapes the value last, as the reader undoes them in reverse. `/opt/a$b%c` is
// quoted to `"/opt/a\$b%%c"` and then stored as `"/opt/a\\$b%%c"`; a backslash in the path ends up
// as four.
QString execValue(const QString& path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (isReservedInQuotes(c))
            quoted += QLatin1Char('\\');
        // A field code starts with '%': a literal one is doubled.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeValue(quoted);
}

QString pathOfExec(const QString& exec)
{
    const QString quoted = unescapeValue(exec.trimmed());
    // A lone quote both starts and ends the text, hence the length test.
    if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')) || !quoted.endsWith(QLatin1Char('"')))
        return QString();
    QString path;
    for (int i = 1; i < quoted.size() - 1; ++i) {
        QChar c = quoted.at(i);
        if (c == QLatin1Char('\\')) {
            // The bound leaves out the closing quote: in `"abc\"` the backslash would escape that
            // quote, and the word would have no end.
            if (i + 1 >= quoted.size() - 1 || !isReservedInQuotes(quoted.at(i + 1)))
                return QString();
            c = quoted.at(++i);
        } else if (c == QLatin1Char('"')) {
            return QString(); // more than one quoted word
        } else if (c == QLatin1Char('%')) {
            // A single '%' starts a field code such as %U, which is an argument and not part of a
            // path.
            if (i + 1 >= quoted.size() - 1 || quoted.at(i + 1) != QLatin1Char('%'))
                return QString();
            ++i;
        }
        path += c;
    }
    return path;
}

QString program(const QString& name)
{
    QFile file(entryPath(name));
    // An absent entry is the normal switched-off state and is not logged, unlike one that cannot
    // be opened.
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("autostart entry %s cannot be read", qUtf8Printable(file.fileName()));
        return QString();
    }
    const QString text = QString::fromUtf8(file.read(kMaxEntryBytes));
    bool inEntry = false;
    QString exec;
    bool hidden = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, may have Exec lines of their own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    // Decided after the loop because Hidden may follow Exec. Without an Exec line the empty text
    // yields an empty path.
    return hidden ? QString() : pathOfExec(exec);
}

bool enable(const QString& name, const QString& programPath)
{
    // escapeValue() does not encode line breaks, so one in the path would end the Exec line and
    // start another.
    if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n'))
        || programPath.contains(QLatin1Char('\r'))) {
        qWarning("autostart entry %s not written: unusable program path", qUtf8Printable(name));
        return false;
    }
    const QString path = entryPath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning("autostart folder %s cannot be made", qUtf8Printable(QFileInfo(path).absolutePath()));
        return false;
    }
    // The text goes to a temporary file that replaces the entry at commit(); a return before that
    // leaves the old entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning("autostart entry %s cannot be written", qUtf8Printable(path));
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escapeValue(name) << '\n'
        << "Exec=" << execValue(programPath) << '\n'
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream has a buffer of its own, which must reach the file before commit() puts it in
    // place.
    out.flush();
    if (!file.commit()) {
        qWarning("autostart entry %s cannot be written", qUtf8Printable(path));
        return false;
    }
    qInfo("autostart entry %s written", qUtf8Printable(path));
    return true;
}

bool disable(const QString& name)
{
    const QString path = entryPath(name);
    QFileInfo info(path);
    // exists() follows links and is false for a dangling one; isSymLink() catches that case so
    // that the link is removed too.
    if (!info.exists() && !info.isSymLink())
        return true;
    const bool removed = QFile::remove(path);
    qInfo("autostart entry %s removed:%d", qUtf8Printable(path), removed ? 1 : 0);
    return removed;
}

} // namespace AutoStart

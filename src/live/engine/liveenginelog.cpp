/*
 * Formats log lines and appends them to one file that all threads share. The engine's own messages
 * enter through write(), which also passes them to Qt's log; GStreamer's enter through
 * gstLogFunction() and go to the file alone. Both meet in writeLine(), which does nothing more
 * than format while no file is open. One mutex guards the file and its path, so the file can be
 * switched or closed while other threads write.
 */
#include "live/engine/liveenginelog.h"

#include "utility/logtext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtDebug>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gst/gst.h>
#include <mutex>
#include <unistd.h>

namespace {
constexpr int kMaxLineChars = 4096;

struct LogState
{
    std::mutex mutex;
    std::FILE* file = nullptr;
    QString path;
};

// Never destroyed: the engine still writes while the program's static objects are torn down.
LogState& state()
{
    static auto* log = new LogState;
    return *log;
}

const char* levelName(LiveEngineLog::Level level)
{
    switch (level) {
    case LiveEngineLog::Warning:
        return "WARN";
    case LiveEngineLog::Error:
        return "ERROR";
    case LiveEngineLog::Info:
        break;
    }
    return "INFO";
}

void writeLine(LiveEngineLog::Level level, const QString& text)
{
    // A text of 5000 characters becomes 4096 plus "...". Cutting first also limits how much text
    // the masking has to go through.
    const QString cut = LogText::maskSecrets(
        text.size() > kMaxLineChars ? text.left(kMaxLineChars) + QStringLiteral("...") : text);
    // All four values are filled in by one call, so a "%1" inside the message stays as it is.
    const QByteArray line
        = QStringLiteral("%1 %2 [%3] %4\n")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                  QLatin1String(levelName(level)),
                  QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16), cut)
              .toUtf8();
    LogState& log = state();
    // Taken only once the line is ready, so threads wait for the write and not for the formatting.
    // The flush hands each line to the system at once, so it is not lost in the buffer if the
    // program crashes.
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.file) {
        std::fwrite(line.constData(), 1, size_t(line.size()), log.file);
        std::fflush(log.file);
    }
}

void gstLogFunction(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function,
    gint line, GObject* object, GstDebugMessage* message, gpointer)
{
    // GStreamer's levels grow with detail (error 1, warning 2), so this drops everything chattier
    // than a warning.
    if (level > GST_LEVEL_WARNING)
        return;
    const gchar* text = gst_debug_message_get(message);
    const QString objectName = GST_IS_OBJECT(object) ? QString::fromUtf8(GST_OBJECT_NAME(object)) : QString();
    writeLine(level == GST_LEVEL_ERROR ? LiveEngineLog::Error : LiveEngineLog::Warning,
        QStringLiteral("gst %1 %2:%3 %4 <%5> %6")
            .arg(QString::fromUtf8(gst_debug_category_get_name(category)), QString::fromUtf8(file))
            .arg(line)
            .arg(QString::fromUtf8(function), objectName, QString::fromUtf8(text ? text : "")));
}
} // namespace

// The new file is opened before the old one is touched, which is why a failure leaves logging as
// it was. The mode 0600 takes effect only when the file is created.
bool LiveEngineLog::setFile(const QString& folder, const QString& fileName)
{
    const QString path = QDir(folder).filePath(fileName);
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!file) {
        // Saved at once, because close() may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        qCritical().noquote() << "live engine log: cannot open" << path << std::strerror(error);
        return false;
    }
    LogState& log = state();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.file)
        std::fclose(log.file);
    log.file = file;
    log.path = path;
    return true;
}

// Lines written from now on skip the file until setFile() succeeds again. The path is cleared too,
// so filePath() is empty while no file is open.
void LiveEngineLog::closeFile()
{
    LogState& log = state();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.file)
        std::fclose(log.file);
    log.file = nullptr;
    log.path.clear();
}

QString LiveEngineLog::filePath()
{
    LogState& log = state();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.path;
}

void LiveEngineLog::write(Level level, const QString& text)
{
    writeLine(level, text);
    const QString cut = text.left(kMaxLineChars);
    switch (level) {
    case Info:
        qDebug().noquote() << "live:" << cut;
        break;
    case Warning:
        qWarning().noquote() << "live:" << cut;
        break;
    case Error:
        qCritical().noquote() << "live:" << cut;
        break;
    }
}

void LiveEngineLog::captureGstreamerLog()
{
    static std::once_flag once;
    // Once only: a second registration would write each GStreamer line twice.
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("GST_DEBUG"))
            return;
        // Removes GStreamer's own printer, so the lines go to the engine log instead of stderr.
        // The threshold is then set to warnings, as GStreamer by default does not report them.
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(&gstLogFunction, nullptr, nullptr);
        gst_debug_set_default_threshold(GST_LEVEL_WARNING);
    });
}

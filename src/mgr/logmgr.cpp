#include "mgr/logmgr.h"

#include "mgr/actionlog.h"
#include "mgr/logfilewriter.h"
#include "mgr/logfoldercap.h"
#include "mgr/singleton.h"
#include "utility/constants.h"
#include "utility/filelistutil.h"
#include "utility/logtext.h"
#include "utility/pathutil.h"
#include "utility/possibleidutil.h"
#include "utility/timeutil.h"

#include <QDateTime>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set while this thread rotates: what it logs meanwhile does not start another rotation.
thread_local bool t_rotating = false;

// The kernel's id of the calling thread, as ps, top and debuggers show it.
qint64 currentThreadId()
{
    thread_local const qint64 id = static_cast<qint64>(::syscall(SYS_gettid));
    return id;
}

} // namespace

LogMgr::~LogMgr()
{
    // Records written after this point go to Qt's default output.
    if (m_handlerInstalled)
        qInstallMessageHandler(nullptr);
}

LogMgr* LogMgr::instance()
{
    return Singleton<LogMgr>::instance();
}

void LogMgr::init()
{
    if (m_handlerInstalled)
        return; // a later application cycle keeps the handler it already has
    qInstallMessageHandler(&LogMgr::messageHandler);
    ActionLog::instance()->setWrittenHook(&LogMgr::noteActionLogWritten);
    m_handlerInstalled = true;
}

void LogMgr::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!Singleton<LogMgr>::exists()) {
        // The manager is gone (process exit): keep the record on the console.
        LogFileWriter::writeConsole(formatRecord(type, context, message).toUtf8());
        return;
    }
    instance()->writeRecord(type, context, message);
}

void LogMgr::writeRecord(int type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = formatRecord(type, context, message).toUtf8();
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger;
    }
    // The record keeps its own line feed in the file; the file writer then ends it with CR LF, so
    // each record takes the bytes of the line, LF, CR, LF (the layout the log server reads).
    if (logger) {
        LogFileWriter::write(*logger, line + '\n');
        noteWritten(line.size() + 3);
    }
    // stderr stands in for the debugger output (debug records) and, before the first rotation, for
    // the console that received every record.
    if (!logger || type == QtDebugMsg)
        LogFileWriter::writeConsole(line);
}

void LogMgr::noteActionLogWritten(qint64 bytes)
{
    if (Singleton<LogMgr>::exists())
        instance()->noteWritten(bytes);
}

void LogMgr::noteWritten(qint64 bytes)
{
    const qint64 written = m_pairBytes.fetch_add(bytes) + bytes;
    const qint64 cap = m_maxFolderBytes.load();
    if (cap <= 0 || t_rotating)
        return;
    const qint64 share = LogFolderCap::pairBytes(cap);
    if (written < share)
        return;
    // Another thread rotating now makes room for this one's lines too; past twice its share the
    // pair waits for that rotation rather than grow on.
    std::unique_lock<std::mutex> lock(m_rotationMutex, std::defer_lock);
    if (written >= 2 * share)
        lock.lock();
    else if (!lock.try_lock())
        return;
    if (m_pairBytes.load() >= share)
        rotateHoldingLock();
}

bool LogMgr::rotateLogFiles()
{
    std::lock_guard<std::mutex> lock(m_rotationMutex);
    return rotateHoldingLock();
}

bool LogMgr::rotateHoldingLock()
{
    struct Rotating
    {
        Rotating() { t_rotating = true; }
        ~Rotating() { t_rotating = false; }
    } rotating;
    const qint64 cap = LogFolderCap::maxFolderBytes();
    m_maxFolderBytes = cap;
    const QString date = TimeUtil::formatNowUtc8(QStringLiteral("yyyy-MM-dd"));
    const QString base = nextLogBaseName(date);
    const QString logFileName = base + QStringLiteral(".log");
    const QString actionLogFileName = base + QStringLiteral(".action.log");
    const QString logDir = PathUtil::getLogDir();

    // Room for the new pair first: the oldest files go until the rest, the current pair included,
    // leaves the new one room to grow to twice its share.
    QStringList current;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        current << m_logFileName << m_actionLogFileName;
    }
    QStringList failed;
    const QStringList removed
        = LogFolderCap::removeOldest(logDir, LogFolderCap::olderFilesBudget(cap), current, &failed);

    std::shared_ptr<spdlog::logger> logger
        = LogFileWriter::openAppending(PathUtil::joinPath(logDir, logFileName));
    if (!logger)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logger.swap(logger);
        m_logFileName = logFileName;
    }
    logger.reset(); // the previous file closes once no writer holds it any more
    m_pairBytes = 0;

    const bool actionLogOpened = ActionLog::instance()->init(PathUtil::joinPath(logDir, actionLogFileName));
    if (actionLogOpened) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_actionLogFileName = actionLogFileName;
    }
    qInfo("log files rotated to %s", qUtf8Printable(base));
    if (!removed.isEmpty()) {
        qInfo("log folder above its cap of %lld bytes: removed the oldest %d files, from %s to %s", cap,
            int(removed.size()), qUtf8Printable(removed.first()), qUtf8Printable(removed.last()));
    }
    for (const QString& name : qAsConst(failed))
        qWarning("log folder above its cap: cannot remove %s", qUtf8Printable(name));
    return actionLogOpened;
}

QString LogMgr::getLogFileName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logFileName;
}

QString LogMgr::getActionLogFileName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_actionLogFileName;
}

QString LogMgr::formatRecord(int type, const QMessageLogContext& context, const QString& message)
{
    // Put together piece by piece so a marker such as "%1" in the message stays as it is.
    const QString function
        = context.function ? trimFunctionName(QString::fromUtf8(context.function)) : QString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return QString::number(now) + QLatin1Char(' ')
        + TimeUtil::formatMSecsUtc8(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"), now) + QStringLiteral(" - ")
        + levelTag(type) + QStringLiteral(" - ") + QString::number(currentThreadId()) + QStringLiteral(" - ")
        + function + QLatin1Char(':') + QString::number(context.line) + QStringLiteral(" - ")
        + LogText::maskSecrets(message);
}

QString LogMgr::levelTag(int type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("D");
    case QtWarningMsg:
        return QStringLiteral("W");
    case QtCriticalMsg:
        return QStringLiteral("E");
    case QtFatalMsg:
        return QStringLiteral("FATAL");
    case QtInfoMsg:
        return QStringLiteral("I");
    default:
        return QStringLiteral("unknown");
    }
}

QString LogMgr::trimFunctionName(const QString& function)
{
    const int pos = function.indexOf(QLatin1Char('('));
    return pos < 0 ? function : function.left(pos);
}

QString LogMgr::nextLogBaseName(const QString& date)
{
    QVector<FileListEntry> entries;
    FileListUtil::listFiles(
        entries, PathUtil::joinPath(PathUtil::getLogDir(), QStringLiteral("norvale_*%1*.log").arg(date)));
    int index = 0;
    for (const FileListEntry& entry : qAsConst(entries)) {
        if (entry.fileName.contains(QLatin1String("uploaded")))
            continue;
        const int found = parseLogIndex(entry.fileName);
        if (found >= index)
            index = found + 1;
    }
    return makeLogBaseName(index, date);
}

QString LogMgr::makeLogBaseName(int index, const QString& date)
{
    // The possible id is the user's login text: keep it from naming a path outside the log folder.
    QString possibleId = PossibleIdUtil::getPossibleId();
    possibleId.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    possibleId.remove(QChar(0));
    return QStringLiteral("norvale_%1_%2_%3.%4")
        .arg(QLatin1String(APP_VERSION), possibleId, date, QString::number(index));
}

int LogMgr::parseLogIndex(const QString& fileName)
{
    const QStringList parts = fileName.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return -1;
    const int fromEnd = fileName.contains(QLatin1String(".action.")) ? 3 : 2;
    if (parts.size() < fromEnd)
        return -1;
    bool ok = false;
    const int index = parts.at(parts.size() - fromEnd).toInt(&ok, 10);
    return ok ? index : -1;
}

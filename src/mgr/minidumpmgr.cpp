/*
 * Keeps a prepared crash context current, so that a signal handler can write a dump without Qt or
 * the heap, and also writes dumps on request from normal code. refreshCrashContext() gathers
 * paths, version, id and clock offsets and publishes them together;
 * mireloUnhandledExceptionFilter() only reads what was published. DumpMiniDump() does not use the
 * context and works out its values anew. Both end in CrashDumpWriter::writeDump and enter the dump
 * in the action log only when it succeeded.
 */
#include "mgr/minidumpmgr.h"

#include "mgr/actionlog.h"
#include "mgr/signalqueuemgr.h"
#include "platform/signalsafetext.h"
#include "utility/constants.h"
#include "utility/pathutil.h"
#include "utility/possibleidutil.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_contextMutex; // serialises refreshCrashContext and the engine-log paths below
QString g_engineLogDir;
QString g_engineLogFileName;

// Cuts the text to capacity - 1 bytes so that the terminator fits: with capacity 8, a 10-byte text
// keeps 7 bytes and a NUL. The capacity must be at least 1, because 0 - 1 wraps to a huge unsigned
// value.
void copyText(char* target, std::size_t capacity, const QByteArray& text)
{
    const std::size_t length = std::min<std::size_t>(capacity - 1, static_cast<std::size_t>(text.size()));
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

// Seconds east of UTC, for example 28800 at UTC+8, with daylight saving as it stands now.
long currentUtcOffsetSecs()
{
    return static_cast<long>(QDateTime::currentDateTime().offsetFromUtc());
}

} // namespace

void MiniDumpMgr::init()
{
    qWarning("MiniDumpMgr::init");
    if (!CrashDumpWriter::installCrashHandlers(&MiniDumpMgr::mireloUnhandledExceptionFilter))
        qCritical("installing the crash handlers failed");
    refreshCrashContext();
    // Queued: the classroom sets the time offset while it opens.
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_classroom_open, this,
        &MiniDumpMgr::slot_refreshCrashContext,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void MiniDumpMgr::slot_refreshCrashContext()
{
    refreshCrashContext();
}

// Any value other than crash reads as "frozen". The crash handler spells out "crash" itself
// because it cannot build a QString, so the two spellings must stay the same.
QString MiniDumpMgr::getDumpTypeName(DumpType type)
{
    return type == crash ? QStringLiteral("crash") : QStringLiteral("frozen");
}

// Each replaced character gives one '_', so "a b/c" becomes "a_b_c". Different texts can end up
// equal: "a b" and "a/b" both give "a_b".
QString MiniDumpMgr::fileNamePart(const QString& text)
{
    QString safe = text;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.@-]")), QStringLiteral("_"));
    return safe;
}

void MiniDumpMgr::refreshCrashContext()
{
    std::lock_guard<std::mutex> lock(g_contextMutex);
    // Starts from a fresh context, so engine-log paths of an earlier engine do not survive once
    // the name is empty.
    CrashDumpWriter::CrashContext context;
    const QString logDir = PathUtil::getDumpDir();
    copyText(context.dumpDir, sizeof(context.dumpDir), QFile::encodeName(logDir));
    copyText(context.version, sizeof(context.version), QByteArrayLiteral(APP_VERSION));
    copyText(context.possibleId, sizeof(context.possibleId),
        QFile::encodeName(fileNamePart(PossibleIdUtil::getPossibleId())));
    context.utcOffsetSecs = currentUtcOffsetSecs();

    const QString actionLogPath = ActionLog::instance()->currentFilePath();
    if (!actionLogPath.isEmpty()) {
        // Opened now because the handler cannot encode a path with Qt. O_APPEND puts a crash entry
        // at the end of the log however far it has grown since.
        context.actionLogFd
            = ::open(QFile::encodeName(actionLogPath).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // A failure here is only logged; the context is still published, so a crash can still be
        // dumped.
        if (context.actionLogFd < 0)
            qCritical("cannot open the action log %s for the crash handler", qUtf8Printable(actionLogPath));
    }
    context.actionTimeOffsetMs = ActionLog::instance()->timeOffset();

    if (!g_engineLogFileName.isEmpty()) {
        // Folder and name are joined without a separator, so "/tmp/eng/" and "a.log" give
        // "/tmp/eng/a.log", and the copy is named "norvale_a.log".
        copyText(context.engineLogSource, sizeof(context.engineLogSource),
            QFile::encodeName(g_engineLogDir + g_engineLogFileName));
        copyText(context.engineLogTarget, sizeof(context.engineLogTarget),
            QFile::encodeName(PathUtil::joinPath(logDir, QStringLiteral("norvale_") + g_engineLogFileName)));
    }
    // Published last, when all fields are filled, since a crash may read the context at any moment
    // afterwards.
    CrashDumpWriter::publishContext(context);
}

void MiniDumpMgr::setEngineLogFile(const QString& engineLogDir, const QString& engineLogFileName)
{
    {
        std::lock_guard<std::mutex> lock(g_contextMutex);
        g_engineLogDir = engineLogDir;
        // The name is a plain file name; a folder part would let the copy land outside the log folder.
        g_engineLogFileName = engineLogFileName.contains(QLatin1Char('/')) ? QString() : engineLogFileName;
    }
    // Called after the inner block has released g_contextMutex: refreshCrashContext() takes the
    // same non-recursive mutex and would deadlock otherwise.
    refreshCrashContext();
}

void MiniDumpMgr::mireloUnhandledExceptionFilter(const CrashDumpWriter::Fault& fault)
{
    // Signal handler: no Qt, no settings, no allocation; only the prepared context.
    SignalSafeText::writeStderrLine("program crashes!!mireloUnhandledExceptionFilter");
    const CrashDumpWriter::CrashContext* context = CrashDumpWriter::currentContext();
    if (!context) {
        SignalSafeText::writeStderrLine("no crash context prepared, no dump");
        return;
    }
    // Copied before the dump is tried, so a failing dump does not cost the engine log.
    CrashDumpWriter::copyFileIfAbsent(context->engineLogSource, context->engineLogTarget);

    CrashDumpWriter::NameParts parts;
    parts.dir = context->dumpDir;
    parts.typeName = "crash";
    parts.version = context->version;
    parts.possibleId = context->possibleId;
    parts.utcOffsetSecs = context->utcOffsetSecs;
    char path[1400];
    const int error = CrashDumpWriter::writeDump(parts, &fault, path, sizeof(path));
    SignalSafeText::writeStderrLine("dumpFilePath:", path);
    if (error != 0) {
        char code[24];
        SignalSafeText::formatDecimal(error, code, sizeof(code));
        SignalSafeText::writeStderrLine("CreateFile failed.err:", code);
        return;
    }
    // Large enough for the longest name: at most 1399 characters from path, 14 for the opening
    // text, the closing brace and the terminator make 1415.
    char info[1500];
    SignalSafeText::joinTexts(info, sizeof(info), "{dumpFileName:", SignalSafeText::baseName(path), "}");
    SignalSafeText::writeStderrLine("actionError -> actionName:app_crash, actionInfo:", info);
    CrashDumpWriter::appendActionEntry(*context, "app_crash", info);
}

QString MiniDumpMgr::DumpMiniDump(const CrashDumpWriter::Fault* fault, DumpType type)
{
    const QByteArray dir = QFile::encodeName(PathUtil::getDumpDir());
    const QByteArray typeName = getDumpTypeName(type).toLatin1();
    const QByteArray possibleId = QFile::encodeName(fileNamePart(PossibleIdUtil::getPossibleId()));
    // The parts hold bare pointers into the byte arrays above, which therefore have to live until
    // writeDump returns.
    CrashDumpWriter::NameParts parts;
    parts.dir = dir.constData();
    parts.typeName = typeName.constData();
    parts.version = APP_VERSION;
    parts.possibleId = possibleId.constData();
    parts.utcOffsetSecs = currentUtcOffsetSecs();

    QByteArray path(2048, '\0');
    const int error
        = CrashDumpWriter::writeDump(parts, fault, path.data(), static_cast<std::size_t>(path.size()));
    // The path is composed before the file is created, so a failed creation still names it.
    const QString dumpFilePath = QFile::decodeName(path.constData());
    qInfo("dumpFilePath:%s", qUtf8Printable(dumpFilePath));
    if (error != 0) {
        qCritical("CreateFile failed.err:%d", error);
        return QString();
    }
    ActionLog::instance()->ErrorInfo(
        type == crash ? QStringLiteral("app_crash") : QStringLiteral("app_frozen"),
        QStringLiteral("{dumpFileName:%1}").arg(QFileInfo(dumpFilePath).fileName()));
    return dumpFilePath;
}

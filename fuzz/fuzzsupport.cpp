/*
 * Prepares the process a fuzz target runs in, cuts a raw input in two, and turns a broken property
 * into an abort that the fuzzer records as a crash.
 */
#include "fuzzsupport.h"

#include "mgr/actionlog.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace FuzzSupport {

namespace {
// QCoreApplication keeps a reference to argc and the argv pointer, so both must outlive it.
int g_argc = 1;
char g_name[] = "norvale-fuzz";
char* g_argv[] = {g_name, nullptr};

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
    // A fatal message still ends the process: Qt aborts after the handler returns.
}
} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("NORVALE_FUZZ_VERBOSE"))
        qInstallMessageHandler(&dropMessage);
    new QCoreApplication(g_argc, g_argv);
    ActionLog::instance()->init(QStringLiteral("/dev/null"));
}

std::pair<QByteArray, QByteArray> splitAtNul(const uint8_t* data, size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(data);
    const void* nul = size ? std::memchr(begin, 0, size) : nullptr;
    if (!nul)
        return {QByteArray(begin, int(size)), QByteArray()};
    const int head = int(static_cast<const char*>(nul) - begin);
    // The NUL itself belongs to neither part: the four bytes a, b, NUL, c give head 2, so "ab" and
    // "c".
    return {QByteArray(begin, head), QByteArray(begin + head + 1, int(size) - head - 1)};
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz property failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport

/*
 * Opens a shared library at run time and writes the addresses of its functions into the jump
 * slots. Both load() and loadOrExit() go through one guarded call of bind(), whose text result is
 * the whole state: empty means bound, anything else is the reason that later calls report again.
 */
#include "platform/lazylibrary.h"

#include <QStringList>
#include <QVector>
#include <QtDebug>
#include <dlfcn.h>

LazyLibrary::LazyLibrary(const char* name, const char* const* files, int fileCount,
    const char* const* symbols, int symbolCount, void** jumpSlots)
    : m_name(name)
    , m_files(files)
    , m_fileCount(fileCount)
    , m_symbols(symbols)
    , m_symbolCount(symbolCount)
    , m_slots(jumpSlots)
{
}

bool LazyLibrary::load(QString* error)
{
    // Concurrent callers wait here until the first one has finished, so m_failure can be read
    // below without a lock. A failure is final: bind() is not tried again.
    std::call_once(
        m_once, [this] {
            m_failure = bind();
            if (!m_failure.isEmpty())
                qCritical().noquote()
                    << QStringLiteral("%1 is not available: %2").arg(QLatin1String(m_name), m_failure);
        });
    if (!m_failure.isEmpty() && error)
        *error = m_failure;
    return m_failure.isEmpty();
}

void LazyLibrary::loadOrExit()
{
    QString error;
    if (!load(&error))
        qFatal("%s is not available: %s", m_name, qUtf8Printable(error));
}

QString LazyLibrary::bind()
{
    QVector<void*> handles;
    for (int i = 0; i < m_fileCount; ++i) {
        // RTLD_NOW makes an unresolved function fail here, not at its first call later.
        void* handle = ::dlopen(m_files[i], RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            return QStringLiteral("cannot open %1: %2")
                .arg(QLatin1String(m_files[i]), QString::fromLocal8Bit(::dlerror()));
        }
        handles.append(handle); // kept open for the process's life
    }
    QVector<void*> addresses(m_symbolCount, nullptr);
    QStringList missing;
    for (int i = 0; i < m_symbolCount; ++i) {
        // Looked up file by file, never in the program itself, whose own entry of that name is the
        // jump that leads here.
        for (void* handle : qAsConst(handles)) {
            addresses[i] = ::dlsym(handle, m_symbols[i]);
            if (addresses.at(i))
                break;
        }
        if (!addresses.at(i))
            missing.append(QLatin1String(m_symbols[i]));
    }
    if (!missing.isEmpty())
        return QStringLiteral("the library lacks %1").arg(missing.join(QStringLiteral(", ")));
    // Slots are written only after every name was found, so a failed bind leaves all of them as
    // they were.
    for (int i = 0; i < m_symbolCount; ++i)
        m_slots[i] = addresses.at(i);
    return QString();
}

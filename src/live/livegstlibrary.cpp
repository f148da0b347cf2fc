#include "live/livegstlibrary.h"

#include <QtDebug>
#include <mutex>

#ifdef NORVALE_LAZY_GSTREAMER
#include <QStringList>
#include <QVector>
#include <dlfcn.h>

// From the generated table (cmake/NorvaleLazyGstreamer.cmake): the names of the bound functions,
// in the order of their jump slots, and the slots.
extern "C" const char* const norvale_gst_symbol_names[];
extern "C" const int norvale_gst_symbol_count;
extern "C" void* norvale_gst_slots[];

namespace {
// The libraries that hold the listed functions; the ones they need come with them.
const char* const kLibraries[]
    = {"libgstreamer-1.0.so.0", "libgstbase-1.0.so.0", "libgstapp-1.0.so.0", "libgstvideo-1.0.so.0",
        "libgstaudio-1.0.so.0", "libgstwebrtc-1.0.so.0", "libgstsdp-1.0.so.0", "libgobject-2.0.so.0"};

QString bindAll()
{
    QVector<void*> handles;
    for (const char* name : kLibraries) {
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return QStringLiteral("cannot open %1: %2")
                .arg(QLatin1String(name), QString::fromLocal8Bit(::dlerror()));
        handles.append(handle); // kept open for the process's life
    }
    QVector<void*> addresses(norvale_gst_symbol_count, nullptr);
    QStringList missing;
    for (int i = 0; i < norvale_gst_symbol_count; ++i) {
        // Looked up library by library (never in the program itself, whose own entry of the same
        // name is the jump that leads here).
        for (void* handle : qAsConst(handles)) {
            addresses[i] = ::dlsym(handle, norvale_gst_symbol_names[i]);
            if (addresses.at(i))
                break;
        }
        if (!addresses.at(i))
            missing.append(QLatin1String(norvale_gst_symbol_names[i]));
    }
    if (!missing.isEmpty())
        return QStringLiteral("GStreamer lacks %1").arg(missing.join(QStringLiteral(", ")));
    for (int i = 0; i < norvale_gst_symbol_count; ++i)
        norvale_gst_slots[i] = addresses.at(i);
    return QString();
}
} // namespace

// Called by a jump whose slot is not bound yet (a GStreamer call before the engine started): binds
// every slot, or ends the process with the reason, as a missing library would at start-up.
extern "C" __attribute__((visibility("hidden"))) void norvale_gst_bind_all()
{
    QString error;
    if (!LiveGstLibrary::load(&error))
        qFatal("live: GStreamer is not available: %s", qUtf8Printable(error));
}
#endif

namespace LiveGstLibrary {

bool load(QString* error)
{
#ifdef NORVALE_LAZY_GSTREAMER
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        failure = bindAll();
        if (!failure.isEmpty())
            qCritical().noquote() << "live: GStreamer is not available:" << failure;
    });
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
#else
    Q_UNUSED(error)
    return true;
#endif
}

} // namespace LiveGstLibrary

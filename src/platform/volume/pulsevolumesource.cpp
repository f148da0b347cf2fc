// The master volume of the desktop's sound server, the module libnorvale-volume.so: only a process
// that reads the volume loads libpulse.

#include "platform/systemvolumesource.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>
#include <pulse/pulseaudio.h>

namespace {

// The state of one read, shared with libpulse's callbacks.
struct VolumeQuery
{
    QByteArray defaultSink;
    bool serverInfoDone = false;
    bool sinkDone = false;
    bool sinkFound = false;
    double scalar = 0.0;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* query = static_cast<VolumeQuery*>(userdata);
    // libpulse's strings live only as long as the callback, so the name is copied.
    if (info && info->default_sink_name)
        query->defaultSink = QByteArray(info->default_sink_name);
    // Set without info as well, so a failed request ends the wait instead of using up the
    // time-out.
    query->serverInfoDone = true;
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto* query = static_cast<VolumeQuery*>(userdata);
    // A sink query calls back once for a sink and again with eol set: positive at the end of the
    // list, negative on an error. Either one ends the wait, and sinkFound tells whether a sink
    // came before it.
    if (eol != 0) {
        query->sinkDone = true;
        return;
    }
    if (info && !query->sinkFound) {
        // The channels are averaged into one value: 32768 against PA_VOLUME_NORM (65536) gives
        // 0.5, and a boosted sink gives more than 1.0.
        query->scalar = static_cast<double>(pa_cvolume_avg(&info->volume)) / PA_VOLUME_NORM;
        query->sinkFound = true;
    }
}

// Runs the main loop until done() holds or the deadline passes; false on time-out or loop failure.
template <typename Done>
bool runUntil(pa_mainloop* loop, const QElapsedTimer& clock, int timeoutMs, Done done)
{
    while (!done()) {
        // The clock runs from the start of the read, so all waits share one time-out. With 1000 ms
        // allowed and 300 gone, this wait may poll for 700 ms, passed on as 700000 microseconds.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (pa_mainloop_prepare(loop, static_cast<int>(left * 1000)) < 0 || pa_mainloop_poll(loop) < 0
            || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// The desktop's sound server through libpulse: the volume of its default sink. Every step is bounded
// by the time-out, so a server that never answers cannot hold the caller.
class PulseVolumeSource : public SystemVolumeSource
{
public:
    explicit PulseVolumeSource(int timeoutMs);
    bool readMasterVolume(double& scalar, int& errorCode) override;

private:
    int m_timeoutMs;
};

} // namespace

PulseVolumeSource::PulseVolumeSource(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

bool PulseVolumeSource::readMasterVolume(double& scalar, int& errorCode)
{
    QElapsedTimer clock;
    clock.start();
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) {
        errorCode = -PA_ERR_INTERNAL;
        return false;
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "norvale-volume");
    bool ok = false;
    // Stands when no context could be made; the other failures replace it. It is also left in
    // place on success, so callers may look at errorCode only after a false return.
    errorCode = -PA_ERR_CONNECTIONREFUSED;
    // Must outlive the loop and the context, because the callbacks write into it through a raw
    // pointer.
    VolumeQuery query;
    // PA_CONTEXT_NOAUTOSPAWN keeps a mere reading of the volume from starting a sound server.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // The wait also ends when the connection fails or is terminated, so a true result does not
        // yet mean ready; the state is looked at again below.
        const bool ready = runUntil(loop, clock, m_timeoutMs, [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready) {
            errorCode = -PA_ERR_TIMEOUT;
        } else if (pa_context_get_state(context) != PA_CONTEXT_READY) {
            errorCode = -pa_context_errno(context);
        } else {
            pa_operation* operation = pa_context_get_server_info(context, &onServerInfo, &query);
            const bool gotServer
                = operation && runUntil(loop, clock, m_timeoutMs, [&query] { return query.serverInfoDone; });
            // Gives up only this reference to the operation and does not cancel it.
            if (operation)
                pa_operation_unref(operation);
            operation = gotServer && !query.defaultSink.isEmpty() ? pa_context_get_sink_info_by_name(
                            context, query.defaultSink.constData(), &onSinkInfo, &query)
                                                                  : nullptr;
            const bool gotSink
                = operation && runUntil(loop, clock, m_timeoutMs, [&query] { return query.sinkDone; });
            if (operation)
                pa_operation_unref(operation);
            if (gotSink && query.sinkFound) {
                // The caller's scalar is written only here and keeps its value on failure.
                scalar = query.scalar;
                ok = true;
            } else {
                errorCode = !gotServer || (gotSink && !query.sinkFound) || query.defaultSink.isEmpty()
                    ? -PA_ERR_NOENTITY
                    : -PA_ERR_TIMEOUT;
            }
        }
        // The context works through the loop's API, so it is disconnected and released before the
        // loop is freed.
        pa_context_disconnect(context);
    } else if (context) {
        errorCode = -pa_context_errno(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return ok;
}

// C linkage keeps the symbol unmangled; it must stay equal to kSystemVolumeSourceSymbol, by which
// the module's entry is looked up.
extern "C" Q_DECL_EXPORT SystemVolumeSource* norvale_volume_source_v1(int timeoutMs)
{
    return new PulseVolumeSource(timeoutMs);
}

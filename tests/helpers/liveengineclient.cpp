// A lesson member with the client's whole live engine (RtcEngine on the virtual devices: a test
// camera and tone) and its default media channel on the Janus server of the environment
// (NORVALE_LIVE_JANUS_URL), driven by JSON command lines on stdin, reporting every live event and
// the pictures its views get as JSON lines on stdout ({"event": name, "args": [...]}).
//
// Commands: start {uid}, join {channel, key}, view {uid}, muteLocalVideo {mute},
// send {to, text, uuid}, leave, release.

#include "live/izolivevideoview.h"
#include "live/rtcengine.h"
#include "live/streammessenger.h"
#include "live/zoliveerror.h"
#include "live/zoliveparams.h"
#include "live/zoliveutils.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QThread>
#include <QVariantMap>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void report(const QString& event, const QJsonArray& args = {})
{
    QJsonObject line;
    line.insert(QStringLiteral("event"), event);
    line.insert(QStringLiteral("args"), args);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonValue payloadJson(const KxAny& payload)
{
    if (payload.isEmpty())
        return QJsonValue();
    if (payload.type() == typeid(QString))
        return kxAnyCast<QString>(payload);
    if (payload.type() == typeid(int))
        return kxAnyCast<int>(payload);
    if (payload.type() == typeid(bool))
        return kxAnyCast<bool>(payload);
    if (payload.type() == typeid(QVariantMap))
        return QJsonObject::fromVariantMap(kxAnyCast<QVariantMap>(payload));
    if (payload.type() == typeid(ZoLiveError)) {
        const ZoLiveError error = kxAnyCast<ZoLiveError>(payload);
        return QJsonObject {{"code", error.code}, {"message", error.message}};
    }
    return QStringLiteral("?");
}

// A view that counts the pictures of one member (on the GUI thread, as a widget would).
class CountingView : public IZoLiveVideoView
{
public:
    explicit CountingView(const QString& uid)
        : m_uid(uid)
    {
    }
    ZoLiveRenderMode getRenderMode() const override { return ZoLiveRenderFit; }
    void onFrame(const ZoLiveVideoFramePtr& frame) override
    {
        ++m_frames;
        if (m_frames % 5 == 1)
            report(QStringLiteral("frames"), {m_uid, double(m_frames), frame->width(), frame->height()});
    }
    void clear() override { }
    QSize getRenderSize() const override { return QSize(320, 240); }

private:
    QString m_uid;
    qint64 m_frames = 0;
};

const char* const kEvents[] = {ZoLiveEvent::JoinSuccess, ZoLiveEvent::JoinFail, ZoLiveEvent::UserJoin,
    ZoLiveEvent::UserLeave, ZoLiveEvent::UserCameraMute, ZoLiveEvent::NetworkStatus,
    ZoLiveEvent::StreamMessage, ZoLiveEvent::UserForceOffline, ZoLiveEvent::UserNetworkDisconnect,
    ZoLiveEvent::EngineInit, ZoLiveEvent::EngineInitFail};

class Client : public QObject
{
public:
    Client()
    {
        for (const char* name : kEvents)
            ZoLiveUtils::instance()->registEventHandle(QLatin1String(name), &Client::onLiveEvent, this);
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
    }
    ~Client() override
    {
        RtcEngine::instance()->release();
        m_views.clear();
        for (const char* name : kEvents)
            ZoLiveUtils::instance()->removeEventHandle(QLatin1String(name), &Client::onLiveEvent, this);
    }

    void onLiveEvent(const QString& name, const KxAny& payload)
    {
        const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        report(QStringLiteral("live"), {name, payloadJson(payload), onMain});
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got <= 0) {
            m_input->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_pending.append(buffer, int(got));
        int end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QJsonObject command = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            run(command);
        }
    }

    void run(const QJsonObject& command)
    {
        RtcEngine* engine = RtcEngine::instance();
        const QString name = command.value("cmd").toString();
        if (name == QLatin1String("start")) {
            ZoLiveInitParams params;
            params.userId = command.value("uid").toString();
            ZoLiveUtils::instance()->setInitParams(params);
            engine->start();
        } else if (name == QLatin1String("join")) {
            ZoLiveJoinParams params;
            params.channelId = command.value("channel").toString();
            params.channelName = params.channelId;
            params.channelKey = command.value("key").toString();
            ZoLiveUtils::instance()->setJoinParams(params);
            report(QStringLiteral("joinCalled"), {engine->joinChannel()});
        } else if (name == QLatin1String("view")) {
            const QString uid = command.value("uid").toString();
            auto view = std::make_unique<CountingView>(uid);
            engine->setupRemoteVideo(view.get(), uid.toUInt());
            m_views.insert(uid, std::shared_ptr<CountingView>(std::move(view)));
        } else if (name == QLatin1String("muteLocalVideo")) {
            engine->muteLocalVideo(command.value("mute").toBool());
        } else if (name == QLatin1String("send")) {
            if (StreamMessenger* messenger = engine->streamMessenger()) {
                messenger->sendStreamMessage(command.value("to").toString(), command.value("text").toString(),
                    command.value("uuid").toString());
            }
        } else if (name == QLatin1String("leave")) {
            engine->leaveChannel();
        } else if (name == QLatin1String("release")) {
            engine->release();
        }
    }

    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
    QHash<QString, std::shared_ptr<CountingView>> m_views;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The test camera and tone: no devices on a test machine.
    qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
    auto client = std::make_unique<Client>();
    report(QStringLiteral("ready"));
    const int status = app.exec();
    client.reset();
    return status;
}

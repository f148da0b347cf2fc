#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>
#include <functional>

// A plain MQTT client for tests (Paho's asynchronous library, waited on): it watches topics
// (wildcards allowed) and publishes texts exactly as given, so a test can see what really went over
// the broker and can inject messages no client would build.
class RawMqtt
{
public:
    struct Message
    {
        QString topic;
        QString text;
    };

    RawMqtt();
    ~RawMqtt();
    RawMqtt(const RawMqtt&) = delete;
    RawMqtt& operator=(const RawMqtt&) = delete;

    // Connects as userName with password, or without a user name as the test broker's observer
    // (MosquittoBroker::kObserverUser: reads everything, writes the classroom topics).
    bool connect(const QString& serverUri, const QString& clientId, const QString& userName = QString(),
        const QString& password = QString());
    // Connects as a member's login with the client id the broker binds it to (the only one it
    // admits that login under); a second connection of the same login replaces the first.
    bool connectAsMember(const QString& serverUri, const QString& userName, const QString& password);
    // Connects with no user name at all, as an outsider would.
    bool connectAnonymously(const QString& serverUri, const QString& clientId);
    // False before a connection and once the broker has closed it.
    bool isConnected() const;
    bool subscribe(const QString& topicFilter);
    bool publish(const QString& topic, const QString& text);
    void disconnect();

    // Called on the library's thread for every message as it arrives, before it is stored (set it
    // before subscribing).
    void setArrivalHook(std::function<void(const Message&)> hook) { m_hook = std::move(hook); }

    QVector<Message> messages() const;
    QVector<Message> messagesOn(const QString& topic) const;
    void clear();

private:
    bool connectAs(
        const QString& serverUri, const QString& clientId, const QString& userName, const QString& password);
    static int onArrived(void* context, char* topicName, int topicLength, void* message);
    // Runs request(options) and waits (bounded) for its completion; true on success.
    template <typename Request> bool wait(Request request);

    void* m_client = nullptr;
    mutable QMutex m_mutex;
    QVector<Message> m_messages;
    std::function<void(const Message&)> m_hook;
};

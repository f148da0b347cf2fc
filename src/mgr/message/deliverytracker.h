#pragma once

#include <QHash>
#include <QString>
#include <deque>

// The messages followed for their delivery (the chat lines), by delivery id. A message goes out on
// the confirming transports that took it (signalling, MQTT); it is delivered at the first
// confirmation and failed only when no transport is left that may still confirm it. A failed
// record keeps its text for a resend; at most kMaxFailed failed records are kept (the oldest
// failure is forgotten first), and every record ends with the lesson (clear()). Plain record, GUI
// thread only.
class DeliveryTracker
{
public:
    // What a transport's report settles.
    enum class Outcome
    {
        None, // nothing: not followed, reported on before, or another transport may still deliver it
        Delivered,
        Failed,
    };
    static constexpr int kMaxFailed = 200;

    // Follows a message sent as text under deliveryId: signallingPending when the signalling
    // transport took it, mqttToken > 0 when the MQTT client took it. A record followed under the same
    // id before is replaced.
    void track(const QString& deliveryId, const QString& text, bool signallingPending, int mqttToken);
    // The signalling transport's report on deliveryId.
    Outcome onSignallingReport(const QString& deliveryId, bool delivered);
    // The MQTT client's report on token; deliveryId (when given) gets the message it belongs to, empty
    // for a token nobody follows.
    Outcome onMqttReport(int token, bool delivered, QString* deliveryId = nullptr);
    // The text of a failed message; false when deliveryId is not a failed one.
    bool failedText(const QString& deliveryId, QString* text) const;
    // A failed message went out again: it waits on the transports that took it this time. False
    // (nothing changes) when deliveryId is not a failed one or no transport took it.
    bool resent(const QString& deliveryId, bool signallingPending, int mqttToken);
    // Forgets every record: the lesson ended.
    void clear();

    int count() const { return m_deliveries.size(); }
    int failedCount() const { return int(m_failedOrder.size()); }
    bool isFollowed(const QString& deliveryId) const { return m_deliveries.contains(deliveryId); }
    bool isFailed(const QString& deliveryId) const;

private:
    struct Delivery
    {
        QString text;
        bool signallingPending = false;
        int mqttToken = -1; // pending while > 0
        bool failed = false;
    };
    Outcome settle(const QString& deliveryId, bool signalling, bool delivered);
    void forget(const QString& deliveryId);
    void dropFromFailed(const QString& deliveryId);

    QHash<QString, Delivery> m_deliveries;
    QHash<int, QString> m_byToken;
    std::deque<QString> m_failedOrder; // oldest failure first
};

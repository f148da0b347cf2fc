/*
 * Follows each sent message until one transport confirms it or the last pending one gives up.
 * Reports from both transports end in settle(), the MQTT ones after their token is translated to a
 * delivery id. A record is either pending or failed; failed ones are also listed in m_failedOrder,
 * and the three containers must be changed together.
 */
#include "mgr/message/deliverytracker.h"

#include <algorithm>

void DeliveryTracker::track(
    const QString& deliveryId, const QString& text, bool signallingPending, int mqttToken)
{
    if (deliveryId.isEmpty())
        return;
    // Removes the old token and failure entry too, so nothing of the earlier send can settle the
    // new record.
    forget(deliveryId);
    Delivery& delivery = m_deliveries[deliveryId];
    delivery.text = text;
    delivery.signallingPending = signallingPending;
    delivery.mqttToken = mqttToken;
    if (mqttToken > 0)
        m_byToken.insert(mqttToken, deliveryId);
}

DeliveryTracker::Outcome DeliveryTracker::onSignallingReport(const QString& deliveryId, bool delivered)
{
    return settle(deliveryId, true, delivered);
}

DeliveryTracker::Outcome DeliveryTracker::onMqttReport(int token, bool delivered, QString* deliveryId)
{
    // take() uses the token up, so a second report on it finds no id.
    const QString id = m_byToken.take(token);
    if (deliveryId)
        *deliveryId = id;
    if (id.isEmpty())
        return Outcome::None;
    const auto found = m_deliveries.constFind(id);
    if (found == m_deliveries.cend() || found->mqttToken != token)
        return Outcome::None; // an earlier send's token: the message went out again since
    return settle(id, false, delivered);
}

// Example: signalling fails while token 7 is pending, which gives None. If MQTT then confirms, the
// result is Delivered; if it fails as well, Failed.
DeliveryTracker::Outcome DeliveryTracker::settle(const QString& deliveryId, bool signalling, bool delivered)
{
    auto found = m_deliveries.find(deliveryId);
    if (found == m_deliveries.end() || found->failed)
        return Outcome::None;
    if (signalling)
        found->signallingPending = false;
    else
        found->mqttToken = -1;
    if (delivered) {
        // Forgetting the record also drops a token still pending, so the slower transport's report
        // has no effect.
        forget(deliveryId);
        return Outcome::Delivered;
    }
    if (found->signallingPending || found->mqttToken > 0)
        return Outcome::None;
    found->failed = true;
    m_failedOrder.push_back(deliveryId);
    // The newest failure is at the back, so the 201st pushes out the first. A failed record has no
    // pending token, so m_byToken needs no cleanup here.
    while (int(m_failedOrder.size()) > kMaxFailed) {
        const QString oldest = m_failedOrder.front();
        m_failedOrder.pop_front();
        m_deliveries.remove(oldest);
    }
    return Outcome::Failed;
}

bool DeliveryTracker::failedText(const QString& deliveryId, QString* text) const
{
    const auto found = m_deliveries.constFind(deliveryId);
    if (found == m_deliveries.cend() || !found->failed)
        return false;
    if (text)
        *text = found->text;
    return true;
}

bool DeliveryTracker::resent(const QString& deliveryId, bool signallingPending, int mqttToken)
{
    auto found = m_deliveries.find(deliveryId);
    // With no transport to wait for, the record would never settle again, so it stays failed and
    // can be resent later.
    if (found == m_deliveries.end() || !found->failed || (!signallingPending && mqttToken <= 0))
        return false;
    found->failed = false;
    found->signallingPending = signallingPending;
    found->mqttToken = mqttToken;
    if (mqttToken > 0)
        m_byToken.insert(mqttToken, deliveryId);
    dropFromFailed(deliveryId);
    return true;
}

bool DeliveryTracker::isFailed(const QString& deliveryId) const
{
    const auto found = m_deliveries.constFind(deliveryId);
    return found != m_deliveries.cend() && found->failed;
}

void DeliveryTracker::clear()
{
    m_deliveries.clear();
    m_byToken.clear();
    m_failedOrder.clear();
}

void DeliveryTracker::forget(const QString& deliveryId)
{
    auto found = m_deliveries.find(deliveryId);
    if (found == m_deliveries.end())
        return;
    // A transport that reports later finds nothing.
    if (found->mqttToken > 0)
        m_byToken.remove(found->mqttToken);
    // A leftover entry would make failedCount() too high and use up a place under kMaxFailed.
    if (found->failed)
        dropFromFailed(deliveryId);
    m_deliveries.erase(found);
}

void DeliveryTracker::dropFromFailed(const QString& deliveryId)
{
    const auto at = std::find(m_failedOrder.begin(), m_failedOrder.end(), deliveryId);
    if (at != m_failedOrder.end())
        m_failedOrder.erase(at);
}

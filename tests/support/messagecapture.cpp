#include "support/messagecapture.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<MessageCapture> g_capture;
} // namespace

MessageCapture::MessageCapture()
{
    g_capture.storeRelease(this);
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture.storeRelease(nullptr);
}

QStringList MessageCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

bool MessageCapture::contains(const QString& text) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString& message : m_messages) {
        if (message.contains(text))
            return true;
    }
    return false;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    MessageCapture* capture = g_capture.loadAcquire();
    if (!capture)
        return;
    {
        QMutexLocker lock(&capture->m_mutex);
        capture->m_messages.append(message);
    }
    if (capture->m_previous)
        capture->m_previous(type, context, message);
}

/*
 * Follows one download and puts a picture on the target at each stage, through show(). The slots
 * show first and emit afterwards, so a receiver of the repeated signal finds the picture already
 * in place.
 */
#include "mgr/http/networkimagereplyholder.h"

#include "mgr/http/networkdownloadreplyholder.h"

#include <QFileInfo>
#include <QtDebug>

NetworkImageReplyHolder::NetworkImageReplyHolder(
    QObject* parent, NetWorkDownloadReplyHolder* holder, const ImageTarget& target)
    : QObject(parent)
    , m_holder(holder)
    , m_target(target)
{
    // Without a download nothing is connected, so the slots run only if called directly.
    if (!holder)
        return;
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onStart, this, &NetworkImageReplyHolder::slot_onStart);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &NetworkImageReplyHolder::slot_onSuccess);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &NetworkImageReplyHolder::slot_onFailure);
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onFinish, this, &NetworkImageReplyHolder::slot_onFinish);
}

NetWorkDownloadReplyHolder* NetworkImageReplyHolder::downloadHolder() const
{
    return m_holder;
}

void NetworkImageReplyHolder::slot_onStart()
{
    // An empty path or a missing file is skipped, and the target keeps whatever it showed before.
    if (!m_target.loadingImage.isEmpty() && QFileInfo::exists(m_target.loadingImage))
        show(m_target.loadingImage);
    emit signal_onStart();
}

void NetworkImageReplyHolder::slot_onFinish()
{
    emit signal_onFinish();
}

void NetworkImageReplyHolder::slot_onSuccess(QString filePath)
{
    qInfo("signal_onSuccess filePath:%s", qUtf8Printable(filePath));
    show(filePath);
    emit signal_onSuccess(filePath);
}

void NetworkImageReplyHolder::slot_onFailure(int errorCode)
{
    if (!m_target.failedImage.isEmpty() && QFileInfo::exists(m_target.failedImage))
        show(m_target.failedImage);
    emit signal_onFailure(errorCode);
}

void NetworkImageReplyHolder::show(const QString& imagePath)
{
    // Calling an empty std::function would throw, so it is tested first; an unset function and a
    // false result end in the same warning.
    if (!m_target.show || !m_target.show(imagePath))
        qWarning("image target widget is gone");
}

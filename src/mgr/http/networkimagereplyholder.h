#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class NetWorkDownloadReplyHolder;

// How a downloaded picture is shown. The caller decides what showing means (for a widget, its
// background); the holder only says which file to show and when.
struct ImageTarget
{
    // Shows the picture file at the path. Returns false when nothing could be shown (the widget it
    // draws on is gone, say); the holder logs that.
    std::function<bool(const QString& imagePath)> show;
    QString loadingImage; // shown while downloading; empty: none
    QString failedImage; // shown when the download fails; empty: none
};

// Shows the picture of a download through its target: the loading picture when it starts, the file
// when it arrives, the failure picture when it fails. Its own signals repeat the download's start,
// success and failure.
class NetworkImageReplyHolder : public QObject
{
    Q_OBJECT
public:
    NetworkImageReplyHolder(QObject* parent, NetWorkDownloadReplyHolder* holder, const ImageTarget& target);

    NetWorkDownloadReplyHolder* downloadHolder() const;

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onSuccess(QString filePath);
    void signal_onFailure(int errorCode);

public slots:
    void slot_onStart();
    void slot_onFinish();
    void slot_onSuccess(QString filePath);
    void slot_onFailure(int errorCode);

private:
    void show(const QString& imagePath);

    QPointer<NetWorkDownloadReplyHolder> m_holder;
    ImageTarget m_target;
};

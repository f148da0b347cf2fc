#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class NetWorkDownloadReplyHolder;

// Where and how a downloaded picture is shown.
struct ImageTarget
{
    QPointer<QWidget> widget; // the widget whose background shows the picture
    QString loadingImage; // shown while downloading; empty: none
    QString failedImage; // shown when the download fails; empty: none
    QString styleSheetSectionName; // the rule that gets the picture, e.g. "QLabel#labelAvatar"
    bool crop = false; // as background-image (true) or border-image (false)
};

// Shows the picture of a download on a widget: the loading picture when it starts, the file when
// it arrives, the failure picture when it fails. The widget may go away first; nothing is shown
// then. Its own signals repeat the download's start, success and failure.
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

#pragma once

#include "utility/download/downloadfileinfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class QLabel;
class QPushButton;

// Drives the advance download of one lesson's resource files and shows its state on one control of
// the lobby: on a push button as a text ("Download", a percentage or "Complete"), or on a label as a
// turning picture while the download runs and a finished icon once every file is there. The
// downloading is the resource manager's (DownloadResourceMgr), which runs one resource set at a time
// and reports every set's events; the indicator keeps to its own resource id. GUI thread only.
class DownloadClassResourceUtil : public QObject
{
public:
    explicit DownloadClassResourceUtil(QObject* parent = nullptr);

    // Binds the view (either may be null) and listens to the resource manager.
    void init(QPushButton* button, QLabel* label, bool useLabel);
    // Binds the indicator to a lesson's files and shows what is already on disk.
    void refreshDownloadStatus(const QString& resourceId, const QVector<DownloadFileInfo>& files);
    // Starts the resource manager's download of the bound files.
    void start();
    // True while the resource manager downloads the bound lesson.
    bool isDownloading() const;
    void setDownloadLabelPercent(double percent);

    QString resourceId() const { return m_resourceId; }
    bool isAnimating() const { return m_timer.isActive(); }

    void slot_classdownload_onSuccess(const QString& resourceId);
    void slot_classdownload_onFailure(const QString& resourceId, int errorCode);
    void slot_classdownload_progress(const QString& resourceId, double percent);
    void slot_abort(const QString& resourceId);
    void slot_timer_on_success();
    void slot_rotateIcon();

    static QString percentText(double percent);

private:
    void logOtherId(const QString& resourceId) const;
    void showFinishedIcon();

    QPointer<QPushButton> m_button;
    QPointer<QLabel> m_label;
    bool m_useLabel = false;
    QString m_resourceId;
    QVector<DownloadFileInfo> m_files;
    QTimer m_timer;
};

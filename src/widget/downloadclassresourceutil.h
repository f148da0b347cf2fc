#pragma once

#include "utility/download/downloadfileinfo.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class QLabel;
class QPushButton;

// Drives the advance download of one lesson's resource files through the resource manager
// (DownloadResourceMgr, one lesson at a time) and shows its state on one control: a button's text
// ("Download", the percentage, "Complete") or a label (a turning picture while the files come, a
// finished mark when all are there). The manager reports every lesson's events to all listeners;
// the indicator acts on its own lesson's only.
class DownloadClassResourceUtil : public QObject
{
public:
    static constexpr int kRotateIntervalMs = 300;
    static constexpr int kPromptSeconds = 2;

    explicit DownloadClassResourceUtil(QObject* parent = nullptr);
    ~DownloadClassResourceUtil() override;

    void init(QPushButton* button, QLabel* label, const bool useLabel);
    // Binds the indicator to a lesson and shows what is on disk already; a running download of the
    // same lesson takes the new list.
    void refreshDownloadStatus(const QString& resourceId, const QVector<DownloadFileInfo>& files);
    void start();
    bool isDownloading() const;
    void setDownloadLabelPercent(double percent);

    void slot_classdownload_onSuccess(const QString& resourceId);
    void slot_classdownload_onFailure(const QString& resourceId, int errorCode);
    void slot_classdownload_progress(const QString& resourceId, double percent);
    void slot_abort(const QString& resourceId);
    void slot_timer_on_success();
    void slot_rotateIcon();

    QString resourceId() const { return m_resourceId; }
    bool isAnimating() const { return m_timer.isActive(); }
    // The turning step shared by every indicator of the process.
    static int rotateCounter();

    static QString percentText(double percent);

private:
    void showFinished();
    void logMismatch(const QString& otherId) const;

    QPushButton* m_button = nullptr;
    QLabel* m_label = nullptr;
    bool m_useLabel = false;
    QString m_resourceId;
    QVector<DownloadFileInfo> m_files;
    QTimer m_timer;
};

#pragma once

#include "biz/httpapi/entity/classinfoentity.h"

#include <QPointer>
#include <QWidget>

class MultiFilesDownloadUtil;
class QLabel;
class QListWidgetItem;
class QMessageBox;
class QPushButton;
class TeacherVideoPlayerWidget;
class TeachingVideoRoster;

// A playable row of the teacher's video list: the video's picture with its name and a play button.
// Play warns first that teacher and students will not hear each other while the video plays, then
// closes any open teaching-video player and opens this video in a new one, maximised (when this
// row's own player was open, the new one opens as soon as it has closed).
class ListItemTeacherVideo : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherVideo(QWidget* parent = nullptr);
    ~ListItemTeacherVideo() override;

    // The lesson's roster, handed to the players this row opens.
    void setRoster(TeachingVideoRoster* roster);
    void bindData(const ClassInfoEntity& classInfo, QListWidgetItem* item, const VideoMaterial& video,
        const QString& videoFilePath, const QString& audioFilePath);
    void playVideo();
    TeacherVideoPlayerWidget* playerWidget() const;
    // The warning shown by the last press of play, while it is open.
    QMessageBox* warning() const;

signals:
    void signal_playVideo();

public slots:
    void on_btnPlay_clicked();
    void slot_player_close();

private:
    void afterWarning();

    QWidget* m_widgetItem;
    QWidget* m_thumb; // the video's picture
    QLabel* m_labelName;
    QPushButton* m_btnPlay;
    QListWidgetItem* m_item = nullptr;
    QString m_videoFilePath;
    QString m_audioFilePath;
    QPointer<TeacherVideoPlayerWidget> m_playerWidget;
    QPointer<TeachingVideoRoster> m_roster;
    QPointer<QMessageBox> m_warning;
    ClassInfoEntity m_classInfo;
    VideoMaterial m_video;
    bool m_bPlayLater = false;
};

// A row of the teacher's video list whose video is not downloaded yet: its name over its picture
// and a download button that fetches the video's sound track and then the video; the fill darkens
// the row as the download advances; on success the list replaces the row by a playable one, on
// failure the button comes back.
class ListItemTeacherVideoNotDownloaded : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherVideoNotDownloaded(QWidget* parent = nullptr);

    void bindData(const QString& materialId, QListWidgetItem* item, const VideoMaterial& video);
    int progressWidth() const;

signals:
    void signal_onDownloadOk(QListWidgetItem* item, VideoMaterial video);

public slots:
    void on_btnDownload_clicked();
    void slot_downloadProgress(double percent);
    void slot_onSuccess();
    void slot_onFailure(int errorCode);

private:
    QWidget* m_widgetRoot;
    QWidget* m_widgetContent;
    QWidget* m_thumb; // the video's picture
    QWidget* m_widgetProgress;
    QLabel* m_labelName;
    QPushButton* m_btnDownload;
    QListWidgetItem* m_item = nullptr;
    VideoMaterial m_video;
    QString m_materialId;
    QPointer<MultiFilesDownloadUtil> m_download;
};

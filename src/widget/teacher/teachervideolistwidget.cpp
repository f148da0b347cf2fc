/*
 * Decides from the files on disk which kind of row a video gets, and repeats that decision for a
 * single row once its download has finished. The class info must be stored before the rows are
 * built, because the file paths are formed from its material id.
 */
#include "widget/teacher/teachervideolistwidget.h"

#include "session/teacher/teachingvideoroster.h"
#include "widget/teacher/listitemteachervideo.h"

#include <QFile>
#include <QtDebug>

TeacherVideoListWidget::TeacherVideoListWidget(QWidget* parent)
    : BaseListWidgetContainer<VideoMaterial>(tr("Video"), parent)
{
    setObjectName(QStringLiteral("TeacherVideoListWidget"));
}

void TeacherVideoListWidget::setRoster(TeachingVideoRoster* roster)
{
    m_roster = roster;
}

void TeacherVideoListWidget::setData(const ClassInfoEntity& classInfo, const QVector<VideoMaterial>& videos)
{
    m_classInfo = classInfo;
    fillItems(videos);
    if (videos.isEmpty())
        showNoData(tr("no video"));
}

QWidget* TeacherVideoListWidget::createItemWidget(QListWidgetItem* item, const VideoMaterial& video)
{
    const QString mid = m_classInfo.material.mid;
    const QString videoPath = materialFilePath(mid, video.video);
    // No separate sound track: the video plays with its own sound.
    const QString soundPath = video.voice.isEmpty() ? QString() : materialFilePath(mid, video.voice);
    // Goes into the log only: a missing sound file does not keep the row from being playable.
    const bool soundExists = !soundPath.isEmpty() && QFile::exists(soundPath);
    // The name is tested as well as the path, since QFile::exists is also true for a folder.
    if (!video.video.isEmpty() && QFile::exists(videoPath)) {
        qInfo("video file:%s exists", qUtf8Printable(videoPath));
        auto* row = new ListItemTeacherVideo(listWidget());
        // The row gets the roster known now; a later setRoster does not change it.
        row->setRoster(m_roster);
        row->bindData(m_classInfo, item, video, videoPath, soundPath);
        return row;
    }
    qInfo("not both exists. videoFileExists:%d, audioFileExists:%d", 0, soundExists ? 1 : 0);
    auto* row = new ListItemTeacherVideoNotDownloaded(listWidget());
    connect(row, &ListItemTeacherVideoNotDownloaded::signal_onDownloadOk, this,
        &TeacherVideoListWidget::slot_onDownloadOk);
    row->bindData(mid, item, video);
    return row;
}

void TeacherVideoListWidget::slot_onDownloadOk(QListWidgetItem* item, VideoMaterial source)
{
    replaceItemWidget(item, source);
}

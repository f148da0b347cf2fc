#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "widget/teacher/basemateriallistwidget.h"

#include <QPointer>

class TeachingVideoRoster;

// The teacher's pop-up of the lesson's teaching videos: one row per video, playable when its video
// file is in the download folder, else with a download button (sound track, then video; the row
// becomes playable when both are there). "no video" in place of an empty list. An open player
// stays open when the pop-up closes.
class TeacherVideoListWidget : public BaseListWidgetContainer<VideoMaterial>
{
    Q_OBJECT
public:
    explicit TeacherVideoListWidget(QWidget* parent = nullptr);

    // The lesson's roster, handed to the players the rows open; before setData.
    void setRoster(TeachingVideoRoster* roster);
    void setData(const ClassInfoEntity& classInfo, const QVector<VideoMaterial>& videos);

    QListWidget* getListWidget() const override { return listWidget(); }
    QWidget* createItemWidget(QListWidgetItem* item, const VideoMaterial& video) override;

public slots:
    void slot_onDownloadOk(QListWidgetItem* item, VideoMaterial source);

private:
    ClassInfoEntity m_classInfo;
    QPointer<TeachingVideoRoster> m_roster;
};

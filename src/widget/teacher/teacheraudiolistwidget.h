#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "widget/teacher/basemateriallistwidget.h"

#include <QStringList>

// The teacher's pop-up of the lesson's teaching audio: one row per file, playable when the file is
// in the download folder, else with a download button (the row becomes playable when the download
// ends). "no audio" in place of an empty list. Closing it stops every row
// (SignalQueueMgr::signalAudioListWidgetClosed).
class TeacherAudioListWidget : public BaseListWidgetContainer<VoiceMaterial>
{
    Q_OBJECT
public:
    explicit TeacherAudioListWidget(QWidget* parent = nullptr);

    // urls and names pair by index; a missing name shows the file's name.
    void setData(const QString& materialId, const QStringList& urls, const QStringList& names);

    QListWidget* getListWidget() const override { return listWidget(); }
    QWidget* createItemWidget(QListWidgetItem* item, const VoiceMaterial& voice) override;

public slots:
    void slot_onDownloadOk(QListWidgetItem* item, VoiceMaterial voice);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_materialId;
};

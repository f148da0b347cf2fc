#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "utility/widget/mediamixingcontrolutil.h"

#include <QPointer>
#include <QWidget>

class NetWorkDownloadReplyHolder;
class QLabel;
class QListWidgetItem;
class MediaPlayer;
class QPushButton;
class QSlider;

// A playable row of the teacher's audio list: play/pause button, name, position slider and times.
// Playing mixes the file into the teacher's live audio (the students hear it) while a muted local
// player runs the slider and the times; the name turns red while playing. The player is made when
// the row starts playing and goes when the play ends, so a list holds no player while nothing
// plays. At most one row plays: the next start of any file mixing resets this row, and closing the
// list resets every row.
class ListItemTeacherAudio : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherAudio(QWidget* parent = nullptr);
    ~ListItemTeacherAudio() override;

    void bindData(QListWidgetItem* item, const VoiceMaterial& voice, const QString& audioFilePath);
    void setAudioNameStatus();
    const AudioMediaWithAgoraMixingControlUtil& controller() const { return m_mediaUtil; }
    // The local player while the row plays; null otherwise.
    MediaPlayer* player() const { return m_player; }
    QListWidgetItem* item() const { return m_item; }

public slots:
    void on_btnPlay_clicked();
    void slot_onPlay();
    void slot_onFinished();
    void slot_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void slot_onStartAudioMixing();
    void slot_list_widget_closed();

private:
    void makePlayer();
    void releasePlayer();

    QWidget* m_widgetRoot;
    QPushButton* m_btnPlay;
    QLabel* m_labelName;
    QSlider* m_sliderMedia;
    QLabel* m_labelCurTime;
    QLabel* m_labelWholeTime;
    MediaPlayer* m_player = nullptr;
    QString m_audioFilePath;
    AudioMediaWithAgoraMixingControlUtil m_mediaUtil;
    QListWidgetItem* m_item = nullptr;
};

// A row of the teacher's audio list whose file is not downloaded yet: name and a download button;
// the download darkens the row from the left as it advances and, when done, the list replaces the
// row by a playable one. A failure shows the button again (the fill stays).
class ListItemTeacherAudioNotDownloaded : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherAudioNotDownloaded(QWidget* parent = nullptr);

    void bindData(const QString& materialId, QListWidgetItem* item, const VoiceMaterial& voice);
    int progressWidth() const;

signals:
    void signal_onDownloadOk(QListWidgetItem* item, VoiceMaterial voice);

public slots:
    void on_btnDownload_clicked();
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_onSuccess(QString filePath);
    void slot_onFailure(int errorCode);
    void slot_onFinish();

private:
    QWidget* m_widgetRoot;
    QWidget* m_widgetProgress;
    QWidget* m_widgetContent;
    QLabel* m_labelAudioName;
    QPushButton* m_btnDownload;
    QListWidgetItem* m_item = nullptr;
    QPointer<NetWorkDownloadReplyHolder> m_holder;
    VoiceMaterial m_voice;
    QString m_materialId;
};

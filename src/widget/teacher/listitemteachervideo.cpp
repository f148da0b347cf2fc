/*
 * Builds the two kinds of row in the teacher's video list and carries out what their buttons
 * start. In a playable row a press runs from the warning to afterWarning, which makes open players
 * close, and then to playVideo, either directly or through slot_player_close once the row's own
 * player has gone. In a row still to be downloaded, the press hands the addresses to a downloader
 * whose signals move the fill, bring the button back or announce success to the list. Both rows
 * need bindData before their button is of use, since the presses work from the copies it keeps.
 */
#include "widget/teacher/listitemteachervideo.h"

#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "session/teacher/teachingvideoroster.h"
#include "utility/download/downloadutil.h"
#include "utility/download/multifilesdownloadutil.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "widget/teacher/teachervideoplayerwidget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtDebug>

namespace {
// The video's picture: a box of its own at the row's left, grey until the picture comes.
QWidget* thumbnail(QWidget* parent, const QRect& geometry)
{
    auto* thumb = new QWidget(parent);
    // The style rule below and the selector that both bindData methods pass to downloadImage match
    // this name, so a rename has to be made in all of them.
    thumb->setObjectName(QStringLiteral("widgetThumb"));
    thumb->setAttribute(Qt::WA_StyledBackground);
    thumb->setGeometry(geometry);
    thumb->setStyleSheet(
        QStringLiteral("QWidget#widgetThumb\n{\nborder-radius: 4px;\nbackground-color: #8ea9c8;\n}"));
    return thumb;
}

// The name within the label's lines, cut with an ellipsis when longer; the whole name as its tip.
void setName(QLabel* label, const QString& name, int lines)
{
    // Widths are measured in the label's own font and against its current width, so the label
    // needs its geometry before the name is set.
    const QFontMetrics metrics(label->font());
    QString shown = name;
    if (lines <= 1) {
        // The tall rectangle in the next condition leaves the height open: the text wraps at the
        // label's width and the result is the height it would need, which is then compared with
        // that of the allowed lines.
        shown = metrics.elidedText(name, Qt::ElideRight, label->width());
    } else if (metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, name).height()
        > lines * metrics.lineSpacing()) {
        // elidedText measures the text as one long line, so the budget is the width of all lines
        // together. Wrapping at words leaves gaps at the line ends, hence four average characters
        // less: with 98 pixels, 3 lines and an average of 7, the cut comes at 294 - 28 = 266
        // pixels.
        shown = metrics.elidedText(
            name, Qt::ElideRight, label->width() * lines - metrics.averageCharWidth() * 4);
    }
    label->setText(shown);
    // An empty tip removes the one a longer earlier name may have left.
    label->setToolTip(shown == name ? QString() : name);
}
} // namespace

// ---- ListItemTeacherVideo ----

ListItemTeacherVideo::ListItemTeacherVideo(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherVideo"));
    resize(300, 90);
    setFixedSize(300, 90);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ListItemTeacherVideo\n{\nbackground-color: #ffffff;\n}"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    // The margins leave 280 x 80 of the 300 x 90 row for the grey box, and the fixed positions
    // below count on that: the picture (64 high from 8) has 8 pixels above and below, the button
    // (34 high from 23) is centred at 40. The bottom margin is 0 because the next row's top margin
    // makes the gap.
    outer->setContentsMargins(10, 10, 10, 0);
    m_widgetItem = new QWidget(this);
    m_widgetItem->setObjectName(QStringLiteral("widgetItem"));
    m_widgetItem->setAttribute(Qt::WA_StyledBackground);
    m_widgetItem->setStyleSheet(
        QStringLiteral("QWidget#widgetItem\n{\nborder-radius: 6px;\nbackground-color: #f5f5f5;\n}"));
    outer->addWidget(m_widgetItem);
    auto* inner = new QHBoxLayout(m_widgetItem);
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    inner->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(m_widgetItem);
    content->setObjectName(QStringLiteral("widgetContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("QWidget#widgetContent\n{\nbackground: transparent;\n}"));
    inner->addWidget(content);
    // The picture on the left, the name beside it, the play button on the right: side by side.
    m_thumb = thumbnail(content, QRect(8, 8, 112, 64));
    m_labelName = new QLabel(QStringLiteral("TextLabel"), content);
    m_labelName->setObjectName(QStringLiteral("labelName"));
    m_labelName->setGeometry(130, 8, 98, 64);
    m_labelName->setWordWrap(true);
    m_labelName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labelName->setStyleSheet(QStringLiteral("color: #333333;\nfont-size: 14px;\nbackground: transparent;"));
    m_btnPlay = new QPushButton(content);
    m_btnPlay->setObjectName(QStringLiteral("btnPlay"));
    m_btnPlay->setGeometry(236, 23, 34, 34);
    m_btnPlay->setFixedSize(34, 34);
    m_btnPlay->setCursor(Qt::PointingHandCursor);
    m_btnPlay->setStyleSheet(QStringLiteral("QPushButton\n{\nborder-image: "
                                            "url(:/image/class/icon_teacher_video_play.png);\nbackground: "
                                            "transparent;\nborder: none;\n}"));
    connect(m_btnPlay, &QPushButton::clicked, this, &ListItemTeacherVideo::on_btnPlay_clicked);
}

ListItemTeacherVideo::~ListItemTeacherVideo()
{
    // The player outlives the list: it only stops reporting to this row.
    if (m_playerWidget)
        disconnect(m_playerWidget, nullptr, this, nullptr);
}

void ListItemTeacherVideo::setRoster(TeachingVideoRoster* roster)
{
    // Kept as a QPointer, so it turns null if the roster goes first. Each player gets the value
    // held when it is made; a later call does not reach a player already open.
    m_roster = roster;
}

TeacherVideoPlayerWidget* ListItemTeacherVideo::playerWidget() const
{
    return m_playerWidget;
}

QMessageBox* ListItemTeacherVideo::warning() const
{
    return m_warning;
}

void ListItemTeacherVideo::bindData(const ClassInfoEntity& classInfo, QListWidgetItem* item,
    const VideoMaterial& video, const QString& videoFilePath, const QString& audioFilePath)
{
    qInfo("bindData, audioFilePath:%s, videoFilePath:%s", qUtf8Printable(audioFilePath),
        qUtf8Printable(videoFilePath));
    // Copies are kept because playback starts long after this call, from playVideo, when the
    // caller's objects may be gone.
    m_classInfo = classInfo;
    m_video = video;
    m_item = item;
    m_videoFilePath = videoFilePath;
    m_audioFilePath = audioFilePath;
    setName(m_labelName, video.name, 3);
    // Without a picture address nothing is requested and the grey box stays.
    if (!video.pic.isEmpty())
        DownloadUtil::downloadImage(
            this, video.pic, m_thumb, QStringLiteral("QWidget#widgetThumb"), false, QString(), QString());
}

void ListItemTeacherVideo::on_btnPlay_clicked()
{
    qInfo("on_btnPlay_clicked");
    // A press while the warning is open is ignored, so warnings do not pile up. The box deletes
    // itself on closing, which empties this QPointer and lets the next press through.
    if (m_warning)
        return;
    m_warning = MessageBox::create(window(), QMessageBox::Warning,
        Translatelanguage::instance()->getText(QStringLiteral("mirelo")),
        tr("students will be unable to hear your voice when playing the video, vice versa .\n"
           "Pausing the video will make both sides be able to hear the other side again"),
        QMessageBox::Ok);
    m_warning->setObjectName(QStringLiteral("videoPlayWarning"));
    m_warning->setAttribute(Qt::WA_DeleteOnClose);
    m_warning->setWindowModality(Qt::ApplicationModal);
    // The box is shown with open(), which returns at once, so the rest of the work hangs on this
    // signal. It comes however the box is closed and the result is not looked at: the warning
    // informs, it does not offer a way to cancel.
    connect(m_warning, &QMessageBox::finished, this, &ListItemTeacherVideo::afterWarning);
    m_warning->open();
}

void ListItemTeacherVideo::afterWarning()
{
    // Every open teacher video player closes itself at once on this signal (this row's through
    // slot_player_close).
    Singleton<SignalQueueMgr>::instance()->signalVideoPlayerStart();
    // If the player reported its close during the signal above, slot_player_close has already
    // emptied the pointer and playback starts below. If the pointer is still set, the flag leaves
    // the start to slot_player_close. The signal has to come before playVideo, or the new player
    // would be told to close as well.
    if (m_playerWidget) {
        qInfo("playerWidget is playing, bPlayLater");
        m_bPlayLater = true;
        return;
    }
    qInfo("playerWidget is null, play it immediately");
    playVideo();
}

void ListItemTeacherVideo::playVideo()
{
    qInfo("playVideo");
    // Cleared at the start, so that closing this new player later does not open the video once
    // more.
    m_bPlayLater = false;
    auto* player = new TeacherVideoPlayerWidget(m_roster);
    player->setAttribute(Qt::WA_DeleteOnClose);
    // The pointer and the connection are in place before open(), so a close reported while opening
    // is not missed and finds the pointer set.
    m_playerWidget = player;
    connect(player, &TeacherVideoPlayerWidget::signal_close, this, &ListItemTeacherVideo::slot_player_close);
    player->open(m_classInfo, m_video, m_videoFilePath, m_audioFilePath, m_video.voice);
    player->showMaximized();
    emit signal_playVideo();
}

void ListItemTeacherVideo::slot_player_close()
{
    qInfo("slot_player_close");
    // The player still exists while it emits this signal, so the QPointer would not be null by
    // itself yet. Emptying it here makes the row count as not playing from now on.
    m_playerWidget.clear();
    // The flag is set when play was confirmed while this row's player was still open; a plain
    // close by the teacher finds it false and ends here. If the row is destroyed before the queued
    // call is delivered, Qt drops the call.
    if (m_bPlayLater) {
        qInfo("bPlayLater is true");
        // After the closing player has finished its close.
        QMetaObject::invokeMethod(this, &ListItemTeacherVideo::playVideo, Qt::QueuedConnection);
    }
}

// ---- ListItemTeacherVideoNotDownloaded ----

ListItemTeacherVideoNotDownloaded::ListItemTeacherVideoNotDownloaded(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherVideoNotDownloaded"));
    setFixedSize(300, 50);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#ListItemTeacherVideoNotDownloaded\n{\nbackground-color: #ffffff;\n}"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(0);
    // Leaves 280 x 40 of the 300 x 50 row, which is the size given to widgetContent and the height
    // of the fill below. A change of row size or margins has to be carried over to them by hand.
    outer->setContentsMargins(10, 10, 10, 0);
    m_widgetRoot = new QWidget(this);
    m_widgetRoot->setObjectName(QStringLiteral("widgetRoot"));
    m_widgetRoot->setAttribute(Qt::WA_StyledBackground);
    m_widgetRoot->setStyleSheet(
        QStringLiteral("QWidget#widgetRoot\n{\nborder-radius: 6px;\nbackground-color: #f5f5f5;\n}"));
    outer->addWidget(m_widgetRoot);
    m_widgetContent = new QWidget(m_widgetRoot);
    m_widgetContent->setObjectName(QStringLiteral("widgetContent"));
    m_widgetContent->setGeometry(0, 0, 280, 40);
    m_widgetContent->setAttribute(Qt::WA_StyledBackground);
    m_widgetContent->setStyleSheet(QStringLiteral("QWidget#widgetContent\n{\nbackground: transparent;\n}"));
    m_thumb = thumbnail(m_widgetContent, QRect(3, 3, 60, 34));
    m_labelName = new QLabel(m_widgetContent);
    m_labelName->setObjectName(QStringLiteral("labelName"));
    m_labelName->setGeometry(72, 11, 162, 18);
    m_labelName->setStyleSheet(QStringLiteral("color: #333333;\nfont-size: 14px;\nbackground: transparent;"));
    m_btnDownload = new QPushButton(m_widgetContent);
    m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
    m_btnDownload->setGeometry(242, 5, 30, 30);
    m_btnDownload->setFixedSize(30, 30);
    m_btnDownload->setCursor(Qt::PointingHandCursor);
    m_btnDownload->setStyleSheet(QStringLiteral("QPushButton\n{\nborder-image: "
                                                "url(:/image/class/icon_video_download.png);\nbackground: "
                                                "transparent;\nborder: none;\n}"));
    // Made after the content and under the same parent, so it lies above the picture, name and
    // button and darkens them. It starts with width 0, that is, invisible.
    m_widgetProgress = new QWidget(m_widgetRoot);
    m_widgetProgress->setObjectName(QStringLiteral("widgetProgress"));
    m_widgetProgress->setGeometry(0, 0, 0, 40);
    m_widgetProgress->setAttribute(Qt::WA_StyledBackground);
    // Lets clicks through to the button underneath, which matters after a failure late in the
    // download, when the fill can cover the button.
    m_widgetProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_widgetProgress->setStyleSheet(QStringLiteral(
        "QWidget#widgetProgress\n{\nbackground-color: rgba(51, 51, 51, 0.8);\nborder-radius: 6px;\n}"));
    connect(m_btnDownload, &QPushButton::clicked, this,
        &ListItemTeacherVideoNotDownloaded::on_btnDownload_clicked);
}

void ListItemTeacherVideoNotDownloaded::bindData(
    const QString& materialId, QListWidgetItem* item, const VideoMaterial& video)
{
    qInfo("bindData audioUrl_:%s", qUtf8Printable(video.video));
    m_item = item;
    m_video = video;
    m_materialId = materialId;
    setName(m_labelName, video.name, 1);
    if (!video.pic.isEmpty())
        DownloadUtil::downloadImage(
            this, video.pic, m_thumb, QStringLiteral("QWidget#widgetThumb"), false, QString(), QString());
}

int ListItemTeacherVideoNotDownloaded::progressWidth() const
{
    // In pixels, not percent: 140 means half of the 280 wide content.
    return m_widgetProgress->width();
}

void ListItemTeacherVideoNotDownloaded::on_btnDownload_clicked()
{
    // Hidden for the whole download, so a second one cannot be started by a press; slot_onFailure
    // shows it again.
    m_btnDownload->hide();
    m_download = new MultiFilesDownloadUtil(this);
    // All three signals are connected before download() is called, so an early result is not lost.
    connect(m_download, &MultiFilesDownloadUtil::signal_downloadProgress, this,
        &ListItemTeacherVideoNotDownloaded::slot_downloadProgress);
    connect(m_download, &MultiFilesDownloadUtil::signal_onFailure, this,
        &ListItemTeacherVideoNotDownloaded::slot_onFailure);
    connect(m_download, &MultiFilesDownloadUtil::signal_onSuccess, this,
        &ListItemTeacherVideoNotDownloaded::slot_onSuccess);
    const QString folder = PathUtil::getTeacherMaterialDir(m_materialId);
    QVector<DownloadFileInfo> files;
    // An empty address is left out, so a video without a separate sound track downloads as a
    // single file. Both files go to the folder of the same material id.
    if (!m_video.voice.isEmpty())
        files.append(DownloadFileInfo {m_video.voice, folder});
    if (!m_video.video.isEmpty())
        files.append(DownloadFileInfo {m_video.video, folder});
    m_download->download(files);
}

void ListItemTeacherVideoNotDownloaded::slot_downloadProgress(double percent)
{
    QRect geometry = m_widgetProgress->geometry();
    // The percentage is held within 0 to 100, so the fill cannot leave the row. With the content
    // 280 wide and the fill starting at 0, 50 gives 140, 33.3 gives 93 (the fraction is dropped)
    // and 120 gives 280.
    geometry.setWidth(int(m_widgetContent->width() * qBound(0.0, percent, 100.0) / 100.0) - geometry.left());
    m_widgetProgress->setGeometry(geometry);
}

void ListItemTeacherVideoNotDownloaded::slot_onSuccess()
{
    qInfo("slot_onSuccess download");
    // Queued: the list replaces (and disposes of) this row, which must not be inside its own slot.
    QMetaObject::invokeMethod(
        this, [this] { emit signal_onDownloadOk(m_item, m_video); }, Qt::QueuedConnection);
}

void ListItemTeacherVideoNotDownloaded::slot_onFailure(int errorCode)
{
    qInfo("ListItemTeacherVideoNotDownloaded slot_onFailure, error:%d", errorCode);
    // The fill keeps its width until the next try reports progress. That press builds a new
    // downloader and lists both files again.
    m_btnDownload->show();
}

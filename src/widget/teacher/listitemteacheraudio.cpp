/*
 * Provides two rows for a list of teacher audio: one plays a file on disk, the other downloads it
 * first. The download row widens a strip as bytes arrive and, on success, signals that it can be
 * replaced. The playing row makes a muted local player on demand and hands it to m_mediaUtil,
 * which works the button, slider and time labels, and gives the player up when the play finishes.
 * Rows do not know each other: they react to the list's selection, to SignalQueueMgr's closing
 * signal and to mixing starts from AgoraAudioMgr.
 */
#include "widget/teacher/listitemteacheraudio.h"

#include "mgr/agoraaudiomgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "utility/download/downloadutil.h"
#include "utility/widget/mediaplayer.h"
#include "utility/widget/stylesheetutil.h"
#include "widget/mediaplayerfactory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
// The name of a playing row takes the same colour as the played part of the slider.
const char* const kPlayingColour = "#ff8278";
const char* const kIdleColour = "#666666";
const char* const kCurrentBackground = "#dcdcdc";
// Equals the background the constructor gives widgetRoot, so a row that loses the selection looks
// as it did at first.
const char* const kNormalBackground = "#f0f0f0";
} // namespace

// ---- ListItemTeacherAudio ----

ListItemTeacherAudio::ListItemTeacherAudio(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherAudio"));
    resize(300, 70);
    setMinimumSize(280, 70);
    setMaximumSize(300, 70);
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector below finds the row by the object name set above, so both must change together.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ListItemTeacherAudio\n{\nbackground-color: #ffffff;\n}"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    // The margins and the inner box add up to the row's size: 10 + 280 + 10 = 300 wide and 10 + 60
    // = 70 high.
    outer->setContentsMargins(10, 10, 10, 0);
    m_widgetRoot = new QWidget(this);
    m_widgetRoot->setObjectName(QStringLiteral("widgetRoot"));
    m_widgetRoot->setProperty("widgetRoot", true);
    m_widgetRoot->setFixedSize(280, 60);
    m_widgetRoot->setAttribute(Qt::WA_StyledBackground);
    // The plain QWidget selector also reaches the child widgets. slot_currentItemChanged recolours
    // the box under this same selector.
    m_widgetRoot->setStyleSheet(
        QStringLiteral("QWidget\n{\nbackground-color: #f0f0f0;\nborder-radius: 8px;\nborder: none;\n}"));
    outer->addWidget(m_widgetRoot);
    auto* row = new QHBoxLayout(m_widgetRoot);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(5);
    row->setContentsMargins(10, 0, 8, 0);
    m_btnPlay = new QPushButton(m_widgetRoot);
    m_btnPlay->setObjectName(QStringLiteral("btnPlay"));
    m_btnPlay->setFixedSize(24, 24);
    m_btnPlay->setCursor(Qt::PointingHandCursor);
    m_btnPlay->setStyleSheet(
        QStringLiteral("QPushButton\n{\nborder-image: url(:/image/class/icon_audio_play.png);\n}"));
    row->addWidget(m_btnPlay);
    auto* right = new QWidget(m_widgetRoot);
    right->setObjectName(QStringLiteral("widgetRightContainer"));
    row->addWidget(right);
    auto* column = new QVBoxLayout(right);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    column->setContentsMargins(0, 10, 0, 13);
    // A placeholder until bindData sets the name.
    m_labelName = new QLabel(QStringLiteral("Audio Name1"), right);
    m_labelName->setObjectName(QStringLiteral("labelName"));
    m_labelName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelName->setStyleSheet(QStringLiteral("QLabel\n{\nfont-size: 14px;\ncolor: #666666;\n}"));
    column->addWidget(m_labelName);
    auto* progress = new QWidget(right);
    progress->setObjectName(QStringLiteral("widgetProgressContainer"));
    column->addWidget(progress);
    auto* times = new QHBoxLayout(progress);
    times->setObjectName(QStringLiteral("horizontalLayout_3"));
    times->setSpacing(0);
    times->setContentsMargins(0, 0, 0, 0);
    m_labelCurTime = new QLabel(QStringLiteral("00:00"), progress);
    m_labelCurTime->setObjectName(QStringLiteral("labelCurTime"));
    m_labelCurTime->setStyleSheet(QStringLiteral("font-size: 10px;\ncolor: #2f3244;\npadding-bottom: 4px;"));
    times->addWidget(m_labelCurTime, 0, Qt::AlignBottom);
    m_sliderMedia = new QSlider(Qt::Horizontal, progress);
    m_sliderMedia->setObjectName(QStringLiteral("sliderMedia"));
    m_sliderMedia->setFixedHeight(10);
    m_sliderMedia->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal\n{\nheight: 2px;\nbackground: #999999;\n}\n"
                       "QSlider::sub-page:horizontal\n{\nheight: 2px;\nbackground: #ff8278;\n}\n"
                       "QSlider::handle:horizontal\n{\nwidth: 8px;\nmargin: -3px 0;\nborder-radius: "
                       "4px;\nbackground: #ffffff;\n}"));
    // Starts disabled, so the user cannot drag it to seek; it shows the position.
    m_sliderMedia->setEnabled(false);
    times->addWidget(m_sliderMedia, 1, Qt::AlignBottom);
    m_labelWholeTime = new QLabel(progress);
    m_labelWholeTime->setObjectName(QStringLiteral("labelWholeTime"));
    m_labelWholeTime->setStyleSheet(
        QStringLiteral("font-size: 10px;\ncolor: #666666;\npadding-bottom: 4px;"));
    times->addWidget(m_labelWholeTime, 0, Qt::AlignBottom);

    connect(m_btnPlay, &QPushButton::clicked, this, &ListItemTeacherAudio::on_btnPlay_clicked);
    connect(&m_mediaUtil, &AudioMediaWithAgoraMixingControlUtil::signal_onPlay, this,
        &ListItemTeacherAudio::slot_onPlay);
    connect(&m_mediaUtil, &AudioMediaWithAgoraMixingControlUtil::signal_onFinished, this,
        &ListItemTeacherAudio::slot_onFinished);
    // Reaches each living row, whether it plays or not.
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_audio_list_widget_closed, this,
        &ListItemTeacherAudio::slot_list_widget_closed);
    // Comes last because it takes the controls made above. The player is supplied later, by
    // makePlayer through setPlayer.
    m_mediaUtil.init(nullptr, m_btnPlay, m_sliderMedia, m_labelCurTime, m_labelWholeTime);
}

ListItemTeacherAudio::~ListItemTeacherAudio() = default;

// Ties the row to its list item and its file. Each call adds a connection to the list's signal, so
// call it once per row. Without an item, or with one outside a list, the row still works but does
// not follow the selection.
void ListItemTeacherAudio::bindData(
    QListWidgetItem* item, const VoiceMaterial& voice, const QString& audioFilePath)
{
    qInfo("bindData, audioFilePath:%s", qUtf8Printable(audioFilePath));
    m_item = item;
    if (QListWidget* list = item ? item->listWidget() : nullptr)
        connect(list, &QListWidget::currentItemChanged, this, &ListItemTeacherAudio::slot_currentItemChanged);
    // Kept because the player is made only at a press; makePlayer then opens this same path.
    m_audioFilePath = audioFilePath;
    m_mediaUtil.setAudioFile(voice.voice, audioFilePath);
    m_labelName->setText(voice.name);
}

// Does nothing when a player exists, so it may be called before each start.
void ListItemTeacherAudio::makePlayer()
{
    if (m_player)
        return;
    m_player = MediaPlayerFactory::create(this);
    if (!m_player)
        return; // the reason is logged; the controls run without a player
    m_player->setMedia(QUrl::fromLocalFile(m_audioFilePath));
    // The students hear the file through the mixing; the local player only drives the controls.
    m_player->setMuted(true);
    // Handed over last, when the file and the muting are already set, so m_mediaUtil never gets a
    // half-prepared player.
    m_mediaUtil.setPlayer(m_player);
}

void ListItemTeacherAudio::releasePlayer()
{
    if (!m_player)
        return;
    // m_mediaUtil lets go first, so it does not keep a pointer to an object about to be deleted.
    m_mediaUtil.setPlayer(nullptr);
    // Later: the end of a play may be announced from inside the player's own signal.
    m_player->deleteLater();
    // Cleared at once although the deletion comes later, so a press in between makes a new player
    // and does not reuse the dying one.
    m_player = nullptr;
}

// Selects the row, announces the press, makes a player if needed and leaves starting or stopping
// to m_mediaUtil. The steps depend on their order: the player must be there before
// onPlayButtonClicked uses it.
void ListItemTeacherAudio::on_btnPlay_clicked()
{
    qInfo("on_btnPlay_clicked");
    // Makes the pressed row the current one; the highlight then follows through
    // slot_currentItemChanged in the rows concerned.
    if (m_item && m_item->listWidget())
        m_item->listWidget()->setCurrentItem(m_item);
    Singleton<SignalQueueMgr>::instance()->signalAudioPlay();
    // A press during a play keeps the player in use; only a start may need a new one.
    if (!m_mediaUtil.isPlaying())
        makePlayer();
    // The connection below is unique, so several presses before the next mixing start still give
    // one call of slot_onStartAudioMixing.
    m_mediaUtil.onPlayButtonClicked();
    // After the own start: this row reacts to the next start of any mixing, not to its own.
    connect(Singleton<AgoraAudioMgr>::instance(), &AgoraAudioMgr::signal_onStartAudioMixing, this,
        &ListItemTeacherAudio::slot_onStartAudioMixing, Qt::UniqueConnection);
}

// Makes a row give way to the next one. If row A plays and row B is pressed, the start of B's
// mixing reaches A, which resets itself and stops listening until its own button is pressed again.
void ListItemTeacherAudio::slot_onStartAudioMixing()
{
    qWarning("slot_onStartAudioMixing");
    if (m_mediaUtil.isPlaying()) {
        qInfo("reset mediaplayer");
        m_mediaUtil.reset();
    }
    qInfo("disconnect signal_onStartAudioMixing");
    // Done even if the row was not playing, so an idle row ignores later starts.
    disconnect(Singleton<AgoraAudioMgr>::instance(), &AgoraAudioMgr::signal_onStartAudioMixing, this,
        &ListItemTeacherAudio::slot_onStartAudioMixing);
}

// Takes the colour from the current isPlaying(), not from the signal that led here, so play and
// finish can share it.
void ListItemTeacherAudio::setAudioNameStatus()
{
    const QString colour = QLatin1String(m_mediaUtil.isPlaying() ? kPlayingColour : kIdleColour);
    qInfo("setAudioNameStatus newColor:%s", qUtf8Printable(colour));
    StyleSheetUtil::setColor(m_labelName, QStringLiteral("QLabel"), colour);
}

void ListItemTeacherAudio::slot_onPlay()
{
    setAudioNameStatus();
}

void ListItemTeacherAudio::slot_onFinished()
{
    // Frees the player after each finished play, so a list with many rows does not hold one player
    // for each file that was played.
    releasePlayer();
    setAudioNameStatus();
}

// Runs in each bound row at each change of selection. Going from row 1 to row 3, row 3 turns
// #dcdcdc, row 1 goes back to #f0f0f0, and row 2 leaves colour empty and keeps its style.
void ListItemTeacherAudio::slot_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    qInfo("slot_currentItemChanged current:%d, previous:%d", current == m_item ? 1 : 0,
        previous == m_item ? 1 : 0);
    QString colour;
    if (current == m_item)
        colour = QLatin1String(kCurrentBackground);
    else if (previous == m_item)
        colour = QLatin1String(kNormalBackground);
    if (!colour.isEmpty())
        StyleSheetUtil::setBackgroundColor(m_widgetRoot, QStringLiteral("QWidget"), colour);
}

// Resets without asking whether the row plays, unlike slot_onStartAudioMixing.
void ListItemTeacherAudio::slot_list_widget_closed()
{
    m_mediaUtil.reset();
}

// ---- ListItemTeacherAudioNotDownloaded ----

ListItemTeacherAudioNotDownloaded::ListItemTeacherAudioNotDownloaded(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherAudioNotDownloaded"));
    setFixedSize(300, 80);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#ListItemTeacherAudioNotDownloaded\n{\nbackground-color: #ffffff;\n}"));
    m_widgetRoot = new QWidget(this);
    m_widgetRoot->setObjectName(QStringLiteral("widgetRoot"));
    // Placed by hand, since a layout would not let the progress strip lie under the content: 10 +
    // 280 + 10 = 300 wide and 10 + 60 + 10 = 80 high, the row's fixed size.
    m_widgetRoot->setGeometry(10, 10, 280, 60);
    m_widgetRoot->setAttribute(Qt::WA_StyledBackground);
    m_widgetRoot->setStyleSheet(
        QStringLiteral("QWidget#widgetRoot\n{\nbackground-color: #f0f0f0;\nborder-radius: 8px;\n}\n"
                       "QWidget#widgetProgress\n{\nbackground-color: #dcd2d2;\nborder-radius: 8px;\n}"));
    // Made before widgetContent, because later siblings are stacked on top: the strip must stay
    // behind the name and the button. Its colour comes from the widgetProgress rule in the
    // parent's style sheet.
    m_widgetProgress = new QWidget(m_widgetRoot);
    m_widgetProgress->setObjectName(QStringLiteral("widgetProgress"));
    m_widgetProgress->setAttribute(Qt::WA_StyledBackground);
    m_widgetProgress->setGeometry(0, 0, 0, 60);
    m_widgetContent = new QWidget(m_widgetRoot);
    m_widgetContent->setObjectName(QStringLiteral("widgetContent"));
    // Covers the whole box, so its width, 280, is also the strip's width at 100 percent.
    m_widgetContent->setGeometry(0, 0, 280, 60);
    auto* row = new QHBoxLayout(m_widgetContent);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(10, 0, 10, 0);
    auto* icon = new QLabel(m_widgetContent);
    icon->setObjectName(QStringLiteral("labelAudioResource"));
    icon->setFixedSize(24, 24);
    icon->setStyleSheet(QStringLiteral("border-image: url(:/image/class/icon_audio_resource.png);"));
    row->addWidget(icon);
    m_labelAudioName = new QLabel(QStringLiteral("Audio Name1"), m_widgetContent);
    m_labelAudioName->setObjectName(QStringLiteral("labelAudioName"));
    // The transparent background lets the strip show through behind the name.
    m_labelAudioName->setStyleSheet(
        QStringLiteral("font-size: 14px;\ncolor: #666666;\nbackground: transparent;"));
    row->addWidget(m_labelAudioName);
    row->addStretch(1);
    m_btnDownload = new QPushButton(m_widgetContent);
    m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
    m_btnDownload->setFixedSize(30, 30);
    m_btnDownload->setCursor(Qt::PointingHandCursor);
    m_btnDownload->setStyleSheet(
        QStringLiteral("QPushButton\n{\nborder-image: url(:/image/class/icon_audio_download.png);\n}"));
    row->addWidget(m_btnDownload);
    connect(m_btnDownload, &QPushButton::clicked, this,
        &ListItemTeacherAudioNotDownloaded::on_btnDownload_clicked);
}

void ListItemTeacherAudioNotDownloaded::bindData(
    const QString& materialId, QListWidgetItem* item, const VoiceMaterial& voice)
{
    qInfo("bindData audioUrl_:%s", qUtf8Printable(voice.voice));
    m_materialId = materialId;
    m_item = item;
    // Keeps the whole entry: a press needs its address, and signal_onDownloadOk passes it on.
    m_voice = voice;
    m_labelAudioName->setText(voice.name);
}

int ListItemTeacherAudioNotDownloaded::progressWidth() const
{
    return m_widgetProgress->width();
}

void ListItemTeacherAudioNotDownloaded::on_btnDownload_clicked()
{
    // Hidden during the download, so a second press cannot start another one; slot_onFinish shows
    // it again.
    m_btnDownload->hide();
    m_holder = DownloadUtil::downloadTeacherAudio(this, m_voice.voice, m_materialId);
    if (!m_holder)
        return;
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        &ListItemTeacherAudioNotDownloaded::slot_downloadProgress);
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &ListItemTeacherAudioNotDownloaded::slot_onSuccess);
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &ListItemTeacherAudioNotDownloaded::slot_onFailure);
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_onFinish, this,
        &ListItemTeacherAudioNotDownloaded::slot_onFinish);
}

// Works from the byte counts and ignores percent. A total of 0 would divide by zero, and Qt
// reports -1 when the size is unknown; in both cases the strip keeps its width.
void ListItemTeacherAudioNotDownloaded::slot_downloadProgress(
    double percent, qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(percent)
    if (bytesTotal <= 0) {
        qCritical("bytesTotal is 0");
        return;
    }
    QRect geometry = m_widgetProgress->geometry();
    // With a width of 280 and 300 of 1000 bytes received, 280 * 300 / 1000 = 84. Multiplying first
    // matters, as 300 / 1000 is 0 in integers. The bound keeps the result between 0 and the full
    // width.
    const qlonglong right = qlonglong(m_widgetContent->width())
        * qBound(0LL, qlonglong(bytesReceived), qlonglong(bytesTotal)) / bytesTotal;
    // The strip starts at 0, so here the width equals the right edge; subtracting left keeps that
    // edge correct if the strip is ever moved.
    geometry.setWidth(int(right) - geometry.left());
    m_widgetProgress->setGeometry(geometry);
}

// Hands the item and the voice entry to whoever replaces the row; the file path is not passed on.
// The queued call has this row as its context, so Qt drops it if the row is deleted first. m_item
// and m_voice are read when the call runs, not when it is queued.
void ListItemTeacherAudioNotDownloaded::slot_onSuccess(QString filePath)
{
    Q_UNUSED(filePath)
    qInfo("ListItemTeacherAudioNotDownloaded url:%s ok", qUtf8Printable(m_voice.voice));
    // Queued: the list replaces (and disposes of) this row, which must not be inside its own slot
    // then; the download's finish still reaches it first.
    QMetaObject::invokeMethod(
        this, [this] { emit signal_onDownloadOk(m_item, m_voice); }, Qt::QueuedConnection);
}

void ListItemTeacherAudioNotDownloaded::slot_onFailure(int errorCode)
{
    // Only logs; the strip keeps its last width until new progress arrives.
    qCritical("download failed. errorCode:%d", errorCode);
}

void ListItemTeacherAudioNotDownloaded::slot_onFinish()
{
    // Does not ask how the download ended, so after a failure the user can press again.
    m_btnDownload->show();
}

/*
 * Runs the class page of a lesson: it builds the board, chat, tiles and overlays, joins the
 * channels and passes events to its helpers. The constructor makes the helpers, init the visible
 * parts, StartClass fills them with a lesson, and destoryMode empties them again; init must come
 * before StartClass so that the board and chat exist. Live events are turned into a TileUpdate by
 * ClassTileEvents and reach a tile through applyTile. Connections, key renewal, selection, praise
 * and panels are each left to a helper object, and the slots here mostly forward to them.
 */
#include "widget/classwidget.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/kxany.h"
#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/globaldatamgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "session/classconnections.h"
#include "session/classkeyrenewal.h"
#include "session/classtileevents.h"
#include "ui_classwidget.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "utility/widget/messagebox.h"
#include "widget/classcontrols.h"
#include "widget/classpanels.h"
#include "widget/classwidgetsetting.h"
#include "widget/mediaplayerfactory.h"
#include "widget/networkdisconnect.h"
#include "widget/praisecontroller.h"
#include "widget/widgetbigvideo.h"
#include "widget/widgetcolorpallet.h"
#include "widget/widgetinteraction.h"
#include "widget/widgetmessage.h"
#include "widget/widgetplayback.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideoitemt.h"
#include "widget/widgetvideotoolteacherrole.h"
#include "widget/widgetwhiteboard.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <QtDebug>

namespace {
QString uiText(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

QString address(const void* pointer)
{
    // Hexadecimal, used in the log to tell one page object from another.
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

// The registration of the page's one live-event handler.
template <typename F> void forEachLiveEvent(F&& f)
{
    // The constructor and destructor both walk this list, so the names removed are the same as the
    // names registered.
    for (const QString& name : ClassTileEvents::liveEventNames())
        f(name);
}
} // namespace

ClassWidget::ClassWidget(
    QWidget* parent, std::unique_ptr<ClassTransport> transport, const ReloginBackoff::TimerFactory& timers)
    : ClassModePage(parent)
    , ui(new Ui::ClassWidget)
    , m_videoList(new WidgetVideoItemList)
{
    modeType = ClassMode;
    // The list was made without a parent in the initialiser list; from here on the page owns it.
    // The controls and the praise helper below get the same pointer, so it must exist before them.
    m_videoList->setParent(this);
    m_networkDisconnect = new NetworkDisconnect(this);
    ui->setupUi(this);
    // The parent is taken as the classroom window, which the panels hide during a screen cut and
    // the praise helper receives as well.
    m_room = parent;
    m_connections = new ClassConnections(std::move(transport), timers, this);
    // Renewed keys: the next signalling relogin uses the new one; a refusal is told.
    m_keyRenewal = new ClassKeyRenewal(this);
    // The new keys are also stored in m_classInfo, because updateSdkSig passes that copy to the
    // following renewal.
    connect(m_keyRenewal, &ClassKeyRenewal::signal_renewed, this, [this](const AgoraInfo& keys) {
        m_classInfo.agorainfo = keys;
        m_connections->setSigKey(keys.sig_key);
    });
    connect(m_keyRenewal, &ClassKeyRenewal::signal_failed, this, [this] {
        QMessageBox* box = MessageBox::open(
            this, QMessageBox::Information, uiText("mirelo"), uiText("videoerrorenteragain"));
        box->setObjectName(QStringLiteral("keyRenewalFailedBox"));
    });
    m_controls = new ClassControls(m_videoList, this);
    // The flows call the page's own versions (a role page may change them).
    m_controls->setPageOperations({[this](const QString& uid, bool mute) { muteOthersAudioFlag(uid, mute); },
        [this] { cancelSelectVideo(); }});
    // ClassControls does not touch the engine or the board itself. It signals what is to happen to
    // this user's sound and pen, and the page carries it out.
    connect(m_controls, &ClassControls::signal_ownAudioMuted, this,
        [this](bool mute) { setOwnAudioMuted(mute); });
    connect(m_controls, &ClassControls::signal_ownPenEnabled, this, [this](bool enable) {
        if (m_whiteBoard)
            m_whiteBoard->setEnablePen(enable);
    });
    m_praise = new PraiseController(m_videoList, m_room, this);
    m_panels = new ClassPanels(this);
    m_panels->setRoom(m_room);

    Singleton<SignalQueueMgr>::instance()->signalClassWidgetOpened();
    // Makes this page reachable through GlobalDataMgr; destoryMode and the destructor take the
    // entry back.
    Singleton<GlobalDataMgr>::instance()->setCurrentClassWidget(this);

    ui->networkQuality->hide();
    connect(userList, &UserList::onVideoMuteChange, this, &ClassWidget::onVideoMuteChange);
    ZoLiveUtils* live = ZoLiveUtils::instance();
    forEachLiveEvent(
        [&](const QString& name) { live->registEventHandle(name, &ClassWidget::onLiveEvent, this); });
}

ClassWidget::~ClassWidget()
{
    // These handlers are registered with a plain pointer to the page and are not Qt connections,
    // so Qt does not remove them by itself. Left in place, the next live event would call a
    // deleted page.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils* live = ZoLiveUtils::instance();
        forEachLiveEvent(
            [&](const QString& name) { live->removeEventHandle(name, &ClassWidget::onLiveEvent, this); });
    }
    // A page that goes without having been left leaves no pointer to itself behind.
    GlobalDataMgr* data = Singleton<GlobalDataMgr>::instance();
    // The entry is cleared only while it still names this page, since a newer page may have put
    // itself there already.
    if (data->getCurrentClassWidget() == this)
        data->setCurrentClassWidget(nullptr);
    // Deleting a child by hand also takes it off its parent's list, so Qt does not delete it a
    // second time. Both deletes come before ui, and a null board is allowed.
    delete m_whiteBoard;
    m_whiteBoard = nullptr;
    delete m_networkDisconnect;
    m_networkDisconnect = nullptr;
    delete ui;
}

// ---- building ----

void ClassWidget::init()
{
    qInfo().noquote() << QStringLiteral("init()  this:%1").arg(address(this));
    // Qt::UniqueConnection keeps a repeated connect from calling the slot twice. It needs a member
    // function as the slot and does not work with a lambda.
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_playingVideo, this,
        &ClassWidget::slot_playingVideo, Qt::UniqueConnection);

    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    connect(layer, &SendAndReceiveMsg::signal_onMessageSendError, this, &ClassWidget::slot_onMessageSendError,
        Qt::UniqueConnection);
    connect(layer, &SendAndReceiveMsg::signal_receiveMessageWarn, this, &ClassWidget::slot_receiveMessageWarn,
        Qt::UniqueConnection);
    connect(layer, &SendAndReceiveMsg::signal_receiveEncourageMsg, this,
        &ClassWidget::slot_receiveEncourageMsg, Qt::UniqueConnection);

    // May be null; setOwnAudioMuted and joinMediaChannel test it before use.
    m_engine = ZoStrovaMgr::instance()->engine();

    // The chat column below the tiles.
    m_messageWidget = new WidgetMessage(this);
    ui->verticalLayoutVideoMsg->insertWidget(2, m_messageWidget, 1);
    // setChatPanel also shows the chat at once, so the page starts with the panel visible and the
    // spacer hidden.
    m_panels->setChatPanel(m_messageWidget, ui->widget_spacer);
    connect(m_messageWidget, &WidgetMessage::signal_hideMessageWidget, this,
        &ClassWidget::slot_hideMessageWidget);
    connect(m_messageWidget, &WidgetMessage::signal_clickCutImage, this, &ClassWidget::slot_clickCutImage);
    connect(m_messageWidget, &WidgetMessage::signal_clickCutImageFinish, this,
        &ClassWidget::slot_clickCutImageFinish);
    // The cut runs in a circle: the chat reports the click, the page hides the window and emits
    // this signal, and the chat then takes the picture and reports the end.
    connect(this, &ClassWidget::signal_startCutImage, m_messageWidget, &WidgetMessage::slot_cutImage);

    m_networkDisconnect->hide();

    // The result may be null, which is why the uses of the board on this page are guarded.
    m_whiteBoard = createWhiteBoard();
    if (m_whiteBoard) {
        ui->Layout_wd->addWidget(m_whiteBoard);
        connect(m_whiteBoard, &WidgetWhiteBoard::signal_reEnterClass, this, &ClassWidget::slot_reEnterClass);
    }
    // A second way to the same slot as the board's signal above, so a return to the class can be
    // asked for without the board.
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_logoutMqttToReEnterClassroom, this,
        &ClassWidget::slot_reEnterClass, Qt::UniqueConnection);

    m_colorPallet = new WidgetColorPallet(this);
    m_colorPallet->hide();
    if (m_whiteBoard)
        connect(m_colorPallet, &WidgetColorPallet::getColor, m_whiteBoard, &WidgetWhiteBoard::setColor);

    m_interaction = createInteraction();
    if (m_interaction) {
        ui->layout_interaction->addWidget(m_interaction);
        // The strip's buttons follow the board's state, so these connections are made only when
        // both exist; the palette's colour index is joined to the strip here too.
        if (m_whiteBoard) {
            connect(m_whiteBoard, &WidgetWhiteBoard::signal_setClickedTextBtn, m_interaction,
                &WidgetInteraction::slot_setClickedTextBtn);
            connect(m_whiteBoard, &WidgetWhiteBoard::signal_setClickedPenBtn, m_interaction,
                &WidgetInteraction::slot_setClickedPenBtn);
            connect(m_whiteBoard, &WidgetWhiteBoard::signal_setEnablePenBtn, m_interaction,
                &WidgetInteraction::slot_setEnablePenBtn);
            connect(m_colorPallet, &WidgetColorPallet::signal_getColorIndex, m_interaction,
                &WidgetInteraction::slot_setColorBtnImg);
        }
    }
    m_setting = new ClassWidgetSetting(this);
    ui->layout_setting->addWidget(m_setting);

    m_playback = new WidgetPlayback(this);
    m_playback->hide();
    // A null strip is accepted: ClassPanels then leaves out the unread mark and the chat button.
    m_panels->setInteraction(m_interaction);
    m_panels->setColorPallet(m_colorPallet);
    m_panels->setPlayback(m_playback);

    // Selecting a student shows that student enlarged over the board.
    m_bigVideo = new WidgetBigVideo(this);
    m_bigVideo->resize(WidgetBigVideo::kWidth, WidgetBigVideo::kHeight);
    m_bigVideo->hide();
    // The controls show the selected student in this widget, so it is handed over before any tile
    // can be clicked.
    m_controls->setBigVideo(m_bigVideo);
    // Comes last because it positions the palette, the playback bar and the big video, which must
    // have been made by then.
    placeOverlays();
}

QWidget* ClassWidget::modeChooser() const
{
    return ui->widget_switchmode;
}

WidgetWhiteBoard* ClassWidget::createWhiteBoard()
{
    return new WidgetWhiteBoard(this);
}

WidgetInteraction* ClassWidget::createInteraction()
{
    // This page brings no tool strip of its own; init and the panels work without one.
    return nullptr;
}

void ClassWidget::placeOverlays()
{
    // The overlays lie in no layout, so they are placed by hand here, after init and on each
    // resize. A resize may come before init, hence the null checks on the parts that init makes;
    // the network notice exists since the constructor.
    const int pageHeight = height();
    const int toolHeight = ui->widget_tool->height();
    const int boardWidth = ui->widget_wb->width();
    m_networkDisconnect->move(0, 0);
    m_networkDisconnect->resize(width(), m_networkDisconnect->height());
    m_networkDisconnect->raise();
    if (m_colorPallet) {
        // Centred over the board and 24 pixels above the tool bar. With a board 1000 wide, a
        // palette of 200 by 100, a page 800 high and a tool bar of 60, it lands at x 400 and y
        // 616.
        m_colorPallet->move((boardWidth - m_colorPallet->width()) / 2,
            pageHeight - toolHeight - m_colorPallet->height() - 24);
    }
    if (m_playback)
        m_playback->move(
            boardWidth - m_playback->width() - 40, pageHeight - toolHeight - m_playback->height());
    if (m_bigVideo) {
        // The board's top right corner, below its top bar.
        const QPoint board = ui->widget_wb->mapTo(this, QPoint(0, 0));
        // Measured in page coordinates. Without a board the video sits 16 pixels below the frame's
        // top; with one, 12 pixels below the board's top bar, so the bar stays uncovered.
        int top = board.y() + 16;
        if (m_whiteBoard)
            top = m_whiteBoard->mapTo(this, QPoint(0, m_whiteBoard->topBarBottom())).y() + 12;
        m_bigVideo->move(board.x() + boardWidth - m_bigVideo->width() - 16, top);
        m_bigVideo->raise();
    }
}

void ClassWidget::resizeEvent(QResizeEvent* event)
{
    ClassModePage::resizeEvent(event);
    placeOverlays();
}

// ---- the lesson ----

void ClassWidget::StartClass(
    ClassModeHost* host, LessonPtr lesson, const ClassInfoEntity& info, bool isSwitch)
{
    Q_UNUSED(host)
    m_lesson = std::move(lesson);
    // The parameter has been moved into m_lesson, so the steps below must use the member.
    m_classInfo = info;
    m_inClass = true;
    // The helpers get the lesson before the tiles are made and before any login, so an early click
    // or message already finds it.
    m_controls->setLesson(m_lesson);
    m_praise->setLesson(m_lesson);
    if (m_messageWidget)
        m_messageWidget->setLesson(m_lesson); // the chat names members from the lesson's list
    // Must come before joinVideoChannel, which looks up the own tile made here and joins nothing
    // without it.
    initClassData(info, isSwitch);
    // The lesson's teaching media, praise and join sounds play through it.
    MediaPlayerFactory::prepareInBackground();
    // Signalling and MQTT are started before the media channel. The results arrive later in the
    // slots connected by loginIM, so the media join does not wait for them.
    loginIM(info.agorainfo.sig_key);
    qInfo().noquote() << "join video channel " + getClassId();
    joinVideoChannel(getClassId(), m_lesson ? m_lesson->ownUid() : QString(), info.agorainfo.media_key);
    // Called last, when the tiles are built, the logins started and the media join tried.
    onStartClass();
}

void ClassWidget::initClassData(const ClassInfoEntity& info, bool isSwitch)
{
    Q_UNUSED(isSwitch)
    CreateVideo(*userList);
    // The student's pen starts blue and that of the other roles red, so their strokes can be told
    // apart.
    if (m_colorPallet)
        m_colorPallet->setPenColor(
            isStudentApp() == 1 ? QColor(30, 101, 242, 255) : QColor(245, 67, 48, 255));
    if (m_whiteBoard) {
        // The order matters: the lesson and the material addresses are set first, the old drawings
        // go next, and downloadMaterial, which takes no arguments, relies on what was set before.
        m_whiteBoard->setLesson(m_lesson);
        m_whiteBoard->setMaterial(info.material.mid, info.material.mainurl, info.material.backurl);
        m_whiteBoard->clearBoard();
        m_whiteBoard->downloadMaterial();
    }
}

void ClassWidget::CreateVideo(const UserList& members)
{
    qInfo().noquote() << QStringLiteral("CreateVideo()  this:%1").arg(address(this));
    // Made in their place: a tile moved there later would keep the look of its first parent.
    m_videoList->init(members, ui->widget_videos);
    for (int i = 0; i < m_videoList->count(); ++i) {
        WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i);
        if (!tile)
            continue;
        tile->showVideo();
        ui->verticalLayoutVideo->addWidget(tile);
        auto* studentTile = qobject_cast<WidgetVideoItemS*>(tile);
        // The enlarge, audio, draw and praise actions need both a WidgetVideoItemS and a user type
        // other than 2. The cast gives null for other tiles, which are shown without these
        // connections.
        if (tile->getUserInfo().userType != 2 && studentTile) {
            connect(studentTile, &WidgetVideoItemS::signal_switchBigVideo, this,
                [this](WidgetVideoItem* widget) { slot_switchBigVideo(widget); });
            connect(studentTile, &WidgetVideoItemS::signal_switchSmallVideo, this,
                [this](WidgetVideoItem* widget) { slot_switchSmallVideo(widget); });
            connect(studentTile, &WidgetVideoItemS::signal_setEnableAudio, this,
                &ClassWidget::slot_setEnableAudio);
            connect(
                studentTile, &WidgetVideoItemS::signal_setEnableDraw, this, &ClassWidget::slot_setEnableDraw);
            connect(
                studentTile, &WidgetVideoItemS::signal_clickePraise, this, &ClassWidget::slot_clickePraise);
        }
    }
}

void ClassWidget::loginIM(const QString& sigKey)
{
    // The two SDK objects are shared and outlive a lesson, and this method runs at every
    // StartClass, so the connections must be unique or each event would be handled once per lesson
    // held. They are made before the login so that a quick answer is not missed.
    AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
    connect(signalling, &AgoraIMSdk::signal_onLoginSuccess, this, &ClassWidget::slot_onImLoginSuccess,
        Qt::UniqueConnection);
    connect(signalling, &AgoraIMSdk::signal_onLoginFailed, this, &ClassWidget::slot_onImLoginFailed,
        Qt::UniqueConnection);
    connect(signalling, &AgoraIMSdk::signal_onNormalLogut, this, &ClassWidget::slot_onNormalLogut,
        Qt::UniqueConnection);
    connect(signalling, &AgoraIMSdk::signal_onDisconnected, this, &ClassWidget::slot_onDisconnected,
        Qt::UniqueConnection);
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    connect(mqtt, &MqttImSdk::signal_loginSuccess, this, &ClassWidget::slot_mqtt_loginSuccess,
        Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_loginFailure, this, &ClassWidget::slot_mqtt_loginFailure,
        Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_logoutSuccess, this, &ClassWidget::slot_mqtt_logoutSuccess,
        Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_logoutFailure, this, &ClassWidget::slot_mqtt_logoutFailure,
        Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_connectionLost, this, &ClassWidget::slot_mqtt_connectionLost,
        Qt::UniqueConnection);
    m_connections->login(m_lesson, sigKey);
}

// The channel id also serves as its name. joinChannel takes no arguments, so the parameters must
// be stored in ZoLiveUtils first. Returns false without an engine, otherwise what the engine
// answers.
bool ClassWidget::joinMediaChannel(const QString& channel, const QString& key)
{
    ZoLiveJoinParams params;
    params.channelId = channel;
    params.channelName = channel;
    params.channelKey = key;
    ZoLiveUtils::instance()->setJoinParams(params);
    if (!m_engine) {
        qCritical("no live engine: the media channel is not joined");
        return false;
    }
    return m_engine->joinChannel();
}

void ClassWidget::joinVideoChannel(QString channel, QString uid, const QString& key)
{
    qInfo().noquote() << QStringLiteral("videoTxt start joinVideoChannel uid:%1").arg(uid);
    // The join depends on the own tile: when the uid has none, only the start and end lines are
    // logged and no channel is joined.
    WidgetVideoItem* tile = m_videoList->getWidgetByUid(uid);
    if (tile) {
        qInfo("videoTxt pItem not NULL");
        if (m_messageWidget)
            m_messageWidget->setLesson(m_lesson);
        tile->muteVideo(false);
        const QString nickname = tile->getUserInfo().nickname;
        // A true result marks the own tile as present at once. On false the tile keeps its earlier
        // channel mark and text, and only the log tells of it.
        if (joinMediaChannel(channel, key)) {
            tile->setIsInChannel(true);
            tile->setAlertText(tileAlert(uid, QString()));
            qInfo().noquote() << QStringLiteral("videoTxt join success,channel:%1, uid:%2, uName:%3")
                                     .arg(channel, uid, nickname);
        } else {
            qCritical().noquote() << QStringLiteral("videoTxt join failure,channel:%1, uid:%2, uName:%3")
                                         .arg(channel, uid, nickname);
        }
    }
    qInfo().noquote() << QStringLiteral("videoTxt end joinVideoChannel uid:%1").arg(uid);
}

// ---- live events and tiles ----

QString ClassWidget::tileAlert(const QString& uid, const QString& alert) const
{
    // The final text depends on whose tile it is and on whether this machine has a camera. Without
    // a lesson the own uid is empty.
    return ClassTileEvents::alertFor(uid, alert, m_lesson ? m_lesson->ownUid() : QString(),
        !ZoDeviceMgr::instance()->cameraList().devices.isEmpty());
}

// The common way for live events, mute changes and mode entry to change a tile. Returns the tile
// so that callers can go on with it, or null when the uid has none.
WidgetVideoItem* ClassWidget::applyTile(const TileUpdate& update)
{
    WidgetVideoItem* tile = m_videoList->getWidgetByUid(update.uid);
    if (!tile)
        return nullptr;
    // The tests ask whether a value is present, not whether it is true: inChannel holding false
    // still marks the tile as absent, while an unset field leaves the tile as it was.
    if (update.inChannel)
        tile->setIsInChannel(*update.inChannel);
    if (update.videoMuted)
        tile->muteVideo(*update.videoMuted);
    if (update.alertText)
        tile->setAlertText(tileAlert(update.uid, *update.alertText));
    if (update.volumeLevel)
        tile->setVolume(*update.volumeLevel);
    if (update.cameraButtonChecked) {
        const bool checked = *update.cameraButtonChecked;
        // A teacher tile keeps its camera button in a separate tool widget. A student tile has its
        // own, which is changed only in the student role.
        if (auto* teacherTile = qobject_cast<WidgetVideoItemT*>(tile)) {
            if (checked)
                teacherTile->teacherTool()->setVideoBtnChecked();
            else
                teacherTile->teacherTool()->setVideoBtnUnchecked();
        } else if (auto* studentTile = qobject_cast<WidgetVideoItemS*>(tile);
                   studentTile && isStudentApp() == 1) {
            if (checked)
                studentTile->setVideoBtnChecked();
            else
                studentTile->setVideoBtnUnchecked();
        }
    }
    return tile;
}

void ClassWidget::onLiveEvent(const QString& name, const KxAny& data)
{
    // The event is first judged without touching a widget. The outcome names one action, and the
    // switch carries it out.
    const ClassLiveOutcome outcome = ClassTileEvents::onLiveEvent(name, data, *userList);
    switch (outcome.action) {
    case ClassLiveOutcome::Tile:
        // The tile can be null for a uid that is not shown, so it is tested together with the
        // refresh flag.
        if (WidgetVideoItem* tile = applyTile(outcome.tile); tile && outcome.tile.refreshToolButtons)
            tile->setToolButtonsVisible(false);
        break;
    case ClassLiveOutcome::JoinFailed: {
        // Shown without waiting for it: the handler runs inside the engine's event dispatch.
        // It blocks nothing: the page goes on while it is up.
        QMessageBox* box = MessageBox::create(this, QMessageBox::Warning, uiText("error"),
            uiText("joinchannelfailed").arg(QString::number(outcome.error.code), outcome.error.message),
            QMessageBox::Ok);
        // No pointer to the box is kept, so it must free itself when the user closes it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("joinFailedBox"));
        box->show();
        break;
    }
    case ClassLiveOutcome::RenewKey:
        // The answer comes later through the signals of ClassKeyRenewal: new keys are stored, a
        // refusal opens a message box.
        updateSdkSig(getClassId());
        break;
    case ClassLiveOutcome::NetworkQuality:
        slot_networkQuality(outcome.quality);
        break;
    case ClassLiveOutcome::Nothing:
        break;
    }
}

void ClassWidget::slot_networkQuality(int quality)
{
    qDebug() << "the network quality is: " << quality;
    // The picture holds the quality levels side by side in steps of 32 pixels, so quality 3 gives
    // a left slice of 96.
    ui->networkQuality->setStyleSheet(
        QStringLiteral("QPushButton{ border-image: url(:/image/class/NETWORK_QUALITY.png) 0 0 0 %1 repeat;}")
            .arg(quality * 32));
}

void ClassWidget::onVideoMuteChange(QString uid, bool mute)
{
    // The member list reports the change and the tile follows, so the list stays the source and
    // the tile only shows it.
    applyTile(ClassTileEvents::videoMuteChanged(uid, mute, *userList));
}

void ClassWidget::slot_onChannelUserJoined(QString uid)
{
    qInfo("videoTxt start slot_onChannelUserJoined, uid:%s", qUtf8Printable(uid));
    // A uid without a tile gets neither the tile update nor the board's drawings.
    if (m_videoList->getWidgetByUid(uid)) {
        qInfo("videoTxt pItem not NULL");
        if (WidgetVideoItem* tile = applyTile(ClassTileEvents::userJoined(uid)))
            tile->setToolButtonsVisible(false);
        // The member's board may be empty (it came back): the own drawings of the page go to it,
        // as every member's do.
        if (WidgetWhiteBoard* board = getWhiteBoard())
            board->sendPageDrawingsTo(uid);
    }
    qInfo("videoTxt end slot_onChannelUserJoined, uid:%s", qUtf8Printable(uid));
}

void ClassWidget::slot_onChannelUserLeaved(QString uid)
{
    // The tile is needed for the nickname and the clean-up, so a uid without one is only logged.
    if (WidgetVideoItem* tile = m_videoList->getWidgetByUid(uid)) {
        const TileUpdate left = ClassTileEvents::userLeft(uid, tile->getUserInfo().nickname);
        TileUpdate first = left;
        first.leaveBigVideo = false;
        applyTile(first);
        // The selection ends before the tile's own enlarged flag is cleared, while the controls
        // can still find the tile in its enlarged state.
        cancelSelectVideo();
        if (auto* studentTile = qobject_cast<WidgetVideoItemS*>(tile))
            studentTile->setIsBigVideo(false);
        tile->setToolButtonsVisible(false);
        unMuteAllAudioFlag(false);
    }
    qDebug().noquote() << QStringLiteral("slot_onChannelUserLeaved, uid:%1").arg(uid);
}

void ClassWidget::setVideoVisible(QString uid, bool visible)
{
    WidgetVideoItem* tile = m_videoList->getWidgetByUid(uid);
    if (!tile)
        return;
    if (visible)
        tile->showVideo();
    else
        tile->hideVideo();
}

void ClassWidget::slot_onChannelJoinFailed(QString channelId, int ecode)
{
    qDebug().noquote()
        << QStringLiteral("slot_onChannelJoinFailed, channelId:%1， ecode:%2").arg(channelId).arg(ecode);
}

void ClassWidget::slot_onChannelLeaved(QString channelId, int ecode)
{
    qDebug().noquote()
        << QStringLiteral("slot_onChannelLeaved, channelId:%1， ecode:%2").arg(channelId).arg(ecode);
    // ClassroomPresence ignores a member whose channel mark is still set, so the marks are reset
    // here for the next joins to count again.
    userList->resetAllStudentsInChannelStatus();
}

// ---- modes ----

void ClassWidget::enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles)
{
    // The page has its own tile list and needs neither the host nor the tiles of the previous
    // mode. It takes the focus so that key presses reach keyPressEvent.
    Q_UNUSED(host)
    Q_UNUSED(previousTiles)
    setFocus();
    ui->widget_switchmode->setCurrentIndex(modeType);
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    for (int i = 0; i < m_videoList->count(); ++i) {
        WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i);
        if (!tile)
            continue;
        tile->showVideo();
        // While another mode was shown the tiles may have fallen behind, so their state is worked
        // out again from the member list.
        applyTile(ClassTileEvents::enterMode(tile->getUserInfo().uid, ownUid, *userList));
    }
}

// Puts the page out of sight without ending the lesson: the tiles, the member list and the lesson
// stay, so enterMode can show them again. destoryMode uses it as one of its steps.
void ClassWidget::leave()
{
    // The enlarged video is closed first, while its tile is still shown and selected.
    if (isInSelectSomeone())
        hideSelectVideo(lastClickedTile());
    for (int i = m_videoList->count() - 1; i >= 0; --i) {
        WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i);
        if (!tile)
            continue;
        tile->hideVideo();
        if (auto* teacherTile = qobject_cast<WidgetVideoItemT*>(tile))
            teacherTile->teacherTool()->setVideoBtnUnchecked();
    }
    Singleton<SignalQueueMgr>::instance()->signalClassWidgetClosed();
}

// Ends the lesson on this page. The steps go from what is visible to what lies beneath: tiles and
// board, then the lists, then the lesson and the connections.
void ClassWidget::destoryMode()
{
    m_inClass = false;
    qInfo("destoryMode");
    // Logged at the start, while the lesson that the class id belongs to is still held.
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_exit_class"), QStringLiteral("{classid:%1}").arg(getClassId()));
    if (WidgetVideoItem* own = m_videoList->getCurUserWidget()) {
        own->setIsInChannel(false);
        own->muteVideo(true);
    }
    if (m_whiteBoard)
        m_whiteBoard->clearBoard();
    // Must run before the tile list is cleared, since it walks the tiles and closes the enlarged
    // one.
    leave();
    userList->clear();
    for (int i = 0; i < m_videoList->count(); ++i) {
        // The tiles are taken out of the layout before the list lets go of them, so the next
        // CreateVideo adds to an empty column.
        if (WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i))
            ui->verticalLayoutVideo->removeWidget(tile);
    }
    m_videoList->clear();
    // The controls remember the last clicked tile, which belonged to the list just cleared;
    // keeping it would leave a stale pointer.
    m_controls->forgetSelection();
    m_lesson.reset();
    // A Shift still held at the end of the lesson must not affect the first screen cut of the next
    // one.
    m_panels->resetKeys();
    m_connections->leave();
    Singleton<GlobalDataMgr>::instance()->setCurrentClassWidget(nullptr);
}

// ---- the message connections ----

void ClassWidget::slot_onImLoginSuccess(uint32_t uidParam, int fd)
{
    // This and the following connection slots only pass the event on. ClassConnections decides
    // what comes next, such as a new login, so the page keeps no connection state.
    m_connections->onImLoginSuccess(uidParam, fd);
}

void ClassWidget::slot_onImLoginFailed(int ecode)
{
    m_connections->onImLoginFailed(ecode);
}

void ClassWidget::slot_onNormalLogut()
{
    m_connections->onImNormalLogout();
}

void ClassWidget::slot_onDisconnected(int ecode)
{
    m_connections->onImDisconnected(ecode);
}

void ClassWidget::slot_mqtt_loginSuccess(QString uid)
{
    m_connections->onMqttLoginSuccess(uid);
}

void ClassWidget::slot_mqtt_loginFailure(int errCode, QString errMsg)
{
    m_connections->onMqttLoginFailure(errCode, errMsg);
}

void ClassWidget::slot_mqtt_logoutSuccess(QString uid)
{
    m_connections->onMqttLogoutSuccess(uid);
}

void ClassWidget::slot_mqtt_logoutFailure(int errCode, QString errMsg)
{
    // A failed logout needs no step on this page, so both values are dropped.
    Q_UNUSED(errCode)
    Q_UNUSED(errMsg)
}

void ClassWidget::slot_mqtt_connectionLost(QString lostCause)
{
    m_connections->onMqttConnectionLost(lostCause);
}

void ClassWidget::slot_reEnterClass()
{
    // Reached from the board's own signal and from SignalQueueMgr, with the same effect.
    m_connections->reEnter();
}

// ---- channel keys ----

void ClassWidget::updateSdkSig(const QString& classId)
{
    // Sends the keys in use along with the user and class. The renewed ones replace them in
    // m_classInfo, so a later renewal starts from the latest set.
    m_keyRenewal->renew(
        Singleton<GlobalCurrentUser>::instance()->getUserId(), classId, m_classInfo.agorainfo);
}

// ---- in-class controls ----

bool ClassWidget::isInSelectSomeone() const
{
    return m_controls->isInSelectSomeone();
}

bool ClassWidget::isVideoPlaying() const
{
    return m_controls->isVideoPlaying();
}

WidgetVideoItem* ClassWidget::lastClickedTile() const
{
    return m_controls->lastClickedTile();
}

bool ClassWidget::isInSharingDesktop() const
{
    return m_controls->isInSharingDesktop();
}

void ClassWidget::setInSharingDesktop(bool sharing)
{
    m_controls->setInSharingDesktop(sharing);
}

bool ClassWidget::isChatShown() const
{
    return m_panels->isChatShown();
}

void ClassWidget::setOwnAudioMuted(bool mute)
{
    // Also the target of the controls' signal_ownAudioMuted. Without an engine there is no sound
    // to mute and the call has no effect.
    if (m_engine)
        m_engine->muteLocalAudio(mute);
}

void ClassWidget::sendFunctionalControl(QString uid, bool enable, ControlTyp type)
{
    m_controls->sendFunctionalControl(uid, enable, type);
}

void ClassWidget::slot_setEnableAudio(QString uid, bool enable)
{
    m_controls->setEnableAudio(uid, enable);
}

void ClassWidget::slot_setEnableDraw(QString uid, bool enable)
{
    m_controls->setEnableDraw(uid, enable);
}

void ClassWidget::muteOthersAudioFlag(const QString& uid, bool bMute)
{
    // The constructor gives ClassControls a callback to this method, so its flows come through the
    // page before the work returns to the helper.
    m_controls->muteOthersAudioFlag(uid, bMute);
}

void ClassWidget::unMuteAllAudioFlag(bool all)
{
    m_controls->unMuteAllAudioFlag(all);
}

void ClassWidget::slot_switchBigVideo(WidgetVideoItem* widget)
{
    m_controls->switchBigVideo(widget);
}

void ClassWidget::slot_switchSmallVideo(WidgetVideoItem* widget)
{
    // Goes through the page's hideSelectVideo, as leave does, so both ways of closing the enlarged
    // video behave alike.
    hideSelectVideo(widget);
}

void ClassWidget::hideSelectVideo(WidgetVideoItem* tile)
{
    m_controls->hideSelectVideo(tile);
}

void ClassWidget::cancelSelectVideo()
{
    // Also called by the controls through the callback set in the constructor, and when a member
    // leaves.
    m_controls->cancelSelectVideo();
}

void ClassWidget::enableAllSelectBtn(bool enable)
{
    m_controls->enableAllSelectBtn(enable);
}

void ClassWidget::slot_playingVideo(bool bPlaying)
{
    m_controls->playingVideo(bPlaying);
}

// ---- praise ----

void ClassWidget::slot_clickePraise(UserInfo user)
{
    m_praise->slot_clickePraise(user);
}

void ClassWidget::slot_receiveEncourageMsg(ImMsgInfo info, EncourageMessage data)
{
    // The other end of praise: the message layer's signal, connected in init, brings in what
    // another member sent.
    m_praise->slot_receiveEncourageMsg(info, data);
}

void ClassWidget::postEncourage(const QString& classId, const QString& uid)
{
    m_praise->postEncourage(classId, uid);
}

void ClassWidget::showTrophyCartoon(QString uid)
{
    m_praise->showTrophyCartoon(uid);
}

// ---- panels, screen cut, keys ----

void ClassWidget::slot_toggleChat()
{
    m_panels->toggleChat();
}

void ClassWidget::slot_hideMessageWidget()
{
    m_panels->hideChat();
}

void ClassWidget::slot_receiveMessageWarn()
{
    // Runs for each message warning from the message layer; the panels decide whether the unread
    // mark is needed.
    m_panels->messageArrived();
}

void ClassWidget::slot_toggleColorPallet()
{
    m_panels->toggleColorPallet();
}

void ClassWidget::slot_togglePlayback()
{
    m_panels->togglePlayback();
}

void ClassWidget::slot_clickCutImage()
{
    // The window hides before the signal starts the cut, so it does not cover what the user wants
    // to capture. With Shift held it stays and can be captured itself.
    m_panels->startCutImage();
    emit signal_startCutImage();
}

void ClassWidget::slot_clickCutImageFinish()
{
    m_panels->finishCutImage();
}

void ClassWidget::keyPressEvent(QKeyEvent* event)
{
    // The panels take the key first, so the Shift state is up to date before the base class
    // handles the press.
    m_panels->keyPressed(event);
    ClassModePage::keyPressEvent(event);
}

void ClassWidget::keyReleaseEvent(QKeyEvent* event)
{
    ClassModePage::keyReleaseEvent(event);
    // Here the base class goes first and the panels clear the Shift state afterwards.
    m_panels->keyReleased(event);
}

// ---- small slots ----

void ClassWidget::slot_openHelpCentre()
{
    goToHelpCenter();
}

int ClassWidget::deviceChangeMessageBox(QString msg)
{
    // The text is a translation key and passes through Latin-1, so it must hold no characters
    // beyond that set; others would turn into question marks and the key would not be found. Waits
    // for the answer and returns the button, with Yes as the default.
    return MessageBox::ask(this, QMessageBox::Information, uiText("mirelo"),
        Translatelanguage::instance()->getText(QString::fromLatin1(msg.toLatin1())),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

void ClassWidget::slot_VideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState)
{
    Q_UNUSED(deviceId)
    Q_UNUSED(deviceType)
    Q_UNUSED(deviceState)
    qInfo("slot video device");
}

void ClassWidget::slot_onMessageSendError(QString msgId, int ecode)
{
    // Send errors arrive here for all messages of the layer, so the id is compared and only the
    // one kept in m_enterMsgId is logged.
    Q_UNUSED(ecode)
    if (msgId == m_enterMsgId)
        qCritical("entermsg:slot_onMessageSendError");
}

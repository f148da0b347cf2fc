#include "widget/classwidget.h"

#include "biz/httpapi/studentapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/kxany.h"
#include "live/rtcengine.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/globaldatamgr.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "ui_classwidget.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/classconnections.h"
#include "widget/classkeyrenewal.h"
#include "widget/classtileevents.h"
#include "widget/classwidgetsetting.h"
#include "widget/networkdisconnect.h"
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
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

// The registration of the page's one live-event handler.
template <typename F> void forEachLiveEvent(F&& f)
{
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
    m_videoList->setParent(this);
    m_networkDisconnect = new NetworkDisconnect(this);
    ui->setupUi(this);
    m_room = parent;
    m_connections = new ClassConnections(std::move(transport), timers, this);

    Singleton<SignalQueueMgr>::instance()->signalClassWidgetOpened();
    Singleton<GlobalDataMgr>::instance()->setCurrentClassWidget(this);

    ui->networkQuality->hide();
    connect(userList, &UserList::onVideoMuteChange, this, &ClassWidget::onVideoMuteChange);
    ZoLiveUtils* live = ZoLiveUtils::instance();
    forEachLiveEvent(
        [&](const QString& name) { live->registEventHandle(name, &ClassWidget::onLiveEvent, this); });
}

ClassWidget::~ClassWidget()
{
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils* live = ZoLiveUtils::instance();
        forEachLiveEvent(
            [&](const QString& name) { live->removeEventHandle(name, &ClassWidget::onLiveEvent, this); });
    }
    // A page that goes without having been left leaves no pointer to itself behind.
    GlobalDataMgr* data = Singleton<GlobalDataMgr>::instance();
    if (data->getCurrentClassWidget() == this)
        data->setCurrentClassWidget(nullptr);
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
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_playingVideo, this,
        &ClassWidget::slot_playingVideo, Qt::UniqueConnection);

    connect(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveMessageWarn, this,
        &ClassWidget::slot_receiveMessageWarn, Qt::UniqueConnection);

    m_engine = ZoStrovaMgr::instance()->engine();

    // The chat column below the tiles.
    m_messageWidget = new WidgetMessage(this);
    ui->verticalLayoutVideoMsg->insertWidget(2, m_messageWidget, 1);
    m_chatShown = true;
    ui->widget_spacer->hide();
    connect(m_messageWidget, &WidgetMessage::signal_hideMessageWidget, this,
        &ClassWidget::slot_hideMessageWidget);
    connect(m_messageWidget, &WidgetMessage::signal_clickCutImage, this, &ClassWidget::slot_clickCutImage);
    connect(m_messageWidget, &WidgetMessage::signal_clickCutImageFinish, this,
        &ClassWidget::slot_clickCutImageFinish);
    connect(this, &ClassWidget::signal_startCutImage, m_messageWidget, &WidgetMessage::slot_cutImage);

    m_networkDisconnect->hide();

    m_whiteBoard = createWhiteBoard();
    if (m_whiteBoard) {
        ui->Layout_wd->addWidget(m_whiteBoard);
        connect(m_whiteBoard, &WidgetWhiteBoard::signal_reEnterClass, this, &ClassWidget::slot_reEnterClass);
    }
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_logoutMqttToReEnterClassroom, this,
        &ClassWidget::slot_reEnterClass, Qt::UniqueConnection);

    m_colorPallet = new WidgetColorPallet(this);
    m_colorPallet->hide();
    if (m_whiteBoard)
        connect(m_colorPallet, &WidgetColorPallet::getColor, m_whiteBoard, &WidgetWhiteBoard::setColor);

    m_interaction = createInteraction();
    if (m_interaction) {
        ui->layout_interaction->addWidget(m_interaction);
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
    return nullptr;
}

void ClassWidget::placeOverlays()
{
    const int pageHeight = height();
    const int toolHeight = ui->widget_tool->height();
    const int boardWidth = ui->widget_wb->width();
    m_networkDisconnect->move(0, 0);
    m_networkDisconnect->resize(width(), m_networkDisconnect->height());
    m_networkDisconnect->raise();
    if (m_colorPallet) {
        m_colorPallet->move((boardWidth - m_colorPallet->width()) / 2,
            pageHeight - toolHeight - m_colorPallet->height() - 24);
    }
    if (m_playback)
        m_playback->move(
            boardWidth - m_playback->width() - 40, pageHeight - toolHeight - m_playback->height());
}

void ClassWidget::resizeEvent(QResizeEvent* event)
{
    ClassModePage::resizeEvent(event);
    placeOverlays();
}

// ---- the lesson ----

void ClassWidget::StartClass(WidgetClassRoom* room, const ClassInfoEntity& info, bool isSwitch)
{
    Q_UNUSED(room)
    m_classId = info.class_id;
    m_classInfo = info;
    m_inClass = true;
    initClassData(info, isSwitch);
    loginIM(info.agorainfo.sig_key);
    qInfo().noquote() << "join video channel " + m_classId;
    joinVideoChannel(
        m_classId, Singleton<GlobalCurrentUser>::instance()->getUserId(), info.agorainfo.media_key);
    onStartClass();
}

void ClassWidget::initClassData(const ClassInfoEntity& info, bool isSwitch)
{
    Q_UNUSED(isSwitch)
    CreateVideo(*userList);
    if (m_colorPallet)
        m_colorPallet->setPenColor(
            isStudentApp() == 1 ? QColor(30, 101, 242, 255) : QColor(245, 67, 48, 255));
    if (m_whiteBoard) {
        m_whiteBoard->setUserList(userList, m_classId);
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
        if (tile->getUserInfo().userType != 2 && studentTile) {
            connect(studentTile, &WidgetVideoItemS::signal_switchBigVideo, this,
                [this](WidgetVideoItem* widget) { slot_switchBigVideo(widget); });
            connect(studentTile, &WidgetVideoItemS::signal_switchSmallVideo, this,
                [this](WidgetVideoItem* widget) { slot_switchSmallVideo(widget); });
        }
    }
}

void ClassWidget::loginIM(const QString& sigKey)
{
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
    m_connections->login(m_classId, Singleton<GlobalCurrentUser>::instance()->getUserId(), sigKey);
}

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
    WidgetVideoItem* tile = m_videoList->getWidgetByUid(uid);
    if (tile) {
        qInfo("videoTxt pItem not NULL");
        if (m_messageWidget)
            m_messageWidget->setClassInfo(m_classId, userList);
        tile->muteVideo(false);
        const QString nickname = tile->getUserInfo().nickname;
        if (joinMediaChannel(channel, key)) {
            tile->setIsInChannel(true);
            tile->setAlertText(QString());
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

WidgetVideoItem* ClassWidget::applyTile(const TileUpdate& update)
{
    WidgetVideoItem* tile = m_videoList->getWidgetByUid(update.uid);
    if (!tile)
        return nullptr;
    if (update.inChannel)
        tile->setIsInChannel(*update.inChannel);
    if (update.videoMuted)
        tile->muteVideo(*update.videoMuted);
    if (update.alertText)
        tile->setAlertText(*update.alertText);
    if (update.volumeLevel)
        tile->setVolume(*update.volumeLevel);
    if (update.cameraButtonChecked) {
        const bool checked = *update.cameraButtonChecked;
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
    const ClassLiveOutcome outcome = ClassTileEvents::onLiveEvent(name, data, *userList);
    switch (outcome.action) {
    case ClassLiveOutcome::Tile:
        if (WidgetVideoItem* tile = applyTile(outcome.tile); tile && outcome.tile.refreshToolButtons)
            tile->setToolButtonsVisible(false);
        break;
    case ClassLiveOutcome::JoinFailed: {
        // Shown without waiting for it: the handler runs inside the engine's event dispatch.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("error"),
            QStringLiteral("%1 %2 %3 %4 %5")
                .arg(QStringLiteral("join channel failed !"), QStringLiteral("\n code : "),
                    QString::number(outcome.error.code), QStringLiteral("\n message"), outcome.error.message),
            QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("joinFailedBox"));
        box->open();
        break;
    }
    case ClassLiveOutcome::RenewKey:
        updateSdkSig(m_classId);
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
    ui->networkQuality->setStyleSheet(
        QStringLiteral("QPushButton{ border-image: url(:/image/class/NETWORK_QUALITY.png) 0 0 0 %1 repeat;}")
            .arg(quality * 32));
}

void ClassWidget::onVideoMuteChange(QString uid, bool mute)
{
    applyTile(ClassTileEvents::videoMuteChanged(uid, mute, *userList));
}

void ClassWidget::slot_onChannelUserJoined(QString uid)
{
    qInfo("videoTxt start slot_onChannelUserJoined, uid:%s", qUtf8Printable(uid));
    if (m_videoList->getWidgetByUid(uid)) {
        qInfo("videoTxt pItem not NULL");
        if (WidgetVideoItem* tile = applyTile(ClassTileEvents::userJoined(uid)))
            tile->setToolButtonsVisible(false);
    }
    qInfo("videoTxt end slot_onChannelUserJoined, uid:%s", qUtf8Printable(uid));
}

void ClassWidget::slot_onChannelUserLeaved(QString uid)
{
    if (WidgetVideoItem* tile = m_videoList->getWidgetByUid(uid)) {
        const TileUpdate left = ClassTileEvents::userLeft(uid, tile->getUserInfo().nickname);
        TileUpdate first = left;
        first.leaveBigVideo = false;
        applyTile(first);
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
    userList->resetAllStudentsInChannelStatus();
}

// ---- modes ----

void ClassWidget::enterMode(WidgetClassRoom* room, WidgetVideoItemList* previousTiles)
{
    Q_UNUSED(room)
    Q_UNUSED(previousTiles)
    setFocus();
    ui->widget_switchmode->setCurrentIndex(modeType);
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    for (int i = 0; i < m_videoList->count(); ++i) {
        WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i);
        if (!tile)
            continue;
        tile->showVideo();
        applyTile(ClassTileEvents::enterMode(tile->getUserInfo().uid, ownUid, *userList));
    }
}

void ClassWidget::leave()
{
    if (m_inSelectSomeone)
        hideSelectVideo(m_lastClickedVideoItem);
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

void ClassWidget::destoryMode()
{
    m_inClass = false;
    qInfo("destoryMode");
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_exit_class"), QStringLiteral("{classid:%1}").arg(m_classId));
    if (WidgetVideoItem* own = m_videoList->getCurUserWidget()) {
        own->setIsInChannel(false);
        own->muteVideo(true);
    }
    if (m_whiteBoard)
        m_whiteBoard->clearBoard();
    leave();
    userList->clear();
    for (int i = 0; i < m_videoList->count(); ++i) {
        if (WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i))
            ui->verticalLayoutVideo->removeWidget(tile);
    }
    m_videoList->clear();
    m_lastClickedVideoItem = nullptr;
    m_classId.clear();
    m_shiftPressed = false;
    m_connections->leave();
    Singleton<GlobalDataMgr>::instance()->setCurrentClassWidget(nullptr);
}

// ---- the message connections ----

void ClassWidget::slot_onImLoginSuccess(uint32_t uidParam, int fd)
{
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
    Q_UNUSED(errCode)
    Q_UNUSED(errMsg)
}

void ClassWidget::slot_mqtt_connectionLost(QString lostCause)
{
    m_connections->onMqttConnectionLost(lostCause);
}

void ClassWidget::slot_reEnterClass()
{
    m_connections->reEnter();
}

// ---- channel keys ----

void ClassWidget::updateSdkSig(const QString& classId)
{
    if (m_updateSdkSigReply)
        m_updateSdkSigReply->abort();
    const QString uid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    EntityNetworkReplyHolder* reply = Singleton<StudentApis>::instance()->updateSdkSig(this, uid, classId);
    m_updateSdkSigReply = reply;
    connect(reply, &EntityNetworkReplyHolder::signal_onStart, this, &ClassWidget::slot_onStart_updateSdkSig);
    connect(
        reply, &EntityNetworkReplyHolder::signal_onFinish, this, &ClassWidget::slot_onFinish_updateSdkSig);
    connect(
        reply, &EntityNetworkReplyHolder::signal_onSuccess, this, &ClassWidget::slot_onSuccess_updateSdkSig);
    connect(
        reply, &EntityNetworkReplyHolder::signal_onFailure, this, &ClassWidget::slot_onFailure_updateSdkSig);
}

void ClassWidget::slot_onStart_updateSdkSig()
{
    qInfo("slot_onStart_updateSdkSig");
}

void ClassWidget::slot_onFinish_updateSdkSig()
{
    qInfo("slot_onFinish_updateSdkSig");
}

void ClassWidget::slot_onSuccess_updateSdkSig(QString response)
{
    qInfo("slot_onSuccess_updateSdkSig");
    if (!ClassKeyRenewal::readReply(response, m_classInfo.agorainfo))
        return;
    m_connections->setSigKey(m_classInfo.agorainfo.sig_key);
}

void ClassWidget::slot_onFailure_updateSdkSig(BaseEntity baseEntity)
{
    qCritical().noquote() << QStringLiteral("updateSdkSig failured, errCode:%1, errMsg:%2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
    auto* box = new QMessageBox(
        QMessageBox::Information, uiText("mirelo"), uiText("videoerrorenteragain"), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("keyRenewalFailedBox"));
    box->open();
}

// ---- microphones and select someone ----

void ClassWidget::setOwnAudioMuted(bool mute)
{
    if (m_engine)
        m_engine->muteLocalAudio(mute);
}

void ClassWidget::muteOthersAudioFlag(const QString& uid, bool bMute)
{
    qInfo().noquote() << QStringLiteral("videoWidgets:%1, uid:%2, bMute:%3")
                             .arg(address(m_videoList), uid)
                             .arg(bMute ? 1 : 0);
    for (int i = 0; i < m_videoList->count(); ++i) {
        WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i);
        if (!tile || tile->getUserInfo().userType != 1)
            continue;
        tile->setAudioEnabled(!bMute);
        tile->setAudioChecked(tile->getUserInfo().uid == uid ? false : bMute);
    }
}

void ClassWidget::unMuteAllAudioFlag(bool all)
{
    qInfo("unMuteAllAudioFlag");
    for (int i = 0; i < m_videoList->count(); ++i) {
        WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i);
        if (!tile)
            continue;
        const UserInfo shown = tile->getUserInfo();
        if (shown.userType == 2 && !all)
            continue;
        tile->setAudioChecked(false);
        UserInfo member;
        if (userList->getUserInfoByUid(shown.uid, member) && (member.disabledFunctions & 8)) {
            member.disabledFunctions &= ~8;
            userList->setUserInfoByUid(member);
        }
    }
}

void ClassWidget::slot_switchBigVideo(WidgetVideoItem* widget)
{
    if (!widget || !widget->getIsInChannel()) {
        qCritical("widget is NULL, or is not joined channel.");
        return;
    }
    const UserInfo member = widget->getUserInfo();
    if (member.userType == 2) {
        qWarning().noquote()
            << QStringLiteral("cannot select teacher, only can select student. teacherId:%1").arg(member.uid);
        return;
    }
    qInfo() << "inSharingDesktop:" << m_inSharingDesktop;
    if (m_lastClickedVideoItem)
        m_lastClickedVideoItem->switchSmallVideo();
    m_inSelectSomeone = true;
    bool attached = false;
    if (m_bigVideo) {
        m_bigVideo->setUserInfo(member);
        attached = m_bigVideo->setupVideoView();
    }
    if (attached) {
        widget->setAlertText(member.nickname + QStringLiteral(" ") + uiText("selecteSomeOne"));
        widget->muteVideo(true);
        m_bigVideo->setState(1);
        muteOthersAudioFlag(member.uid, true);
    } else if (m_bigVideo) {
        qCritical("switch video widget failured.");
    }
    m_lastClickedVideoItem = widget;
}

void ClassWidget::slot_switchSmallVideo(WidgetVideoItem* widget)
{
    hideSelectVideo(widget);
}

void ClassWidget::hideSelectVideo(WidgetVideoItem* tile)
{
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_lastClickedVideoItem))
                             .arg(m_inSelectSomeone ? 1 : 0);
    if (m_lastClickedVideoItem && tile
        && tile->getUserInfo().uid == m_lastClickedVideoItem->getUserInfo().uid) {
        const QString uid = m_lastClickedVideoItem->getUserInfo().uid;
        ActionLog::instance()->ClickInfo(
            QStringLiteral("click_cancel_select_person"), QStringLiteral("{uid:%1}").arg(uid));
        if (m_bigVideo)
            m_bigVideo->setState(0);
        muteOthersAudioFlag(uid, false);
        m_lastClickedVideoItem = nullptr;
        m_inSelectSomeone = false;
    }
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> end hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_lastClickedVideoItem))
                             .arg(m_inSelectSomeone ? 1 : 0);
}

void ClassWidget::cancelSelectVideo()
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_lastClickedVideoItem));
    if (!m_lastClickedVideoItem)
        return;
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_lastClickedVideoItem));
    m_lastClickedVideoItem->switchSmallVideo();
    hideSelectVideo(m_lastClickedVideoItem);
}

void ClassWidget::slot_playingVideo(bool bPlaying)
{
    qInfo().noquote()
        << QStringLiteral("<selectSomeOne> start slot_playingVideo, bPlaying:%1").arg(bPlaying ? 1 : 0);
    m_videoPlaying = bPlaying;
    unMuteAllAudioFlag(true);
    for (int i = 0; i < m_videoList->count(); ++i) {
        if (WidgetVideoItem* tile = m_videoList->getWidgetByIdx(i))
            tile->setAudioEnabled(!bPlaying);
    }
    if (bPlaying)
        cancelSelectVideo();
    qInfo("<selectSomeOne> end slot_playingVideo");
}

// ---- panels ----

void ClassWidget::on_btnChat_clicked()
{
    m_chatShown = !m_chatShown;
    if (m_messageWidget)
        m_messageWidget->setVisible(m_chatShown);
    ui->widget_spacer->setVisible(!m_chatShown);
    if (m_interaction)
        m_interaction->setMessageWarn(false);
    qInfo() << "messageWidgetShowFlag" << (m_chatShown ? "true" : "false");
}

void ClassWidget::slot_hideMessageWidget()
{
    m_chatShown = false;
    if (m_messageWidget)
        m_messageWidget->hide();
    ui->widget_spacer->show();
    if (m_interaction) {
        m_interaction->setMessageWarn(false);
        m_interaction->slot_setClickedChatBnt(false);
    }
}

void ClassWidget::slot_receiveMessageWarn()
{
    if (m_interaction && m_messageWidget && m_messageWidget->isHidden())
        m_interaction->setMessageWarn(true);
}

void ClassWidget::slot_clickCutImage()
{
    if (m_room && !m_shiftPressed)
        m_room->hide();
    emit signal_startCutImage();
}

void ClassWidget::slot_clickCutImageFinish()
{
    if (m_room)
        m_room->show();
    m_shiftPressed = false;
}

void ClassWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift) {
        m_shiftPressed = true;
        qDebug() << "keyPressEvent isPressShift:" << m_shiftPressed;
    }
    qInfo() << "key pressed. keyValue:" << event->key();
    Singleton<SignalQueueMgr>::instance()->signalKeyEvent(event);
    ClassModePage::keyPressEvent(event);
}

void ClassWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftPressed = false;
    ClassModePage::keyReleaseEvent(event);
    qDebug() << "keyReleaseEvent isPressShift:" << m_shiftPressed;
}

void ClassWidget::on_btnColor_clicked()
{
    if (!m_colorPallet)
        return;
    if (m_colorPallet->isVisible()) {
        m_colorPallet->hide();
    } else {
        m_colorPallet->show();
        m_colorPallet->raise();
    }
}

void ClassWidget::on_btnAudio_clicked()
{
    if (!m_playback)
        return;
    if (m_playback->isVisible()) {
        m_playback->hide();
    } else {
        m_playback->show();
        m_playback->raise();
    }
}

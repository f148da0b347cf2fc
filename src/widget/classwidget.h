#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/http/baseentity.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "session/classconnections.h"
#include "session/lessoncontext.h"
#include "session/reloginbackoff.h"
#include "utility/userlist.h"
#include "widget/classmodepage.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class ClassControls;
class ClassKeyRenewal;
class ClassPanels;
class ClassWidgetSetting;
class KxAny;
class NetworkDisconnect;
class PraiseController;
class LiveEngine;
class WidgetColorPallet;
class WidgetInteraction;
class WidgetMessage;
class WidgetPlayback;
class WidgetBigVideo;
class WidgetVideoItem;
class WidgetVideoItemList;
class WidgetWhiteBoard;
struct TileUpdate;

namespace Ui {
class ClassWidget;
}

// The class mode page (mode 0) of the classroom window: the page on which the lesson is held. It
// owns the members' video tiles, the shared whiteboard with its tool strip and colour palette, the
// playback volume bar, the device strip and the disconnect banner; it runs the lesson's three
// connections (the signalling service and the MQTT broker through ClassConnections, with their
// relogin back-off, and the live media channel), turns the live engine's events into tile states
// (ClassTileEvents), renews the channel keys when the engine asks (ClassKeyRenewal), and leaves the
// lesson in a fixed order (destoryMode). The in-class controls live in classes of their own, to
// which its slots hand over: permissions, microphone buttons, select someone and the course video's
// answer (ClassControls), praise and the trophy (PraiseController), the panels, the screen cut and the keys
// (ClassPanels). Only its role variants are made (StudentClassWidget, SupervisionClassWidget, the
// teacher's page); they supply the board and the tool strip.
class ClassWidget : public ClassModePage
{
    Q_OBJECT
public:
    // transport: the message connections to use; the program's (signalling SDK and MQTT client)
    // when null. timers: the relogin timers; Qt timers when unset.
    explicit ClassWidget(QWidget* parent = nullptr, std::unique_ptr<ClassTransport> transport = nullptr,
        const ReloginBackoff::TimerFactory& timers = {});
    ~ClassWidget() override;

    // Mode-page operations.
    void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) override;
    void leave() override;
    void destoryMode() override;
    void setVideoVisible(QString uid, bool visible) override;
    WidgetVideoItemList* getVideoList() override { return m_videoList; }

    void init() override;
    void StartClass(
        ClassModeHost* host, LessonPtr lesson, const ClassInfoEntity& info, bool isSwitch) override;
    void setClassIdList(const QVector<QString>& classIds) override { m_classIdList = classIds; }
    QString getClassId() const override { return lessonClassId(m_lesson); }
    const LessonPtr& lesson() const { return m_lesson; }
    bool isInClass() const override { return m_inClass; }

    // The board the page owns (null before init).
    WidgetWhiteBoard* getWhiteBoard() const { return m_whiteBoard; }
    WidgetInteraction* getInteraction() const { return m_interaction; }
    WidgetColorPallet* getColorPallet() const { return m_colorPallet; }
    WidgetPlayback* getPlayback() const { return m_playback; }
    WidgetMessage* getMessageWidget() const { return m_messageWidget; }
    bool isChatShown() const;
    NetworkDisconnect* getNetworkDisconnect() const { return m_networkDisconnect; }
    ClassConnections* connections() const { return m_connections; }
    const ClassInfoEntity& classInfo() const { return m_classInfo; }
    QVector<QString> classIdList() const { return m_classIdList; }
    bool isInSelectSomeone() const;
    bool isVideoPlaying() const;
    // The teacher shares its screen (set by the teacher's page).
    bool isInSharingDesktop() const;
    WidgetVideoItem* lastClickedTile() const;
    ClassControls* controls() const { return m_controls; }
    // The enlarged video of the selected student, over the board's top right corner; hidden while
    // nobody is selected.
    WidgetBigVideo* bigVideo() const { return m_bigVideo; }
    PraiseController* praise() const { return m_praise; }
    ClassPanels* panels() const { return m_panels; }

    // The one handler of the page's live events (registered on the engine's dispatcher).
    void onLiveEvent(const QString& name, const KxAny& data);

    // The own microphone through the live engine. A page may refuse to open it (supervision).
    virtual void setOwnAudioMuted(bool mute);
    // Select someone: cancels a selection, if any.
    virtual void cancelSelectVideo();
    // Ends the selection of tile when it is the selected one.
    void hideSelectVideo(WidgetVideoItem* tile);
    // Every student tile's microphone button unchecked (and teacher tiles too when all), and the
    // members' audio control bit cleared.
    void unMuteAllAudioFlag(bool all);
    // Every student tile's select button enabled or not.
    void enableAllSelectBtn(bool enable);
    // The own praise recorded on the server (it counts once recorded).
    void postEncourage(const QString& classId, const QString& uid);
    // The trophy over the classroom window flying to uid's tile; returns when it is gone.
    void showTrophyCartoon(QString uid);
    // Asks the server for new channel keys for the lesson.
    void updateSdkSig(const QString& classId);

signals:
    void signal_startCutImage();

public slots:
    void slot_toggleColorPallet();
    void slot_toggleChat();
    void slot_hideMessageWidget();
    void slot_clickCutImage();
    void slot_clickCutImageFinish();
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    void slot_networkQuality(int quality);
    void slot_onChannelJoinFailed(QString channelId, int ecode);
    void slot_onChannelLeaved(QString channelId, int ecode);
    virtual void slot_onImLoginSuccess(uint32_t uidParam, int fd);
    void slot_onImLoginFailed(int ecode);
    void slot_onNormalLogut();
    void slot_onDisconnected(int ecode);
    void slot_mqtt_loginSuccess(QString uid);
    void slot_mqtt_loginFailure(int errCode, QString errMsg);
    void slot_mqtt_logoutSuccess(QString uid);
    void slot_mqtt_logoutFailure(int errCode, QString errMsg);
    void slot_mqtt_connectionLost(QString lostCause);
    void slot_receiveMessageWarn();
    void slot_playingVideo(bool bPlaying);
    void slot_reEnterClass();
    virtual void slot_switchBigVideo(WidgetVideoItem* widget);
    virtual void slot_switchSmallVideo(WidgetVideoItem* widget);
    // A Yes/No box over the page with the UI text of msg; the button pressed.
    int deviceChangeMessageBox(QString msg);
    void slot_togglePlayback();
    void slot_setEnableAudio(QString uid, bool enable);
    void slot_setEnableDraw(QString uid, bool enable);
    void sendFunctionalControl(QString uid, bool enable, ControlTyp type);
    void slot_receiveEncourageMsg(ImMsgInfo info, EncourageMessage data);
    void slot_clickePraise(UserInfo user);
    void slot_VideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState);
    void slot_onMessageSendError(QString msgId, int ecode);
    void slot_openHelpCentre();

protected:
    virtual WidgetWhiteBoard* createWhiteBoard();
    // The page's tool strip; none in this class.
    virtual WidgetInteraction* createInteraction();
    virtual void CreateVideo(const UserList& members);
    virtual void joinVideoChannel(QString channel, QString uid, const QString& key);
    // The role page's last step of StartClass.
    virtual void onStartClass() { }
    // The help button's page; none in this class.
    virtual void goToHelpCenter() { }
    virtual void muteOthersAudioFlag(const QString& uid, bool bMute);

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // The tile of uid with the update applied; null when the page has no tile of uid.
    WidgetVideoItem* applyTile(const TileUpdate& update);
    void loginIM(const QString& sigKey);
    void initClassData(const ClassInfoEntity& info, bool isSwitch);
    void placeOverlays();
    void setInSharingDesktop(bool sharing);
    // The engine's join with the lesson's channel and media key; true when it was accepted.
    bool joinMediaChannel(const QString& channel, const QString& key);
    // The alert a tile update gives the tile of uid (ClassTileEvents::alertFor).
    QString tileAlert(const QString& uid, const QString& alert) const;
    LiveEngine* engine() const { return m_engine; }
    WidgetVideoItemList* videoList() const { return m_videoList; }
    // The mode chooser on the tool row ("widget_switchmode").
    QWidget* modeChooser() const;

private:
    void onVideoMuteChange(QString uid, bool mute);

    Ui::ClassWidget* ui;
    WidgetWhiteBoard* m_whiteBoard = nullptr;
    WidgetInteraction* m_interaction = nullptr;
    WidgetColorPallet* m_colorPallet = nullptr;
    ClassWidgetSetting* m_setting = nullptr;
    LiveEngine* m_engine = nullptr;
    WidgetVideoItemList* m_videoList;
    bool m_inClass = false;
    LessonPtr m_lesson; // from StartClass until destoryMode
    ClassInfoEntity m_classInfo;
    NetworkDisconnect* m_networkDisconnect = nullptr;
    ClassKeyRenewal* m_keyRenewal = nullptr;
    QWidget* m_room = nullptr;
    QVector<QString> m_classIdList;
    WidgetPlayback* m_playback = nullptr;
    WidgetBigVideo* m_bigVideo = nullptr;
    ClassConnections* m_connections = nullptr;
    WidgetMessage* m_messageWidget = nullptr;
    ClassControls* m_controls = nullptr;
    PraiseController* m_praise = nullptr;
    ClassPanels* m_panels = nullptr;
    // Nothing sets it: only a send error of an empty id matches.
    QString m_enterMsgId;
};

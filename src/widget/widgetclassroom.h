#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/http/baseentity.h"
#include "session/classroomtime.h"
#include "session/lessoncontext.h"
#include "utility/widget/basemainwidget.h"
#include "widget/classmodehost.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class ClassModeFactory;
class ClassModePage;
class ClassroomEngine;
class ClassroomPresence;
class EntityNetworkReplyHolder;
class JoinSoundPlayer;
class KxAny;
class QMessageBox;
class SwitchModeCombobox;
class UserList;
class WidgetClassMode;
class WidgetTitleBar;
struct ClassModelControl;
struct ImMsgInfo;
struct ProtocolEnterOrLeaveClass;
struct RefreshApp;
struct RequestDeivceInfo;
struct SendSysMsg;
struct SetVideoProfileMsg;
struct SwitchDevice;

namespace Ui {
class WidgetClassRoom;
}

// What a classroom window is made with; defaults() gives the program's own parts.
struct ClassroomServices
{
    std::unique_ptr<ClassModeFactory> modes;
    // The live engine of the lesson; null: the window leaves no channel and hands over no log.
    std::unique_ptr<ClassroomEngine> engine;
    std::unique_ptr<JoinSoundPlayer> sound;
    ClassroomTime::Clock clock; // the system clock when unset

    ClassroomServices();
    ClassroomServices(ClassroomServices&&) noexcept;
    ClassroomServices& operator=(ClassroomServices&&) noexcept;
    ~ClassroomServices();
    static ClassroomServices defaults();
};

// The one top-level window of a running lesson. The lobby creates it, starts a lesson in it
// (startClass) and hears of its end through the window hub's classroom-close signal and
// onWidgetClassRoomClosed. It owns the lesson's mode pages (class page, prize page, full-video
// page), shows one at a time and switches on the teacher's command; around the pages it builds the
// member list, makes the lesson context and hands it to the class page, reminds of the start, asks
// before leaving (and offers the review), keeps the members' presence (ClassroomPresence), answers
// the service side's messages to this member, and shuts the lesson down in a fixed order when it
// closes: exit message, the lesson's events and messages no longer heard, lesson times cleared
// (AppContext), media channel left, every page torn down, engine log handed over, close reported,
// lesson context let go. It deletes itself when closed (once the event loop comes round: until
// then it hears nothing, so the next lesson's window alone sees the members who come).
class WidgetClassRoom : public BaseMainWidget, public ClassModeHost
{
    Q_OBJECT
public:
    // The box of a system message (level 1), null when none is open.
    QMessageBox* systemBox() const;
    // The longest system message text shown; the rest is cut.
    static constexpr int kMaxSystemMessageChars = 2000;
    explicit WidgetClassRoom(QWidget* parent = nullptr);
    WidgetClassRoom(ClassroomServices services, QWidget* parent);
    ~WidgetClassRoom() override;

    // Starts the lesson of info and shows the window; isSwitch goes to the class page.
    // The lesson context is made here, once per lesson, and handed to the pages.
    void startClass(const ClassInfoEntity& info, bool isSwitch);
    QString getClassId() const { return lessonClassId(m_lesson); }
    // The running lesson; null before the start and after the close.
    const LessonPtr& lesson() const override { return m_lesson; }
    // The class page holds a lesson.
    bool isInClass() const;
    void setClassIdList(const QStringList& ids);
    // Dismisses an open leave confirmation; it counts as "No".
    void closeQuitMessageBox();

    bool isStarted() const { return started; }
    WidgetClassMode* currentMode() const { return curMode; }
    ClassModePage* classPage() const { return classWidget; }
    QVector<WidgetClassMode*> classModes() const { return modes; }
    QString memberCenterToken() const { return memberCenterToken_; }

    // The live engine's join, leave and camera-mute events (registered on its dispatcher).
    void onLiveEvent(const QString& name, const KxAny& payload);
    // Other members' EnterClass (103) and ExitClass (104).
    void onEnterClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void onExitClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);

    // The start reminder's and the review offer's server time in seconds.
    qint64 serverNowSecs() const;

signals:
    void onWidgetClassRoomClosed();
    void signal_close(bool bUpdateClass);

public slots:
    void slot_switchMode(int mode);
    void slot_receiveSwitchClassModel(const ImMsgInfo& info, const ClassModelControl& control);
    void slot_receiveSendSysMsg(const ImMsgInfo& info, const SendSysMsg& data);
    void slot_receiveRefreshApp(const ImMsgInfo& info, const RefreshApp& data);
    void slot_receiveRequestDeivceInfo(const ImMsgInfo& info, const RequestDeivceInfo& data);
    void slot_receiveSwitchDevice(const ImMsgInfo& info, const SwitchDevice& data);
    void slot_receiveSetVideoProfileMsg(const ImMsgInfo& info, const SetVideoProfileMsg& data);
    void slot_closeWidget();
    void slot_onStart_getMemberCenterUrl();
    void slot_onFinish_getMemberCenterUrl();
    void slot_onSuccess_getMemberCenterUrl(QString response);
    void slot_onFailure_getMemberCenterUrl(BaseEntity entity);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addClassMode(WidgetClassMode* mode);
    ClassModePage* createClassWidget();
    WidgetClassMode* createPrizeMode();
    void getMemberCenterUrl();
    // Shows the page of mode; false when the window has none.
    bool setModule(int mode);
    bool hasMode(int mode) const;
    void offerModes();
    bool changeModule(WidgetClassMode* mode);
    void initUsers(const ClassInfoEntity& info);
    // The lesson's start time, when it begins later, or its end, when it is over: told in a
    // prompt over the window; the start does not wait for it.
    void remindClassTime(int status);
    // From its close on, the window hears nothing more of the lesson: neither the live engine's
    // member events nor the message layer's messages nor the mode chooser.
    void stopListening();
    void copyLiveEngineLog();
    void offerReview();
    void showNotice(const QString& text);
    void showSystemBox(const QString& content);

    Ui::WidgetClassRoom* ui;
    WidgetTitleBar* titleBar = nullptr;
    SwitchModeCombobox* modeCombobox = nullptr;
    QVector<WidgetClassMode*> modes;
    WidgetClassMode* curMode = nullptr;
    ClassModePage* classWidget = nullptr;
    QPointer<EntityNetworkReplyHolder> memberCenterRequest;
    QPointer<QMessageBox> m_systemBox;
    UserList* userList;
    bool started = false;
    bool bUpdateClass = false;
    LessonPtr m_lesson;
    int videoLocalPlayCapability = 1;
    bool isCommented = false;
    QString memberCenterToken_;
    QStringList classIdList;
    QMessageBox* leaveBox = nullptr;

    ClassroomServices m_services;
    ClassroomTime m_time;
    ClassroomPresence* m_presence = nullptr;
    bool m_closed = false; // the lesson was shut down; a later close does it no second time
};

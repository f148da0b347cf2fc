/*
 * Runs the classroom window: it builds the mode pages, shows one at a time and carries a lesson
 * from startClass to closeEvent. The constructor creates the pages, then the presence object,
 * enters class mode and only then subscribes to mode and message signals, so those handlers find a
 * page in place. startClass makes the lesson context that the message layer and the class page
 * share, and closeEvent takes the lesson down once, guarded by m_closed. Received mode switches,
 * notices and device orders are checked before they act.
 */
#include "widget/widgetclassroom.h"

#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/webpageopener.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/imtext.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/appcontext.h"
#include "mgr/apprestart.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/deviceinfoanswer.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "session/classroomengine.h"
#include "ui_widgetclassroom.h"
#include "utility/classmembers.h"
#include "utility/jsonutil.h"
#include "utility/pathutil.h"
#include "utility/timeutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/switchmodecombobox.h"
#include "utility/widget/widgettitlebar.h"
#include "utility/widget/windowplacement.h"
#include "widget/classcontrols.h"
#include "widget/classmodefactory.h"
#include "widget/classmodepage.h"
#include "widget/classroompresence.h"
#include "widget/joinsoundplayer.h"
#include "widget/student/supervisionclass.h"
#include "widget/widgetclassmode.h"
#include "widget/widgetvideoitem.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QtDebug>

namespace {
const char* const kUserJoin = "ZOLIVE_USER_JOIN";
const char* const kUserLeave = "ZOLIVE_USER_LEAVE";
const char* const kUserCameraMute = "ZOLIVE_USER_CAMERA_MUTE";
// The service side's notices to one member show this long, with their countdown.
constexpr int kNoticeSeconds = 5;
// The lesson's start time (or its end) told on entering shows this long.
constexpr int kReminderSeconds = 5;

QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

// The pointer as text, so that log lines can tell two pages of the same mode apart.
QString address(const void* pointer)
{
    return QString::asprintf("%p", pointer);
}
} // namespace

// Defaulted in this source file, because destroying or moving unique_ptr members needs the types
// behind them to be complete.
ClassroomServices::ClassroomServices() = default;
ClassroomServices::ClassroomServices(ClassroomServices&&) noexcept = default;
ClassroomServices& ClassroomServices::operator=(ClassroomServices&&) noexcept = default;
ClassroomServices::~ClassroomServices() = default;

ClassroomServices ClassroomServices::defaults()
{
    // The production set of services; the constructor that takes services lets a caller pass
    // others.
    ClassroomServices services;
    services.modes = std::make_unique<DefaultClassModeFactory>();
    services.engine = std::make_unique<LiveClassroomEngine>();
    services.sound = std::make_unique<MediaJoinSoundPlayer>();
    return services;
}

WidgetClassRoom::WidgetClassRoom(QWidget* parent)
    : WidgetClassRoom(ClassroomServices::defaults(), parent)
{
}

// The page factory and the engine may be null, and each use below checks for that. m_time is built
// from m_services, so m_services has to be declared before it in the class: members are
// initialised in declaration order.
WidgetClassRoom::WidgetClassRoom(ClassroomServices services, QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetClassRoom)
    , userList(UserList::instance())
    , m_services(std::move(services))
    , m_time(m_services.clock)
{
    ui->setupUi(this);
    // Closing also deletes the window, which is why closeEvent does the whole shutdown and why
    // code that runs a nested event loop watches the window through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);

    titleBar = new WidgetTitleBar(this, false);
    ui->layoutTitlebar->addWidget(titleBar);
    connect(titleBar, &WidgetTitleBar::signal_btnClose, this, &WidgetClassRoom::slot_closeWidget);

    // Never placed: the pages set its index to show their mode.
    modeCombobox = new SwitchModeCombobox(nullptr);

    classWidget = createClassWidget();
    if (classWidget) {
        connect(classWidget, &ClassModePage::signal_minWindow, titleBar,
            &WidgetTitleBar::on_pushButtonMin_clicked);
        connect(classWidget, &ClassModePage::signal_normalWindow, titleBar,
            &WidgetTitleBar::on_pushButtonMax_clicked);
    }
    // A page that could not be created arrives as null; addClassMode only logs it, and offerModes
    // then marks that mode as not offered.
    addClassMode(classWidget);
    addClassMode(createPrizeMode());
    addClassMode(m_services.modes ? m_services.modes->createFullMode(this) : nullptr);
    offerModes();

    ClassroomPresence::Room room;
    // The presence reads the window through these callbacks, so it sees the page and the lesson of
    // the moment, not those at construction.
    room.currentMode = [this] { return curMode; };
    room.classId = [this] { return getClassId(); };
    room.lessonClassId = [this] { return classWidget ? classWidget->getClassId() : QString(); };
    room.members = [this] { return m_lesson ? m_lesson->members() : nullptr; };
    room.videoLocalPlayCapability = [this] { return videoLocalPlayCapability; };
    // Without a signalling service (none configured) nothing can be waited for.
    room.signallingReady = [] {
        const AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
        return !signalling->hasSdk() || signalling->isInChannel();
    };
    // get() only lends the sound player; m_services keeps owning it.
    m_presence = new ClassroomPresence(room, m_services.sound.get(), this);
    // The join is reported on the signalling thread: queued to the presence.
    connect(Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onChannelJoined, m_presence,
        [presence = m_presence](const QString&) { presence->onSignallingChannelJoined(); });

    // Done before the subscriptions below, so that curMode is set when the first mode message can
    // arrive.
    setModule(WidgetClassMode::ClassMode);
    getMemberCenterUrl();

    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode, this,
        &WidgetClassRoom::slot_switchMode);
    SendAndReceiveMsg* messages = Singleton<SendAndReceiveMsg>::instance();
    connect(messages, &SendAndReceiveMsg::signal_receiveClassModelControl, this,
        &WidgetClassRoom::slot_receiveSwitchClassModel);
    connect(messages, &SendAndReceiveMsg::signal_receiveSendSysMsg, this,
        &WidgetClassRoom::slot_receiveSendSysMsg);
    connect(messages, &SendAndReceiveMsg::signal_receiveRefreshApp, this,
        &WidgetClassRoom::slot_receiveRefreshApp);
    connect(messages, &SendAndReceiveMsg::signal_receiveRequestDeivceInfo, this,
        &WidgetClassRoom::slot_receiveRequestDeivceInfo);
    connect(messages, &SendAndReceiveMsg::signal_receiveSwitchDevice, this,
        &WidgetClassRoom::slot_receiveSwitchDevice);
    connect(messages, &SendAndReceiveMsg::signal_receiveSetVideoProfileMsg, this,
        &WidgetClassRoom::slot_receiveSetVideoProfileMsg);
    connect(messages, &SendAndReceiveMsg::signal_receiveEnterClass, this, &WidgetClassRoom::onEnterClassMsg);
    connect(messages, &SendAndReceiveMsg::signal_receiveExitClass, this, &WidgetClassRoom::onExitClassMsg);

    ZoLiveUtils* live = ZoLiveUtils::instance();
    // Each registration here needs its counterpart in stopListening, with the same name, method
    // and object.
    live->registEventHandle(QLatin1String(kUserJoin), &WidgetClassRoom::onLiveEvent, this);
    live->registEventHandle(QLatin1String(kUserLeave), &WidgetClassRoom::onLiveEvent, this);
    live->registEventHandle(QLatin1String(kUserCameraMute), &WidgetClassRoom::onLiveEvent, this);
}

WidgetClassRoom::~WidgetClassRoom()
{
    // Needed for a window destroyed without a close event; after a normal close the connections
    // are already gone.
    stopListening();
    delete ui;
    // It has no parent widget, so nothing else deletes it.
    delete modeCombobox;
}

void WidgetClassRoom::stopListening()
{
    // At process exit the dispatcher may already be gone.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils* live = ZoLiveUtils::instance();
        live->removeEventHandle(QLatin1String(kUserJoin), &WidgetClassRoom::onLiveEvent, this);
        live->removeEventHandle(QLatin1String(kUserLeave), &WidgetClassRoom::onLiveEvent, this);
        live->removeEventHandle(QLatin1String(kUserCameraMute), &WidgetClassRoom::onLiveEvent, this);
    }
    // With null for signal and slot, every connection from the message object to this window is
    // cut, so another subscription to it in the constructor needs no line of its own here.
    if (Singleton<SendAndReceiveMsg>::exists())
        disconnect(Singleton<SendAndReceiveMsg>::instance(), nullptr, this, nullptr);
    if (Singleton<SignalQueueMgr>::exists())
        disconnect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode, this,
            &WidgetClassRoom::slot_switchMode);
    // The receiver is m_presence and not the window, because the join signal was connected with
    // m_presence as its context.
    if (Singleton<AgoraIMSdk>::exists())
        disconnect(Singleton<AgoraIMSdk>::instance(), nullptr, m_presence, nullptr);
}

// ---- pages ----

ClassModePage* WidgetClassRoom::createClassWidget()
{
    qInfo("<classroom> create ClassWidget instance.");
    ClassModePage* page = m_services.modes ? m_services.modes->createClassWidget(this) : nullptr;
    if (page)
        page->init();
    return page;
}

WidgetClassMode* WidgetClassRoom::createPrizeMode()
{
    return m_services.modes ? m_services.modes->createPrizeMode(this) : nullptr;
}

void WidgetClassRoom::addClassMode(WidgetClassMode* mode)
{
    if (!mode) {
        qWarning("you attempt to add a NULL obj!");
        return;
    }
    // A page is listed once, so closeEvent does not end it twice.
    if (modes.contains(mode))
        return;
    qInfo().noquote() << "<classroom> add class mode:" << mode->getModeName() << " ptr:" << address(mode);
    // A child page would appear together with the window, so it stays hidden until changeModule
    // shows it.
    mode->hide();
    modes.append(mode);
}

bool WidgetClassRoom::hasMode(int mode) const
{
    for (WidgetClassMode* page : modes) {
        if (page->getModeType() == mode)
            return true;
    }
    return false;
}

void WidgetClassRoom::offerModes()
{
    // Every chooser of the window (the pages' and the window's own) offers the modes with a page.
    QList<SwitchModeCombobox*> choosers = findChildren<SwitchModeCombobox*>();
    // findChildren cannot find this chooser, because it has no parent.
    choosers.append(modeCombobox);
    for (SwitchModeCombobox* chooser : qAsConst(choosers)) {
        for (int mode : {WidgetClassMode::ClassMode, WidgetClassMode::PrizeMode, WidgetClassMode::FullMode})
            chooser->setModeOffered(mode, hasMode(mode));
    }
}

bool WidgetClassRoom::setModule(int mode)
{
    // Already being in the mode counts as success and does not enter the page again.
    if (curMode && curMode->getModeType() == mode)
        return true;
    for (WidgetClassMode* page : qAsConst(modes)) {
        if (page->getModeType() == mode)
            return changeModule(page);
    }
    // The current page stays shown, and the false result keeps slot_switchMode from announcing the
    // mode.
    qCritical("Can not find modeType(%d)'s mode object.)", mode);
    return false;
}

// Swaps the shown page in a fixed order: the old page leaves and is hidden, its tile list is taken
// over, and the new page enters with that list before it becomes visible. On the first call there
// is no old page and the list passed on is null.
bool WidgetClassRoom::changeModule(WidgetClassMode* mode)
{
    if (!mode)
        return false;
    WidgetVideoItemList* handOver = nullptr;
    if (curMode) {
        qInfo().noquote() << QStringLiteral("<classroom> change mode from %1 to %2")
                                 .arg(curMode->getModeName(), mode->getModeName());
        ui->layoutContent->removeWidget(curMode);
        curMode->leave();
        curMode->hide();
        qInfo().noquote() << "<classroom> exit and hide mode:" << curMode->getModeName() << address(curMode);
        // Read after leave(), so the next page receives the tiles as the old page left them.
        handOver = curMode->getVideoList();
        mode->clearFocus();
    } else {
        qInfo().noquote() << QStringLiteral("initialize to %1").arg(mode->getModeName());
    }
    curMode = mode;
    curMode->enterMode(this, handOver);
    curMode->show();
    qInfo().noquote() << "<classroom> enter and show mode:" << curMode->getModeName() << address(curMode);
    ui->layoutContent->addWidget(curMode);
    // A page passed in without addClassMode is recorded too, so that closeEvent reaches it.
    if (!modes.contains(mode))
        modes.append(mode);
    return true;
}

// Handles a switch asked for in this window. The page changes first and the message follows, so
// what is announced is a mode already shown here.
void WidgetClassRoom::slot_switchMode(int mode)
{
    if (curMode && curMode->getModeType() == mode)
        return;
    // A mode without a page is never announced: the students would switch to a page this window
    // cannot show.
    if (!setModule(mode))
        return;
    // Announced only by a program that is not the student's; a student's switch stays local.
    if (isStudentApp() != 1) {
        ClassModelControl control;
        control.type = mode;
        control.classid = getClassId();
        Singleton<SendAndReceiveMsg>::instance()->sendMsg(
            control, IMMsgType::ClassMode, Singleton<GlobalCurrentUser>::instance()->getUserId());
    }
    ActionLog::instance()->ClickInfo(QStringLiteral("click_switch_classMode"),
        QStringLiteral("{modeName:%1}").arg(curMode ? curMode->getModeName() : QString()));
}

void WidgetClassRoom::slot_receiveSwitchClassModel(const ImMsgInfo& info, const ClassModelControl& control)
{
    qInfo("slot_receiveSwitchClassModel");
    // The mode is the teacher's to choose.
    if (!ClassControls::isFromTeacher(info, "ClassMode"))
        return;
    // Calls setModule and not slot_switchMode, so a received switch is not sent out again.
    setModule(control.type);
}

// ---- the lesson ----

bool WidgetClassRoom::isInClass() const
{
    return classWidget && classWidget->isInClass();
}

void WidgetClassRoom::setClassIdList(const QStringList& ids)
{
    if (ids != classIdList)
        classIdList = ids;
    // Passed on at once when there is a class page. startClass passes the stored list again, so
    // the ids may be set before or after the lesson starts.
    if (classWidget)
        classWidget->setClassIdList(classIdList.toVector());
}

// Sets up a lesson in dependent steps: the class id, the lesson context, the times, the member
// list, then the class page and the window. Reordering them would let a later step work with the
// values of the lesson before.
void WidgetClassRoom::startClass(const ClassInfoEntity& info, bool isSwitch)
{
    started = true;
    // Arms closeEvent again for this lesson; with the flag still set it would return before
    // shutting anything down.
    m_closed = false;
    // The lesson's id is the member list's (set on class entry); the class information has the last
    // word should the two differ.
    if (userList->getClassId() != info.class_id) {
        qWarning("<classroom> class information of %s for the entered lesson %s",
            qUtf8Printable(ImText::cut(info.class_id)), qUtf8Printable(ImText::cut(userList->getClassId())));
        userList->setClassId(info.class_id);
    }
    // Made after the id is settled, because the context works on this same member list. The second
    // argument is true for a program that is not the student's.
    m_lesson = std::make_shared<const LessonContext>(
        Singleton<GlobalCurrentUser>::instance()->getUserId(), isStudentApp() != 1, userList);
    // The message layer follows this lesson; what it kept of a lesson before is forgotten.
    Singleton<SendAndReceiveMsg>::instance()->setLesson(m_lesson);
    isCommented = info.is_commented == 1;

    AppContext* context = Singleton<AppContext>::instance();
    context->setClassBeginTime(AppContext::beginTimeFromText(info.begin_time));
    // The lesson length is multiplied by 60 so that it can be compared with times in seconds: 45
    // becomes 2700.
    context->setClassDuration(info.class_time * 60);
    context->setIsInClass(true);
    context->setClassType(info.class_type);

    // The member list is filled before the class page starts, so the page does not begin with an
    // empty or old list.
    initUsers(info);
    Singleton<AppRestart>::instance()->setCurClassId(info.class_id);

    if (classWidget) {
        qInfo("<classroom> start class, init ClassWidget");
        classWidget->StartClass(this, m_lesson, info, isSwitch);
        classWidget->setClassIdList(classIdList.toVector());
    }
    // Returns to class mode if another mode was left showing; in class mode already, this does
    // nothing.
    setModule(WidgetClassMode::ClassMode);

    if (isStudentApp() == 1 && !isMaximized()) {
        titleBar->on_pushButtonMax_clicked(); // shown maximised
    } else {
        if (!isVisible()) // a first show opens in the middle of the screen
            WindowPlacement::centre(this, nullptr);
        show();
    }

    // A status text that is no number becomes 0 here.
    if (info.class_type != QLatin1String("0"))
        remindClassTime(info.status.toInt());
}

void WidgetClassRoom::initUsers(const ClassInfoEntity& info)
{
    ClassMembers::fillFromClassInfo(*userList, info, Singleton<GlobalCurrentUser>::instance()->getUserId());
}

qint64 WidgetClassRoom::serverNowSecs() const
{
    // The offset is read at each call, so a correction that arrives during the lesson counts from
    // the next call on.
    return m_time.serverNowSecs(Singleton<AppContext>::instance()->getTimeOffset());
}

void WidgetClassRoom::remindClassTime(int status)
{
    // Told in the program's own prompt over the classroom, without waiting: a dialog's event loop
    // here would hold up the start and, on a move to the next lesson, keep the closed lesson's
    // window alive under it.
    AppContext* context = Singleton<AppContext>::instance();
    // Both times are in seconds, and now is corrected to the server's clock, so a wrong local
    // clock does not shift the reminders.
    const qint64 begin = context->getClassBeginTime();
    const qint64 now = serverNowSecs();
    if (ClassroomTime::shouldRemindStart(begin, now)) {
        // The student's program uses formatTime and the other one the fixed UTC+8 form, so the
        // same start second can read differently on the two sides.
        const QString beginText = isStudentApp() == 1
            ? TimeUtil::formatTime(QStringLiteral("hh:mm:ss"), uint(begin))
            : TimeUtil::formatTimeUtc8(QStringLiteral("hh:mm:ss"), uint(begin));
        qInfo().noquote() << "<classroom> the lesson begins at" << beginText;
        promptMessageWidget::showPrompt(text("classStart").arg(beginText), this, kReminderSeconds, false);
    }
    if (ClassroomTime::isClassOver(status, begin, context->getClassDuration(), now)) {
        qInfo("<classroom> the lesson is over");
        promptMessageWidget::showPrompt(text("classOver"), this, kReminderSeconds, false);
    }
}

// ---- leaving ----

void WidgetClassRoom::closeQuitMessageBox()
{
    // accept() ends the box's exec() with a value other than Yes, so slot_closeWidget takes it as
    // staying and does not go on to close the window.
    if (leaveBox)
        leaveBox->accept();
}

void WidgetClassRoom::slot_closeWidget()
{
    // exec() below runs a nested event loop in which the window can be deleted. self is null then,
    // and no member may be touched after that.
    QPointer<WidgetClassRoom> self(this);
    // On the heap: should the window go while the box is open, the box goes with it.
    // Staying is the default: Enter or a stray click must not end the lesson.
    QPointer<QMessageBox> box = MessageBox::create(this, QMessageBox::Warning, text("mirelo"),
        text("suretoleaveclassroom"), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Kept while the box is open, so that closeQuitMessageBox can dismiss it from outside.
    leaveBox = box;
    const int answer = box->exec();
    if (!self)
        return;
    leaveBox = nullptr;
    delete box;
    if (answer != QMessageBox::Yes) {
        qInfo("clicked no, cancel close.");
        return;
    }
    // Seconds since the lesson began by the server's clock; negative when the user leaves before
    // the start.
    const qint64 elapsed = serverNowSecs() - Singleton<AppContext>::instance()->getClassBeginTime();
    qInfo("<ClassReview> try to comment class, time:%lld, isCommented:%d", static_cast<long long>(elapsed),
        isCommented ? 1 : 0);
    if (ClassroomTime::shouldOfferReview(isStudentApp() == 1, isCommented, elapsed))
        offerReview();
    // offerReview runs an event loop of its own, so the window is checked once more.
    if (!self)
        return;
    // closeEvent runs inside this call, but WA_DeleteOnClose deletes through deleteLater, so the
    // window still exists for the signal below.
    close();
    qInfo("uploadClassIo, exit classroom response");
    emit signal_close(false);
}

void WidgetClassRoom::offerReview()
{
    // On the heap and watched: should the window go while the box is open, the box goes with it.
    QPointer<QMessageBox> box = MessageBox::create(
        this, QMessageBox::Information, text("mirelo"), text("requestReview"), QMessageBox::NoButton);
    QPushButton* review = MessageBox::addButton(box, text("webReview"), QMessageBox::YesRole);
    MessageBox::addButton(box, text("noReview"), QMessageBox::NoRole);
    box->exec();
    if (!box)
        return;
    // Read before the box is deleted, because the button is its child. Leaving the box without the
    // review button counts as declining.
    const bool reviewChosen = box->clickedButton() == review;
    delete box;
    if (!reviewChosen)
        return;
    // The token used below comes from the request made in getMemberCenterUrl and is still empty if
    // no answer to it has been read.
    const QString page = QStringLiteral("/MemberCenter/Index?ccid=%1").arg(getClassId());
    // The address carries the sign-in token: the page opener sends it only to a configured origin
    // (or over https) and logs the origin alone.
    const bool opened = WebPageOpener::openSignedIn(
        BaseApis::getFastLoginUrl(memberCenterToken_, page), QStringLiteral("review"));
    qInfo().noquote() << "review page opened:" << opened << page;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_goto_review"),
        QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(page));
}

void WidgetClassRoom::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        // Closed before and not yet deleted: the lesson was already shut down and reported.
        event->accept();
        return;
    }
    m_closed = true;
    // The leave message goes out first, while the lesson and its channel are still in place; the
    // steps after it take them down.
    m_presence->sendEnterOrLeaveMsg(false);
    // Unsubscribed before the engine and the pages are shut down, so a late message cannot switch
    // to a page that has already let go of its lesson.
    stopListening();
    Singleton<AppContext>::instance()->clearClassInfo();
    started = false;
    if (m_services.engine)
        m_services.engine->leaveChannel();
    else
        qInfo("no live engine: no media channel to leave");
    // All pages are ended, not only the one shown, since a page visited earlier may still hold
    // something of the lesson.
    for (WidgetClassMode* mode : qAsConst(modes))
        mode->destoryMode();
    // Called after leaveChannel, so the log is taken once the engine has been told to leave.
    copyLiveEngineLog();
    Singleton<SignalQueueMgr>::instance()->signalClassroomClose(getClassId(), bUpdateClass);
    // Gives up the window's share of the lesson, then the message layer ends its own; the context
    // lives until its last holder lets go.
    m_lesson.reset();
    Singleton<SendAndReceiveMsg>::instance()->endLesson();
    emit onWidgetClassRoomClosed();
    event->accept();
}

void WidgetClassRoom::copyLiveEngineLog()
{
    if (!m_services.engine) {
        qInfo("no live engine: no engine log to hand over");
        return;
    }
    // The time comes from the clock passed in with the services, so a caller that supplies its own
    // clock controls it here too.
    LiveEngineLogCopy::run(
        *m_services.engine, PathUtil::getLogDir(), QDateTime::fromMSecsSinceEpoch(m_time.nowMs()));
}

// ---- member centre token ----

void WidgetClassRoom::getMemberCenterUrl()
{
    // An earlier request still held is aborted first, so that its late answer cannot replace the
    // token of the new one.
    if (memberCenterRequest) {
        memberCenterRequest->abort();
        memberCenterRequest->deleteLater();
        memberCenterRequest = nullptr;
    }
    // The token is fetched only for the student's program, the one in which offerReview can need
    // it.
    if (isStudentApp() != 1)
        return;
    EntityNetworkReplyHolder* holder = Singleton<StudentApis>::instance()->getFastLandToken(this);
    memberCenterRequest = holder;
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this,
        &WidgetClassRoom::slot_onStart_getMemberCenterUrl);
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this,
        &WidgetClassRoom::slot_onFinish_getMemberCenterUrl);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetClassRoom::slot_onFailure_getMemberCenterUrl);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetClassRoom::slot_onSuccess_getMemberCenterUrl);
}

void WidgetClassRoom::slot_onStart_getMemberCenterUrl() { }

void WidgetClassRoom::slot_onFinish_getMemberCenterUrl() { }

void WidgetClassRoom::slot_onFailure_getMemberCenterUrl(BaseEntity entity)
{
    Q_UNUSED(entity)
}

void WidgetClassRoom::slot_onSuccess_getMemberCenterUrl(QString response)
{
    HttpEntity<WebUrlEntity> reply;
    // An answer that cannot be read leaves the token as it was.
    if (!fromJson(response, reply)) {
        qCritical("fromJson to WebUrlEntity Failed");
        return;
    }
    memberCenterToken_ = reply.data.fastland_id;
}

// ---- presence and the service side's messages ----

void WidgetClassRoom::onLiveEvent(const QString& name, const KxAny& payload)
{
    // The window is the registered receiver and the presence does the work, here and in the two
    // methods below, so stopListening ends all three paths by removing the window.
    m_presence->onLiveEvent(name, payload);
}

void WidgetClassRoom::onEnterClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data)
{
    m_presence->onEnterClassMsg(info, data);
}

void WidgetClassRoom::onExitClassMsg(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data)
{
    m_presence->onExitClassMsg(info, data);
}

void WidgetClassRoom::showNotice(const QString& notice)
{
    // The last argument turns on the countdown, which the lesson reminders leave out.
    promptMessageWidget::showPrompt(text("backendSysFlag") + notice, this, kNoticeSeconds, true);
}

void WidgetClassRoom::slot_receiveSendSysMsg(const ImMsgInfo& info, const SendSysMsg& data)
{
    qInfo("slot_receiveSendSysMsg");
    // A message for another member is normal and dropped with a plain log line; one for this
    // member that did not come from the server is refused with a warning.
    if (!MemberOrderCheck::isForMe(data.uid)) {
        qInfo("this msg is not send to me.");
        return;
    }
    if (!MemberOrderCheck::isFromServer(info)) {
        qWarning().noquote() << QStringLiteral("system message refused: the sender is not the server (%1), "
                                               "sender:%2")
                                    .arg(MemberOrderCheck::verificationText(info), ImText::cut(info.uid));
        return;
    }
    // Level 1 opens a box that stays until it is answered and level 2 a prompt that goes by
    // itself; another level shows nothing.
    if (data.level == 1)
        showSystemBox(data.content);
    else if (data.level == 2)
        showNotice(data.content);
}

void WidgetClassRoom::showSystemBox(const QString& content)
{
    // One box at a time: a later message replaces the text of the box still open. It is opened
    // without a nested event loop, so no number of messages can stack boxes or the stack.
    const QString shown = content.left(kMaxSystemMessageChars);
    // isVisible() is asked as well, because a box just closed can still exist until its deferred
    // deletion; a new text set on it would not be seen.
    if (m_systemBox && m_systemBox->isVisible()) {
        m_systemBox->setText(shown);
        return;
    }
    QMessageBox* box
        = MessageBox::create(this, QMessageBox::Information, text("mirelo"), shown, QMessageBox::Ok);
    // Nobody waits for this box to return, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_systemBox = box;
    // open() returns at once, and the user's click is handled later by the normal event loop.
    box->open();
}

QMessageBox* WidgetClassRoom::systemBox() const
{
    return m_systemBox;
}

void WidgetClassRoom::slot_receiveRefreshApp(const ImMsgInfo& info, const RefreshApp& data)
{
    // Types 2 and 3 go on to show their notice; another type ends here, before the order check.
    if (data.type != 2 && data.type != 3)
        return;
    if (!MemberOrderCheck::mayObey(info, data.uid, "RefreshApp"))
        return;
    showNotice(data.alertMsg);
}

void WidgetClassRoom::slot_receiveRequestDeivceInfo(const ImMsgInfo& info, const RequestDeivceInfo& data)
{
    DeviceInfoAnswer::answer(info, data, getClassId());
}

void WidgetClassRoom::slot_receiveSwitchDevice(const ImMsgInfo& info, const SwitchDevice& data)
{
    if (!MemberOrderCheck::mayObey(info, data.uid, "SwitchDevice"))
        return;
    qInfo().noquote() << QStringLiteral("<switchDevice> slot_receiveSwitchDevice, alertMsg:%1")
                             .arg(ImText::cut(data.alertMsg));
    showNotice(data.alertMsg);
}

void WidgetClassRoom::slot_receiveSetVideoProfileMsg(const ImMsgInfo& info, const SetVideoProfileMsg& data)
{
    // The check comes before the engine is touched, so a refused order leaves the video profile
    // unchanged.
    if (!MemberOrderCheck::mayObey(info, data.uid, "SetVideoProfile"))
        return;
    qInfo("slot_receiveSetVideoProfileMsg");
    if (!m_services.engine) {
        qWarning("no live engine: video profile %d not set", data.video_profile);
        return;
    }
    // The engine's result is only logged; the sender gets no answer from here.
    const int ret = m_services.engine->setVideoProfile(data.video_profile);
    qInfo("setVideoProfile ret:%d", ret);
}

/*
 * Drives the program's own sign-in and classroom windows from code and reads back what they show.
 * The constructor initialises the singletons that the later calls use; signIn() and enter() then
 * start asynchronous work and run the event loop through waitFor() until an answer or the time
 * limit. The queries reach the window through room(), page() and board(), which give null when
 * there is no such part, so those that need the window have a fallback result.
 */
#include "support/lessonrunner.h"

#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/teacherapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/liveengine.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/globaldatamgr.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "role/buildrole.h"
#include "session/login/studentlogincontroller.h"
#include "session/login/teacherlogincontroller.h"
#include "support/boarddriver.h"
#include "utility/jsonutil.h"
#include "utility/userlist.h"
#include "widget/classentrycontroller.h"
#include "widget/classwidget.h"
#include "widget/prizemodel.h"
#include "widget/prizemodelanimation.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/widgetclassroom.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetwhiteboard.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace {
// Upper limit for one sign-in and, separately, for one lesson entry.
constexpr int kRequestWaitMs = 15000;

// Runs the event loop until done() holds or the time is up.
template <typename Done> bool waitFor(Done done, int timeoutMs)
{
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of 0. With 25 ms, the tests fall at about 0, 10, 20 and 30 ms; the last still
    // accepts a late success before the expired deadline gives false.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Signals and network replies are delivered while this nested loop runs; sleeping instead
        // would block the very answer awaited. The timer ends the loop even when no event arrives.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

// The lobby's side of entering a lesson without a lobby window: classroom windows made with the
// program's parts, a switch to another lesson agreed to, refusals noted.
class LessonRunnerEntryHost : public ClassEntryHost
{
public:
    WidgetClassRoom* createClassRoom() override { return new WidgetClassRoom; }
    bool askSwitchClass(const QString&, const QString&) override { return true; }
    void showNotToday() override { failure = QStringLiteral("the lesson is not today's"); }
    void showEntryFailure(const BaseEntity& result) override
    {
        failure = QStringLiteral("no class information (%1)").arg(result.errorCode);
    }
    void showLoadingCover() override { }
    void closeLoadingCover() override { }
    void minimiseForLesson(bool) override { }
    void showAfterLesson() override { }

    // Doubles as a flag: empty means no refusal so far, and any text ends the wait in enter().
    QString failure;
};

LessonRunner::LessonRunner(QObject* parent)
    : QObject(parent)
{
    // What the application object makes before the login window: the signalling client with its
    // network loop, the HTTP manager, the message layer, the class-page registry, the student API
    // and the role's API and user record.
    qRegisterMetaType<uint32_t>("uint32_t");
    Singleton<AgoraIMSdk>::instance()->init();
    HttpMgr::instance()->init();
    Singleton<SendAndReceiveMsg>::instance()->init();
    Singleton<GlobalDataMgr>::instance()->init();
    Singleton<StudentApis>::instance()->init();
    // StudentApis above is initialised for both roles; only the user record, and for teachers
    // TeacherApis, depend on the role.
    if (isStudentApp() == 1) {
        Singleton<StudentCurrentUser>::instance()->init();
    } else {
        Singleton<TeacherApis>::instance()->init();
        Singleton<TeacherCurrentUser>::instance()->init();
    }
    m_host = std::make_unique<LessonRunnerEntryHost>();
    // The controller gets a plain pointer, so the host has to exist first and stays owned by
    // m_host.
    m_entry = std::make_unique<ClassEntryController>(m_host.get());
}

LessonRunner::~LessonRunner()
{
    // Members are destroyed after this body, so the classroom closes while the entry controller
    // and its host still exist.
    leave();
}

bool LessonRunner::signIn(const QString& account, const QString& password, QString* error)
{
    std::unique_ptr<LoginController> controller;
    if (isStudentApp() == 1)
        controller = std::make_unique<StudentLoginController>();
    else
        controller = std::make_unique<TeacherLoginController>();
    LoginController& login = *controller;
    // The lambdas write to these locals by reference. The controller that sends the signals is
    // local too, so the connections end with this call, after a time-out as well.
    bool succeeded = false;
    bool ended = false;
    QString failure;
    connect(&login, &LoginController::signal_loginSucceeded, this, [&] { succeeded = ended = true; });
    connect(&login, &LoginController::signal_loginFailed, this, [&](const QString& text) {
        failure = text;
        ended = true;
    });
    // A non-empty result is a refusal on the spot, so there is no answer to wait for.
    const QString refused = login.login(LoginController::Form {account, password, false, false});
    if (!refused.isEmpty()) {
        setError(error, QStringLiteral("login refused before sending: ") + refused);
        return false;
    }
    // On a time-out ended is still false, which selects "no answer" instead of an empty failure
    // text.
    if (!waitFor([&] { return ended; }, kRequestWaitMs) || !succeeded) {
        setError(error, QStringLiteral("login failed: ") + (ended ? failure : QStringLiteral("no answer")));
        return false;
    }
    return true;
}

bool LessonRunner::enter(const QString& classId, QString* error)
{
    // A refusal left from an earlier call would end the wait below at once and be reported for
    // this lesson.
    m_host->failure.clear();
    m_entry->joinClass(classId);
    // The id is compared because a switch starts with a classroom already running: going from
    // lesson A to B, the window for A is started but must not count as having entered B.
    const bool ended = waitFor(
        [&] {
            WidgetClassRoom* classRoom = room();
            return !m_host->failure.isEmpty()
                || (classRoom && classRoom->isStarted() && classRoom->getClassId() == classId);
        },
        kRequestWaitMs);
    // A refusal also makes ended true, so the failure text has to be tested as well.
    if (!m_host->failure.isEmpty() || !ended) {
        setError(error,
            QStringLiteral("lesson %1 not entered: %2")
                .arg(classId, ended ? m_host->failure : QStringLiteral("no classroom started")));
        return false;
    }
    if (!page()) {
        setError(error, QStringLiteral("the classroom has no class page"));
        return false;
    }
    return true;
}

void LessonRunner::setDayClassIds(const QStringList& ids)
{
    m_entry->setDayClassIds(ids);
    if (WidgetClassRoom* classRoom = room())
        classRoom->setClassIdList(ids);
}

QString LessonRunner::classId() const
{
    WidgetClassRoom* classRoom = room();
    return classRoom && classRoom->isStarted() ? classRoom->getClassId() : QString();
}

// Works on the teacher's page only; without a classroom or on another page the cast gives null and
// the result is false. True means the button was clicked, not that the next lesson has opened.
bool LessonRunner::pressNextLesson()
{
    auto* teacherPage = qobject_cast<TeacherClassWidget*>(page());
    if (!teacherPage)
        return false;
    // As after ten minutes of the lesson: the lesson clock offers the button.
    ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QStringLiteral("1"));
    // Called directly, after the setting is in place, so that the page updates the button now
    // instead of at its next clock tick.
    teacherPage->slot_updateTime();
    auto* button = teacherPage->findChild<QPushButton*>(QStringLiteral("btnSwitch"));
    // isVisibleTo() asks whether the button would show if the page did, so the check also holds
    // while the window itself is hidden.
    if (!button || !button->isVisibleTo(teacherPage))
        return false;
    button->click();
    return true;
}

void LessonRunner::leave()
{
    if (WidgetClassRoom* classRoom = room())
        classRoom->close();
}

WidgetClassRoom* LessonRunner::room() const
{
    return m_entry ? m_entry->classRoom() : nullptr;
}

ClassWidget* LessonRunner::page() const
{
    WidgetClassRoom* classRoom = room();
    return classRoom ? qobject_cast<ClassWidget*>(classRoom->classPage()) : nullptr;
}

WidgetWhiteBoard* LessonRunner::board() const
{
    ClassWidget* classPage = page();
    return classPage ? classPage->getWhiteBoard() : nullptr;
}

QString LessonRunner::ownUid() const
{
    return Singleton<GlobalCurrentUser>::instance()->getUserId();
}

// Gives -1 when there is no page or no tile for uid, which keeps a missing tile apart from a tile
// whose count is 0.
int LessonRunner::framesFrom(const QString& uid) const
{
    ClassWidget* classPage = page();
    WidgetVideoItem* tile = classPage ? classPage->getVideoList()->getWidgetByUid(uid) : nullptr;
    return tile ? tile->videoRender()->frameCount() : -1;
}

bool LessonRunner::isInChannel(const QString& uid) const
{
    ClassWidget* classPage = page();
    WidgetVideoItem* tile = classPage ? classPage->getVideoList()->getWidgetByUid(uid) : nullptr;
    return tile && tile->getIsInChannel();
}

// Both services must be in their channel; the clients are asked directly, so no classroom window
// is needed.
bool LessonRunner::isConnected() const
{
    return Singleton<AgoraIMSdk>::instance()->isInChannel()
        && Singleton<MqttImSdk>::instance()->isInChannel();
}

bool LessonRunner::isBoardReady() const
{
    WidgetWhiteBoard* whiteBoard = board();
    return whiteBoard && whiteBoard->pageCount() > 0 && !whiteBoard->pageImage().isNull();
}

void LessonRunner::drawStroke(const QVector<QPoint>& imagePoints)
{
    WidgetWhiteBoard* whiteBoard = board();
    if (!whiteBoard)
        return;
    // The stroke is given in image coordinates and mapped point by point for this board before it
    // is drawn. Without a board the call does nothing.
    QVector<QPoint> points;
    for (const QPoint& point : imagePoints)
        points.append(BoardDriver::onPage(whiteBoard, point));
    if (!whiteBoard->isPenMode())
        whiteBoard->on_btnPen_clicked();
    BoardDriver::drawStroke(whiteBoard, points);
}

QJsonArray LessonRunner::units() const
{
    WidgetWhiteBoard* whiteBoard = board();
    return whiteBoard ? BoardDriver::describeUnits(whiteBoard) : QJsonArray();
}

// Gives -1 both without a board and for a board that has no pages yet.
int LessonRunner::boardPage() const
{
    WidgetWhiteBoard* whiteBoard = board();
    return whiteBoard && whiteBoard->pageCount() > 0 ? whiteBoard->currentPage() : -1;
}

// False also when there is no engine, so it does not by itself prove that audio is being sent.
bool LessonRunner::isOwnAudioMuted() const
{
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    return engine && engine->isLocalAudioMuted();
}

// Renders the window with its child widgets into a pixmap; the suffix of path selects the image
// format. False without a classroom or when writing fails.
bool LessonRunner::save(const QString& path) const
{
    WidgetClassRoom* classRoom = room();
    return classRoom && classRoom->grab().save(path);
}

int LessonRunner::modeType() const
{
    WidgetClassMode* mode = room() ? room()->currentMode() : nullptr;
    return mode ? mode->getModeType() : -1;
}

QString LessonRunner::lastAward(const QString& uid) const
{
    return UserList::instance()->findUserByUid(uid).award_id;
}

bool LessonRunner::awardFlew(const QString& uid, int awardId) const
{
    if (!room())
        return false;
    for (WidgetClassMode* mode : room()->classModes()) {
        auto* prize = qobject_cast<PrizeModel*>(mode);
        PrizeModelAnimation* overlay = prize ? prize->animationOf(uid) : nullptr;
        // The first mode with an overlay for uid decides, and later modes are not looked at: if
        // that overlay shows award 2 and awardId is 3, the result is false. A match also needs a
        // flight and a label with a picture.
        if (overlay)
            return overlay->awardType() == awardId && overlay->flight() && overlay->awardLabel()
                && !overlay->awardLabel()->pixmap(Qt::ReturnByValue).isNull();
    }
    return false;
}

// No classroom or no overlay for uid counts as landed, so this is true before an award has begun
// as well. Confirm the start with awardFlew() before waiting for this.
bool LessonRunner::awardLanded(const QString& uid) const
{
    if (!room())
        return true;
    for (WidgetClassMode* mode : room()->classModes()) {
        auto* prize = qobject_cast<PrizeModel*>(mode);
        if (PrizeModelAnimation* overlay = prize ? prize->animationOf(uid) : nullptr)
            return overlay->isReady();
    }
    return true;
}

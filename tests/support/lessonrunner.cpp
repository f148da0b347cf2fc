#include "support/lessonrunner.h"

#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/rtcengine.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/globaldatamgr.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "session/login/studentlogincontroller.h"
#include "support/boarddriver.h"
#include "utility/jsonutil.h"
#include "utility/userlist.h"
#include "widget/classwidget.h"
#include "widget/prizemodel.h"
#include "widget/prizemodelanimation.h"
#include "widget/widgetclassroom.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetwhiteboard.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
constexpr int kRequestWaitMs = 15000;

// Runs the event loop until done() holds or the time is up.
template <typename Done> bool waitFor(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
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

LessonRunner::LessonRunner(QObject* parent)
    : QObject(parent)
{
    // What the application object makes before the login window: the signalling client with its
    // network loop, the HTTP manager, the message layer, the class-page registry, the student API
    // and user record.
    qRegisterMetaType<uint32_t>("uint32_t");
    Singleton<AgoraIMSdk>::instance()->init();
    HttpMgr::instance()->init();
    Singleton<SendAndReceiveMsg>::instance()->init();
    Singleton<GlobalDataMgr>::instance()->init();
    Singleton<StudentApis>::instance()->init();
    Singleton<StudentCurrentUser>::instance()->init();
}

LessonRunner::~LessonRunner()
{
    leave();
}

bool LessonRunner::signIn(const QString& account, const QString& password, QString* error)
{
    StudentLoginController login;
    bool succeeded = false;
    bool ended = false;
    QString failure;
    connect(&login, &LoginController::signal_loginSucceeded, this, [&] { succeeded = ended = true; });
    connect(&login, &LoginController::signal_loginFailed, this, [&](const QString& text) {
        failure = text;
        ended = true;
    });
    const QString refused = login.login(LoginController::Form {account, password, false, false});
    if (!refused.isEmpty()) {
        setError(error, QStringLiteral("login refused before sending: ") + refused);
        return false;
    }
    if (!waitFor([&] { return ended; }, kRequestWaitMs) || !succeeded) {
        setError(error, QStringLiteral("login failed: ") + (ended ? failure : QStringLiteral("no answer")));
        return false;
    }
    return true;
}

bool LessonRunner::enter(const QString& classId, QString* error)
{
    // As the lobby's entry does: the member list's lesson, against which received messages are
    // filtered.
    UserList::instance()->setClassId(classId);
    QString response;
    bool ended = false;
    EntityNetworkReplyHolder* reply = Singleton<StudentApis>::instance()->getClassInfo(this, classId);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, [&](const QString& text) {
        response = text;
        ended = true;
    });
    connect(
        reply, &EntityNetworkReplyHolder::signal_onFailure, this, [&](const BaseEntity&) { ended = true; });
    connect(reply, &EntityNetworkReplyHolder::signal_onAbort, this, [&] { ended = true; });
    if (!waitFor([&] { return ended; }, kRequestWaitMs) || response.isEmpty()) {
        setError(error, QStringLiteral("no class information for ") + classId);
        return false;
    }
    HttpEntity<ClassInfoEntity> info;
    if (!fromJson(response, info) || info.errorCode != 200) {
        setError(error, QStringLiteral("class information unreadable"));
        return false;
    }
    m_room = new WidgetClassRoom;
    m_room->startClass(info.data, false);
    if (!page()) {
        setError(error, QStringLiteral("the classroom has no class page"));
        return false;
    }
    return true;
}

void LessonRunner::leave()
{
    if (m_room)
        m_room->close();
}

WidgetClassRoom* LessonRunner::room() const
{
    return m_room;
}

ClassWidget* LessonRunner::page() const
{
    return m_room ? qobject_cast<ClassWidget*>(m_room->classPage()) : nullptr;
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

int LessonRunner::boardPage() const
{
    WidgetWhiteBoard* whiteBoard = board();
    return whiteBoard && whiteBoard->pageCount() > 0 ? whiteBoard->currentPage() : -1;
}

bool LessonRunner::isOwnAudioMuted() const
{
    RtcEngine* engine = ZoStrovaMgr::instance()->engine();
    return engine && engine->isLocalAudioMuted();
}

bool LessonRunner::save(const QString& path) const
{
    return m_room && m_room->grab().save(path);
}

int LessonRunner::modeType() const
{
    WidgetClassMode* mode = m_room ? m_room->currentMode() : nullptr;
    return mode ? mode->getModeType() : -1;
}

QString LessonRunner::lastAward(const QString& uid) const
{
    return UserList::instance()->findUserByUid(uid).award_id;
}

bool LessonRunner::awardFlew(const QString& uid, int awardId) const
{
    if (!m_room)
        return false;
    for (WidgetClassMode* mode : m_room->classModes()) {
        auto* prize = qobject_cast<PrizeModel*>(mode);
        PrizeModelAnimation* overlay = prize ? prize->animationOf(uid) : nullptr;
        if (overlay)
            return overlay->awardType() == awardId && overlay->flight() && overlay->awardLabel()
                && !overlay->awardLabel()->pixmap(Qt::ReturnByValue).isNull();
    }
    return false;
}

bool LessonRunner::awardLanded(const QString& uid) const
{
    if (!m_room)
        return true;
    for (WidgetClassMode* mode : m_room->classModes()) {
        auto* prize = qobject_cast<PrizeModel*>(mode);
        if (PrizeModelAnimation* overlay = prize ? prize->animationOf(uid) : nullptr)
            return overlay->isReady();
    }
    return true;
}

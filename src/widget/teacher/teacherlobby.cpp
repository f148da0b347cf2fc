/*
 * Turns server replies into the lobby's state. Each load puts its request into a slot of its own,
 * and the success handler parses the JSON reply, stores the result in members and then raises a
 * signal whose receiver reads those members. The loads form a chain: a new day list yields a row,
 * the row comes back through selectRow, and that asks for the details. The begin time kept there
 * carries the selection over to the next list. The memo page and the material link use the lesson
 * id from the last details, so they follow that chain too.
 */
#include "widget/teacher/teacherlobby.h"

#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/teacherapis.h"
#include "biz/httpapi/webpageopener.h"
#include "mgr/actionlog.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "session/teacher/teacherlobbyrules.h"
#include "utility/jsonutil.h"
#include "utility/logtext.h"
#include "utility/pathutil.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/widgettitlebar.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>
#include <QtDebug>

TeacherLobby::TeacherLobby(QObject* parent)
    : QObject(parent)
{
    // Sets the period only; the timer does not run until startReloadTimer or reloadNow starts it.
    m_reloadTimer.setInterval(kReloadIntervalMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &TeacherLobby::loadClassList);
}

TeacherLobby::~TeacherLobby() = default;

void TeacherLobby::startReloadTimer()
{
    m_reloadTimer.start();
}

void TeacherLobby::setReloadIntervalMs(int milliseconds)
{
    // On a running timer Qt begins a new period with this interval; on a stopped one the value
    // just waits for the start.
    m_reloadTimer.setInterval(milliseconds);
}

void TeacherLobby::replaceRequest(QPointer<EntityNetworkReplyHolder>& slot, EntityNetworkReplyHolder* next)
{
    // The slot is a QPointer, so a holder that has already been destroyed reads as null and is
    // skipped. The abort comes first because deleteLater removes the object only once control is
    // back in the event loop.
    if (slot) {
        slot->abort();
        slot->deleteLater();
    }
    slot = next;
}

void TeacherLobby::loadClassList()
{
    // Integer division drops the milliseconds: 1700000000999 becomes 1700000000. The clock is read
    // at each load, so a lobby left open past midnight asks with the new day's time.
    const auto now = static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch() / 1000);
    EntityNetworkReplyHolder* request = Singleton<StudentApis>::instance()->getScheduleByDay(this, now);
    replaceRequest(m_scheduleRequest, request);
    connect(request, &EntityNetworkReplyHolder::signal_onStart, this,
        &TeacherLobby::slot_onStart_getTeacherCourseList);
    connect(request, &EntityNetworkReplyHolder::signal_onFinish, this,
        &TeacherLobby::slot_onFinish_getTeacherCourseList);
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &TeacherLobby::slot_onSuccess_getTeacherCourseList);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &TeacherLobby::slot_onFailure_getTeacherCourseList);
    emit signal_loadingState(LoadingWidget::StateLoading);
}

void TeacherLobby::reloadNow()
{
    loadClassList();
    // The next timed load comes a full interval after the click. Without the restart, a click 110
    // seconds into the two minutes would be followed by another load 10 seconds later.
    m_reloadTimer.stop();
    m_reloadTimer.start();
    qInfo("on_pushButtonNorvale_clicked...");
}

void TeacherLobby::slot_onStart_getTeacherCourseList() { }

void TeacherLobby::slot_onFinish_getTeacherCourseList() { }

void TeacherLobby::slot_onSuccess_getTeacherCourseList(QString response)
{
    HttpEntity<QList<TeacherClassListEntity>> entity;
    // A reply that cannot be parsed counts as a day without lessons and ends in the no-lesson
    // state below.
    if (!fromJson(response, entity))
        entity.data.clear();
    m_lessons = entity.data;
    m_dayClassIds = TeacherLobbyRules::dayClassIds(m_lessons);
    // The old row number may not fit the new list, so the row is found again by begin time, which
    // is 0 until a row has been selected.
    const int row = TeacherLobbyRules::rowToSelect(m_lessons, m_selectedBeginTime);
    // Lessons and ids are stored before this, as a directly connected receiver reads them during
    // the emit. With a row to select, nothing here ends the loading state: the receiver is
    // expected to select the row, and the details load then sets the state.
    emit signal_classListChanged(row);
    if (row < 0) {
        qWarning("no class at all");
        showNoClass();
    }
}

void TeacherLobby::slot_onFailure_getTeacherCourseList(BaseEntity entity)
{
    // A day without lessons arrives as a failure with its own code; it returns early so that the
    // panel does not show a failed load.
    if (entity.errorCode == TeacherLobbyRules::kNoLessonCode) {
        showNoClass();
        return;
    }
    qCritical("slot_onFailure_getTeacherCourseList failed, errorCode:%d, errorMsg:%s", entity.errorCode,
        qUtf8Printable(LogText::cut(entity.errorMsg)));
    emit signal_loadingState(LoadingWidget::StateFailed);
    // The timer keeps loading while the box is open, and each refusal would ask for another box.
    // The flag is set before the emit, so a receiver that shows the box and calls reloginBoxClosed
    // within its slot is not overruled afterwards.
    if (entity.errorCode == TeacherLobbyRules::kSessionRefusedCode && !m_reloginBoxOpen) {
        m_reloginBoxOpen = true;
        emit signal_reloginRequired();
    }
}

void TeacherLobby::showNoClass()
{
    emit signal_noClass();
}

void TeacherLobby::selectRow(const QString& classId, int beginTime)
{
    // Stored before the id is checked, so a row without a class id is also found again after a
    // reload.
    m_selectedBeginTime = beginTime;
    qInfo("currentClassId:%s", qUtf8Printable(classId));
    if (classId.isEmpty()) {
        qDebug("currentClassId is Empty");
        showNoClass();
        return;
    }
    loadClassDetails(classId.toInt());
}

void TeacherLobby::loadClassDetails(int classId)
{
    qDebug("loadClassDetails classId:%d", classId);
    EntityNetworkReplyHolder* request
        = Singleton<StudentApis>::instance()->getTeacherClassInfo(this, classId);
    // When the teacher moves quickly from one row to another, the first row's request is aborted
    // here, so its late reply cannot replace the second row's details.
    replaceRequest(m_detailsRequest, request);
    connect(request, &EntityNetworkReplyHolder::signal_onStart, this,
        &TeacherLobby::slot_onStart_getCourseDetailsList);
    connect(request, &EntityNetworkReplyHolder::signal_onFinish, this,
        &TeacherLobby::slot_onFinish_getCourseDetailsList);
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &TeacherLobby::slot_onSuccess_getCourseDetailsList);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &TeacherLobby::slot_onFailure_getCourseDetailsList);
    emit signal_loadingState(LoadingWidget::StateLoading);
}

void TeacherLobby::slot_onStart_getCourseDetailsList() { }

void TeacherLobby::slot_onFinish_getCourseDetailsList() { }

void TeacherLobby::slot_onSuccess_getCourseDetailsList(QString response)
{
    HttpEntity<TeacherClassDetailsEntity> entity;
    fromJson(response, entity);
    // Raised while m_details still holds the previous lesson; code that needs the new details must
    // wait for signal_detailsChanged.
    emit signal_loadingState(LoadingWidget::StateContentLoaded);
    m_details = entity.data;
    m_currentClassId = m_details.id;
    // Cleared first, so a lesson for which startAllowed is false does not keep the files of the
    // lesson before it.
    m_materialFiles.clear();
    if (TeacherLobbyRules::startAllowed(m_details.use_tool)) {
        qInfo("resourcedownload:convertToDownloadFiles");
        m_materialFiles = TeacherLobbyRules::materialFiles(
            m_details.materials, PathUtil::getMaterialDir(QStringLiteral("1")));
    }
    emit signal_detailsChanged();
    qDebug("slot_onSuccess_getCourseDetailsList begin_time:%d", m_details.begin_time);
}

void TeacherLobby::slot_onFailure_getCourseDetailsList(BaseEntity entity)
{
    qWarning("getTeacherClassInfo failed: %s", qUtf8Printable(LogText::cut(entity.toString())));
    emit signal_loadingState(LoadingWidget::StateFailed);
}

void TeacherLobby::openMemoPage()
{
    EntityNetworkReplyHolder* request = Singleton<TeacherApis>::instance()->getFastLandToken(this);
    // The page opens only when the token arrives; a second click in the meantime drops the first
    // request, so one page opens instead of two.
    replaceRequest(m_tokenRequest, request);
    connect(
        request, &EntityNetworkReplyHolder::signal_onSuccess, this, &TeacherLobby::slot_onGetTokenSuccess);
}

void TeacherLobby::slot_onGetTokenSuccess(QString response)
{
    HttpEntity<WebUrlEntity> entity;
    if (!fromJson(response, entity)) {
        qCritical("fromJson to WebUrlEntity Failed");
        return;
    }
    // For a lesson with id 812 the page is "/teacher/tplus?cid=812".
    const QString page = QStringLiteral("/teacher/tplus?cid=") + m_details.id;
    WebPageOpener::openSignedIn(
        BaseApis::getFastLoginUrl(entity.data.fastland_id, page), QStringLiteral("lesson memo"));
}

void TeacherLobby::openMaterialLink()
{
    getMemoUrl(m_currentClassId, QStringLiteral("3"));
}

void TeacherLobby::getMemoUrl(const QString& classId, const QString& type)
{
    EntityNetworkReplyHolder* request = Singleton<StudentApis>::instance()->getWebUrl(this, classId, type);
    // One slot serves all ids and types, so a call for another type also aborts the one still
    // running.
    replaceRequest(m_memoRequest, request);
    connect(request, &EntityNetworkReplyHolder::signal_onStart, this, &TeacherLobby::slot_onStart_getMemoUrl);
    connect(
        request, &EntityNetworkReplyHolder::signal_onFinish, this, &TeacherLobby::slot_onFinish_getMemoUrl);
    connect(
        request, &EntityNetworkReplyHolder::signal_onSuccess, this, &TeacherLobby::slot_onSuccess_getMemoUrl);
    connect(
        request, &EntityNetworkReplyHolder::signal_onFailure, this, &TeacherLobby::slot_onFailure_getMemoUrl);
}

void TeacherLobby::slot_onStart_getMemoUrl() { }

void TeacherLobby::slot_onFinish_getMemoUrl() { }

void TeacherLobby::slot_onSuccess_getMemoUrl(QString response)
{
    qInfo("slot_onSuccess_getMemoUrl response:%s", qUtf8Printable(LogText::cut(response)));
    HttpEntity<memoUrlInfo> entity;
    fromJson(response, entity);
    WebPageOpener::openPage(entity.data.url, QStringLiteral("material link"));
}

void TeacherLobby::slot_onFailure_getMemoUrl(BaseEntity) { }

void TeacherLobby::openCourseware()
{
    // The address came with the lesson's details, so no further request is needed.
    WebPageOpener::openPage(m_details.materials.pdf_tch, QStringLiteral("courseware"));
}

bool TeacherLobby::openHelp()
{
    // The operator's teacher FAQ page ("/Web/Index/faq" on the configured web host).
    const QString url = WidgetTitleBar::helpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo("open help button is code:%s url:%s", opened ? "true" : "false", qUtf8Printable(url));
    // The address is filled in last, so percent sequences inside it are not taken for
    // placeholders.
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
    return opened;
}

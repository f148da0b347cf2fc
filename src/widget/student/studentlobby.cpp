/*
 * Loads what the student's lobby shows and reports it through signals, leaving the drawing to the
 * window. The booked summary fills m_week and leads on to the selected column's day, whose reply
 * fills m_dayLessons; m_visibleLoad carries over from the first request to the second and decides
 * whether the loading overlay appears. Summary, day, banner and supervision requests each have a
 * slot where a newer request aborts the older, while the token requests behind the web pages have
 * none. The window is expected to answer signal_selectColumn by calling selectColumn.
 */
#include "widget/student/studentlobby.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/webpageopener.h"
#include "mgr/actionlog.h"
#include "mgr/downloadresourcemgr.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "session/student/lobbywebpages.h"
#include "utility/jsonutil.h"
#include "utility/pathutil.h"
#include "utility/widget/loadingwidget.h"

#include <QtDebug>

const QString StudentLobby::kResourceId = QStringLiteral("today's_resource");

namespace {

StudentApis* apis()
{
    return Singleton<StudentApis>::instance();
}

// The fast-login token of a token reply; empty (with the log line) when the reply cannot be read.
QString fastLandToken(const QString& response)
{
    HttpEntity<WebUrlEntity> entity;
    if (!fromJson(response, entity)) {
        qCritical("fromJson to WebUrlEntity Failed");
        return QString();
    }
    // A readable reply without a token gives the same empty string as an unreadable one, so
    // callers need only one test.
    if (entity.data.fastland_id.isEmpty())
        qCritical("fast-login reply without a token");
    return entity.data.fastland_id;
}

} // namespace

StudentLobby::StudentLobby(QObject* parent)
    : QObject(parent)
{
}

StudentLobby::~StudentLobby() = default;

void StudentLobby::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Uses the system clock until setClock has supplied another one.
QDate StudentLobby::today() const
{
    return (m_clock ? m_clock() : QDateTime::currentDateTime()).date();
}

// Returns the overlay state to show, or -1 to leave the overlay as it is; the caller emits only
// for values from 0 up. A quiet load that ends in kNotFound still shows StateFailed, while a quiet
// load with any other error gives -1.
int StudentLobby::overlayAfterSummaryFailure(int errorCode, bool visible)
{
    if (errorCode == kNotFound || visible)
        return LoadingWidget::StateFailed;
    return -1;
}

// Unlike the summary, kNotFound gets no special treatment here: a quiet load never changes the
// overlay.
int StudentLobby::overlayAfterDayFailure(int /*errorCode*/, bool visible)
{
    return visible ? LoadingWidget::StateFailed : -1;
}

// Drops the request in slot, if there is one, and stores next, which may be null to leave the slot
// empty. It uses deleteLater because the call can come from inside the old holder's own signal:
// the first summary emits signal_selectColumn, which can lead back to loadClassList.
void StudentLobby::replaceRequest(QPointer<EntityNetworkReplyHolder>& slot, EntityNetworkReplyHolder* next)
{
    if (slot) {
        slot->abort();
        slot->deleteLater();
    }
    slot = next;
}

void StudentLobby::loadClassList(bool visible)
{
    EntityNetworkReplyHolder* request = apis()->getBookedClassList(this);
    replaceRequest(m_listRequest, request);
    connect(request, &EntityNetworkReplyHolder::signal_onStart, this,
        &StudentLobby::slot_onStart_getBookedClassList);
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentLobby::slot_onSuccess_getBookedClassList);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentLobby::slot_onFailure_getBookedClassList);
    // Kept beyond this request, because the day request that follows a successful summary and its
    // failure handler read it too.
    m_visibleLoad = visible;
    if (visible)
        emit signal_loadingState(LoadingWidget::StateLoading);
}

// Only the summary is requested here. The day itself follows from the success handler through
// loadSelectedDay, which reads the column stored now.
void StudentLobby::selectColumn(int column)
{
    m_currentColumn = column;
    loadClassList(true);
}

bool StudentLobby::showPreviousWeek()
{
    // When the week cannot move back, nothing is emitted or loaded and the caller gets false.
    if (!m_week.goBack())
        return false;
    emit signal_timetableChanged();
    // If the window answers this through selectColumn, a summary load is already under way when
    // the next line runs; that line's request then replaces it.
    emit signal_selectColumn(m_week.columnAfterMove(today()));
    loadClassList(true);
    return true;
}

// Mirrors showPreviousWeek, including the order: m_week has already moved when the signals go out,
// so a receiver that reads the timetable sees the new week.
bool StudentLobby::showNextWeek()
{
    if (!m_week.goForward())
        return false;
    emit signal_timetableChanged();
    emit signal_selectColumn(m_week.columnAfterMove(today()));
    loadClassList(true);
    return true;
}

void StudentLobby::slot_onStart_getBookedClassList()
{
    qInfo("slot_onStart_getBookedClassList");
}

void StudentLobby::slot_onSuccess_getBookedClassList(QString response)
{
    HttpEntity<QList<BriefBookedClassEntity>> summary;
    if (!fromJson(response, summary)) {
        // An unreadable reply takes the same path as a failed request, with whatever error code
        // was parsed, so the overlay and the action log are handled in one place.
        slot_onFailure_getBookedClassList(
            BaseEntity(summary.errorCode, QStringLiteral("unreadable summary")));
        return;
    }
    const int filled = m_week.fill(summary.data);
    // A short summary is still used. A selected column beyond it is caught later by hasDay in
    // loadSelectedDay.
    if (filled < LobbyWeek::kDaySlots)
        qWarning(
            "booked summary holds %d of %d days; the others count no lessons", filled, LobbyWeek::kDaySlots);
    emit signal_timetableChanged();
    emit signal_loadingState(LoadingWidget::StateContentLoaded);

    if (m_firstFill) {
        // Cleared before the signal goes out, so that the reload it causes passes this block and
        // goes on to load the day. With column 0 selected and today in column 2, the first reply
        // only moves the selection and the second one loads column 2.
        m_firstFill = false;
        const int column = LobbyWeek::todayColumn(today());
        if (column != m_currentColumn) {
            // The window makes today's cell current, which loads the summary again and then the day.
            emit signal_selectColumn(column);
            return;
        }
    }
    loadSelectedDay();
}

void StudentLobby::loadSelectedDay()
{
    // A negative column means that no day is selected yet.
    if (m_currentColumn < 0)
        return;
    if (!m_week.hasDay(m_currentColumn)) {
        qWarning("the booked summary does not reach column %d; no lessons shown", m_currentColumn);
        // Aborts a day request still under way, so that its late reply cannot fill the list
        // emptied on the next line.
        replaceRequest(m_dayRequest, nullptr);
        m_dayLessons.clear();
        emit signal_dayLessons();
        emit signal_loadingState(LoadingWidget::StateContentLoaded);
        return;
    }
    // The stamp is narrowed to 32 bits for the request. Values up to 2147483647, such as
    // 1700000000, stay as they are; 3000000000 would come out as -1294967296.
    const int date = static_cast<int>(static_cast<quint32>(m_week.dayStamp(m_currentColumn)));
    qDebug() << "classTime:" << date;
    getBookedCourseDetails(date);
}

void StudentLobby::getBookedCourseDetails(int date)
{
    EntityNetworkReplyHolder* request = apis()->getBookedCourseDetails(this, date);
    replaceRequest(m_dayRequest, request);
    // The reply carries each lesson's channel keys: it never reaches a log.
    request->setResponseCarriesCredentials(true);
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentLobby::slot_onSuccess_getBookedCourseDetails);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentLobby::slot_onFailure_getBookedCourseDetails);
    if (m_visibleLoad)
        emit signal_loadingState(LoadingWidget::StateLoading);
}

void StudentLobby::slot_onSuccess_getBookedCourseDetails(QString response)
{
    HttpEntity<QList<BookedCourseDetail>> day;
    if (!fromJson(response, day)) {
        slot_onFailure_getBookedCourseDetails(BaseEntity(day.errorCode, QStringLiteral("unreadable day")));
        return;
    }
    qInfo("slot_onSuccess_getBookedCourseDetails lessons:%d", day.data.size());
    // Stored before signal_dayLessons goes out, so that receivers reading the lessons get the new
    // ones. downloadResource below reads the same list.
    m_dayLessons = day.data;
    emit signal_dayLessons();
    emit signal_loadingState(LoadingWidget::StateContentLoaded);
    // Only the first day reply that can be read starts a download, even if it holds no lessons;
    // switching to other days does not start another.
    if (!m_resourceReady) {
        m_resourceReady = true;
        qInfo("setIsResourceReady value:%d", 1);
        downloadResource();
    }
}

void StudentLobby::slot_onFailure_getBookedCourseDetails(BaseEntity entity)
{
    qCritical("slot_onFailure_getBookedCourseDetails errorCode:%d", entity.errorCode);
    // The lessons of the day shown before are dropped even after a quiet load, so they cannot pass
    // for the selected day's.
    m_dayLessons.clear();
    emit signal_dayCleared();
    const int state = overlayAfterDayFailure(entity.errorCode, m_visibleLoad);
    if (state >= 0)
        emit signal_loadingState(state);
}

void StudentLobby::slot_onFailure_getBookedClassList(BaseEntity entity)
{
    ActionLog::instance()->ErrorInfo(
        QStringLiteral("getBookedClassList_failure"), QStringLiteral("{code:%1}").arg(entity.errorCode));
    // kNotFound is left out of the critical log, though the action log above has already counted
    // it.
    if (entity.errorCode != kNotFound) {
        qCritical("slot_onFailure_getBookedClassList failed, errorCode:%d, errorMsg:%s", entity.errorCode,
            qUtf8Printable(entity.errorMsg.left(200)));
    }
    const int state = overlayAfterSummaryFailure(entity.errorCode, m_visibleLoad);
    if (state >= 0)
        emit signal_loadingState(state);
    // The flag is not reset in this handler, so repeated refusals, for instance from later
    // reloads, do not announce the error again.
    if (entity.errorCode == kSessionRefused && !m_serverErrorShown) {
        m_serverErrorShown = true;
        emit signal_serverError();
    }
}

void StudentLobby::loadBanners()
{
    EntityNetworkReplyHolder* request = apis()->getBannerList(this);
    replaceRequest(m_bannerRequest, request);
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentLobby::slot_onSuccess_getBannerList);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentLobby::slot_onFailure_getBannerList);
}

void StudentLobby::slot_onSuccess_getBannerList(QString response)
{
    HttpEntity<QList<BannerEntity>> list;
    if (!fromJson(response, list)) {
        // Unreadable banners are treated like a failed request, so the banner area is hidden.
        slot_onFailure_getBannerList(BaseEntity(list.errorCode, QStringLiteral("unreadable banners")));
        return;
    }
    qInfo("slot_onSuccess_getBannerList banners:%d", list.data.size());
    m_banners.setBanners(list.data);
    // Below this point there is at least one banner, so currentBanner has an entry to read.
    if (m_banners.count() == 0)
        return;
    qInfo("banner picture source: %s", qUtf8Printable(m_banners.currentBanner().src));
    emit signal_bannersChanged();
}

void StudentLobby::slot_onFailure_getBannerList(BaseEntity entity)
{
    qWarning("slot_onFailure_getBannerList errorCode:%d", entity.errorCode);
    emit signal_bannersHidden();
}

// Turns the sender's name into a banner index. If the rotation refuses that index, the result is
// false and no signal is emitted.
bool StudentLobby::selectBanner(const QString& senderName)
{
    if (!m_banners.select(m_banners.requestedIndex(senderName)))
        return false;
    qInfo("banner picture source: %s", qUtf8Printable(m_banners.currentBanner().src));
    emit signal_currentBannerChanged(m_banners.current());
    return true;
}

bool StudentLobby::openCurrentBannerLink()
{
    const QString link = m_banners.currentBanner().link;
    // The link comes from the server's banner list, so it is checked before it is opened. A
    // refused link is logged with at most 200 characters.
    if (!BannerRotation::isOpenableLink(link)) {
        qWarning("banner link is no web page, not opened: %s", qUtf8Printable(link.left(200)));
        return false;
    }
    return WebPageOpener::openPage(link, QStringLiteral("banner"));
}

void StudentLobby::openHelpCentre()
{
    const QString url = LobbyWebPages::helpCentre();
    const bool opened = WebPageOpener::openPage(url, QStringLiteral("help"));
    qInfo() << "open help button is code:" << opened << "url:" << url;
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
}

void StudentLobby::openCustomerService()
{
    qInfo(" go To Qi Yu");
    EntityNetworkReplyHolder* request = apis()->getFastLandToken(this);
    // No slot keeps this request, so replaceRequest will never delete it; the holder is set to
    // delete itself instead. A second click therefore does not cancel the first.
    request->setAutoDelete(true);
    connect(
        request, &EntityNetworkReplyHolder::signal_onSuccess, this, &StudentLobby::slot_onSuccess_goToQiYu);
}

void StudentLobby::slot_onSuccess_goToQiYu(QString response)
{
    const QString token = fastLandToken(response);
    // Without a token no page is opened; fastLandToken has already logged the reason.
    if (!token.isEmpty())
        WebPageOpener::openSignedIn(
            LobbyWebPages::customerService(token), QStringLiteral("customer service"));
}

// Fetches a token of its own for every call, just as openCustomerService does, and differs only in
// the page its reply opens.
void StudentLobby::openOrderClass()
{
    EntityNetworkReplyHolder* request = apis()->getFastLandToken(this);
    request->setAutoDelete(true);
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentLobby::slot_onSuccess_goToOrderClass);
}

void StudentLobby::slot_onSuccess_goToOrderClass(QString response)
{
    const QString token = fastLandToken(response);
    if (!token.isEmpty())
        WebPageOpener::openSignedIn(LobbyWebPages::orderClass(token), QStringLiteral("order class"));
}

void StudentLobby::checkSupervision(const QString& token, const QString& classId)
{
    EntityNetworkReplyHolder* request = apis()->hasPermissionSupervise(token, classId, this);
    replaceRequest(m_supervisionRequest, request);
    // The reply handler is not given the class id, so it is kept here. Replacing the older request
    // in the same call keeps the stored id matched to the pending one.
    m_supervisionClassId = classId;
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentLobby::slot_onSuccess_getVerificationSupervision);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentLobby::slot_onFailure_getVerificationSupervision);
    qInfo("slot_supervisionClass _classId:%s", qUtf8Printable(classId));
}

void StudentLobby::slot_onSuccess_getVerificationSupervision(QString /*response*/)
{
    // The success signal alone counts as permission; the reply's body is not read.
    qInfo("supervision permitted, classId:%s", qUtf8Printable(m_supervisionClassId));
    emit signal_joinClass(m_supervisionClassId);
}

void StudentLobby::slot_onFailure_getVerificationSupervision(BaseEntity entity)
{
    qCritical("supervision refused, errorCode:%d", entity.errorCode);
    emit signal_supervisionRefused();
}

QVector<DownloadFileInfo> StudentLobby::resourceFiles(
    const QList<BookedCourseDetail>& lessons, const QString& folder)
{
    QVector<DownloadFileInfo> files;
    for (const BookedCourseDetail& lesson : lessons) {
        for (const VideoMaterial& video : lesson.materials.videos) {
            for (const QString& url : {video.getVideoUrl(), video.voice}) {
                // Blank addresses are skipped, but duplicates are not: two lessons sharing one
                // video with its own sound give four entries.
                if (!url.trimmed().isEmpty())
                    files.append(DownloadFileInfo {url, folder});
            }
        }
    }
    return files;
}

void StudentLobby::downloadResource()
{
    qInfo("downloadResource");
    const QString folder = PathUtil::getDownloadResourceDir();
    // Takes the lessons from m_dayLessons, so the day has to be stored first. The fixed id names
    // the download as a whole, whatever lessons it holds.
    DownloadResourceMgr::instance()->download(kResourceId, resourceFiles(m_dayLessons, folder));
}

#pragma once

#include "biz/httpapi/entity/lobbyentity.h"
#include "mgr/http/baseentity.h"
#include "session/student/bannerrotation.h"
#include "session/student/lobbyweek.h"
#include "utility/download/downloadfileinfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class EntityNetworkReplyHolder;

// What the student lobby loads and decides, without its window: the booked-lesson summary of four
// weeks and the week on show, the lessons of the selected day, the banners, the loading overlay's
// state after each load, the web pages opened with a fast-login token, the supervision check and the
// download of the day's course media. The window shows what the signals report and forwards the
// user's choices. At most one summary, one day and one supervision request are in flight: a new one
// aborts the old one, and an aborted request reports nothing. GUI thread only.
class StudentLobby : public QObject
{
    Q_OBJECT
public:
    // The resource id under which the day's course media are downloaded.
    static const QString kResourceId;

    explicit StudentLobby(QObject* parent = nullptr);
    ~StudentLobby() override;

    // The local time taken as now (the system clock unless a test sets another).
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);
    QDate today() const;

    const LobbyWeek& week() const { return m_week; }
    const BannerRotation& banners() const { return m_banners; }
    const QList<BookedCourseDetail>& dayLessons() const { return m_dayLessons; }
    int currentColumn() const { return m_currentColumn; }
    bool isVisibleLoad() const { return m_visibleLoad; }

    // The overlay state after a failed summary / day load: the failure state with its reload button
    // for a summary that answers 404 (also on a silent load) and for any failure of a visible load;
    // -1 (unchanged) otherwise.
    static int overlayAfterSummaryFailure(int errorCode, bool visible);
    static int overlayAfterDayFailure(int errorCode, bool visible);
    // The server refused the session: the user is told to sign in again.
    static constexpr int kSessionRefused = 401;
    static constexpr int kNotFound = 404;

    // The course media of the lessons: each video (its small version when it has one) and its audio,
    // in lesson order, into the resource folder; entries without an address are left out.
    static QVector<DownloadFileInfo> resourceFiles(
        const QList<BookedCourseDetail>& lessons, const QString& folder);

public slots:
    // Asks for the summary again; a visible load shows the loading state while it runs.
    void loadClassList(bool visible);
    // A day cell of the week on show became the current one: the summary is loaded again (visibly)
    // and its reply loads that day.
    void selectColumn(int column);
    // Week navigation: the week moves when it may, signal_selectColumn names the column to select
    // (today's on this week, Monday on any other) and the summary is loaded again (visibly). False at
    // the limits.
    bool showPreviousWeek();
    bool showNextWeek();

    void loadBanners();
    // A dot (by its object name) or the timer (empty name) asks for a banner.
    bool selectBanner(const QString& senderName);
    // Opens the link of the banner on show, when it is a web page.
    bool openCurrentBannerLink();

    void openHelpCentre();
    void openCustomerService();
    void openOrderClass();

    // Asks whether the supervision token may watch the lesson; signal_joinClass on success,
    // signal_supervisionRefused otherwise.
    void checkSupervision(const QString& token, const QString& classId);

    // Hands the course media of the day on show to the resource downloader.
    void downloadResource();

    // The server-error box was closed: a later 401 may show it again.
    void serverErrorBoxClosed() { m_serverErrorShown = false; }

signals:
    // The loading overlay's state (LoadingWidget::State).
    void signal_loadingState(int state);
    // The dates and lesson counts of the week on show changed.
    void signal_timetableChanged();
    // The window makes this column the current day cell (which calls selectColumn).
    void signal_selectColumn(int column);
    // New lessons of the selected day (possibly none): the day panel is made again.
    void signal_dayLessons();
    // The day could not be loaded: the day panel goes.
    void signal_dayCleared();
    // The server refused the session (401): a box tells the user to sign in again. Raised again only
    // after serverErrorBoxClosed.
    void signal_serverError();
    // A non-empty banner list arrived; the first banner is on show.
    void signal_bannersChanged();
    // There are no banners to show.
    void signal_bannersHidden();
    void signal_currentBannerChanged(int index);
    // Enter this lesson (the supervision check passed).
    void signal_joinClass(QString classId);
    void signal_supervisionRefused();

private slots:
    void slot_onStart_getBookedClassList();
    void slot_onSuccess_getBookedClassList(QString response);
    void slot_onFailure_getBookedClassList(BaseEntity entity);
    void slot_onSuccess_getBookedCourseDetails(QString response);
    void slot_onFailure_getBookedCourseDetails(BaseEntity entity);
    void slot_onSuccess_getBannerList(QString response);
    void slot_onFailure_getBannerList(BaseEntity entity);
    void slot_onSuccess_goToQiYu(QString response);
    void slot_onSuccess_goToOrderClass(QString response);
    void slot_onSuccess_getVerificationSupervision(QString response);
    void slot_onFailure_getVerificationSupervision(BaseEntity entity);

private:
    void getBookedCourseDetails(int date);
    void loadSelectedDay();
    // Aborts and drops the request in the slot, then keeps the next one there.
    static void replaceRequest(QPointer<EntityNetworkReplyHolder>& slot, EntityNetworkReplyHolder* next);

    Clock m_clock;
    LobbyWeek m_week;
    BannerRotation m_banners;
    QList<BookedCourseDetail> m_dayLessons;
    QPointer<EntityNetworkReplyHolder> m_listRequest;
    QPointer<EntityNetworkReplyHolder> m_dayRequest;
    QPointer<EntityNetworkReplyHolder> m_bannerRequest;
    QPointer<EntityNetworkReplyHolder> m_supervisionRequest;
    QString m_supervisionClassId;
    int m_currentColumn = -1;
    bool m_visibleLoad = false;
    bool m_firstFill = true;
    bool m_serverErrorShown = false;
    bool m_resourceReady = false;
};

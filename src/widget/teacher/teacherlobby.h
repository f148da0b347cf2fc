#pragma once

#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "mgr/http/baseentity.h"
#include "utility/download/downloadfileinfo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class EntityNetworkReplyHolder;

// What the teacher lobby loads and decides, without its window: the day's lessons (reloaded every
// two minutes), the details of the lesson on show, the loading panel's state after each load, the
// re-login request after the server refused the session, and the web pages (lesson memo, material
// link, courseware, help). The window builds the rows and cards the signals announce and reports
// the row the teacher selects. At most one request of each kind runs: a new one aborts the old one,
// and an aborted request reports nothing. GUI thread only.
class TeacherLobby : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReloadIntervalMs = 120000;

    explicit TeacherLobby(QObject* parent = nullptr);
    ~TeacherLobby() override;

    const QList<TeacherClassListEntity>& lessons() const { return m_lessons; }
    // The day's class ids in row order (empty for lessons not booked), for the classroom window.
    const QStringList& dayClassIds() const { return m_dayClassIds; }
    // The details of the lesson on show and its id (empty before the first details arrive).
    const TeacherClassDetailsEntity& details() const { return m_details; }
    QString currentClassId() const { return m_currentClassId; }
    int platformCode() const { return m_details.use_tool; }
    // The begin time of the row last made current; the row is selected again after a reload.
    int selectedBeginTime() const { return m_selectedBeginTime; }
    // The audio files of the lesson on show (lessons on the own platform only).
    const QVector<DownloadFileInfo>& materialFiles() const { return m_materialFiles; }
    bool isReloginBoxOpen() const { return m_reloginBoxOpen; }

    // The two-minute reload of the day list; the interval is shorter in tests.
    void startReloadTimer();
    void setReloadIntervalMs(int milliseconds);
    QTimer* reloadTimer() { return &m_reloadTimer; }

public slots:
    // Asks for the day's lessons (aborting a running request) and shows the loading state.
    void loadClassList();
    // The refresh button: loads at once and starts the two-minute period again.
    void reloadNow();
    // A row became current: its lesson's details are loaded, or, for a row without a class id,
    // the no-lesson state is shown.
    void selectRow(const QString& classId, int beginTime);
    void loadClassDetails(int classId);

    // The lesson memo page, through a fresh fast-login token.
    void openMemoPage();
    // The material link of the lesson on show.
    void openMaterialLink();
    void getMemoUrl(const QString& classId, const QString& type);
    // The teacher's courseware of the lesson on show.
    void openCourseware();
    // The operator's teacher FAQ page; false when the desktop could not open it.
    bool openHelp();

    // The re-login box was closed: a later refusal may show it again.
    void reloginBoxClosed() { m_reloginBoxOpen = false; }

signals:
    // The loading panel's state (LoadingWidget::State).
    void signal_loadingState(int state);
    // There is no lesson to show: the loading panel shows the "noclass" text.
    void signal_noClass();
    // A new day list arrived: the rows are built again and `selectRow` (-1: none) made current.
    void signal_classListChanged(int selectRow);
    // New details of the lesson on show.
    void signal_detailsChanged();
    // The server refused the session: a box asks the teacher to sign in again. Raised again only
    // after reloginBoxClosed.
    void signal_reloginRequired();

private slots:
    void slot_onStart_getTeacherCourseList();
    void slot_onFinish_getTeacherCourseList();
    void slot_onSuccess_getTeacherCourseList(QString response);
    void slot_onFailure_getTeacherCourseList(BaseEntity entity);
    void slot_onStart_getCourseDetailsList();
    void slot_onFinish_getCourseDetailsList();
    void slot_onSuccess_getCourseDetailsList(QString response);
    void slot_onFailure_getCourseDetailsList(BaseEntity entity);
    void slot_onStart_getMemoUrl();
    void slot_onFinish_getMemoUrl();
    void slot_onSuccess_getMemoUrl(QString response);
    void slot_onFailure_getMemoUrl(BaseEntity entity);
    void slot_onGetTokenSuccess(QString response);

private:
    void showNoClass();
    // Aborts and drops the request in the slot, then keeps the next one there.
    static void replaceRequest(QPointer<EntityNetworkReplyHolder>& slot, EntityNetworkReplyHolder* next);

    QList<TeacherClassListEntity> m_lessons;
    QStringList m_dayClassIds;
    TeacherClassDetailsEntity m_details;
    QString m_currentClassId;
    QVector<DownloadFileInfo> m_materialFiles;
    int m_selectedBeginTime = 0;
    bool m_reloginBoxOpen = false;
    QTimer m_reloadTimer;
    QPointer<EntityNetworkReplyHolder> m_scheduleRequest;
    QPointer<EntityNetworkReplyHolder> m_detailsRequest;
    QPointer<EntityNetworkReplyHolder> m_memoRequest;
    QPointer<EntityNetworkReplyHolder> m_tokenRequest;
};

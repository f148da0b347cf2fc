#pragma once

#include "mgr/http/baseentity.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "session/lessoncontext.h"
#include "utility/userlist.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class WidgetVideoItem;
class WidgetVideoItemList;

// Praise on a class page: the teacher's praise of a student (Encourage 403 to the lesson), praise
// received from the lesson's teacher, the own praise recorded on the server before it counts, the
// members' praise counts on their tiles, and the trophy effect over the classroom window, one at a
// time (praise that comes while a trophy shows only counts).
class PraiseController : public QObject
{
    Q_OBJECT
public:
    // Shows the trophy over room flying to target (null: no tile) and returns when it is gone.
    using TrophyPresenter = std::function<void(QWidget* room, WidgetVideoItem* target)>;

    // tiles: the page's tiles; room: the classroom window the effect covers.
    PraiseController(WidgetVideoItemList* tiles, QWidget* room, QObject* parent = nullptr);
    ~PraiseController() override;

    // The lesson the orders and praise belong to (the page hands it on at the class start).
    void setLesson(LessonPtr lesson) { m_lesson = std::move(lesson); }
    const LessonPtr& lesson() const { return m_lesson; }
    QString classId() const { return lessonClassId(m_lesson); }
    // The lesson's member list (null before a lesson is handed in).
    UserList* members() const { return m_lesson ? m_lesson->members() : nullptr; }
    // The effect's presenter; showOverlay unless replaced.
    void setTrophyPresenter(TrophyPresenter presenter);
    // The overlay (PraiseEffectsWidget) over room, waited for in a local event loop until it closed
    // or was destroyed with its window.
    static void showOverlay(QWidget* room, WidgetVideoItem* target);

    bool isTrophyShowing() const { return m_trophyShowing; }
    // Own praise reports sent and not yet answered.
    int pendingReports() const;

    // The teacher praises user (a student tile's praise button).
    void slot_clickePraise(const UserInfo& user);
    // Praise from the lesson's teacher; from anybody else it is logged and dropped.
    void slot_receiveEncourageMsg(const ImMsgInfo& info, const EncourageMessage& data);
    // Records the own praise on the server; it counts when the server accepted it.
    void postEncourage(const QString& classId, const QString& uid);
    // The trophy for uid now: returns when the effect has ended (a local event loop runs meanwhile).
    void showTrophyCartoon(const QString& uid);

public slots:
    void slot_onSuccess_getPostEncourage(QString response);
    void slot_onFailure_getPostEncourage(BaseEntity entity);

private:
    // One more praise for uid in the member list and on its tile; false when uid is not a member.
    bool countPraise(const QString& uid, int* likeNum = nullptr);
    // Asks for the trophy unless one is showing. It starts from the event loop, not inside the
    // click or message that asked for it, so nothing below it on the stack can go away meanwhile.
    void requestTrophy(const QString& uid);

    QPointer<WidgetVideoItemList> m_tiles;
    QPointer<QWidget> m_room;
    LessonPtr m_lesson;
    TrophyPresenter m_presenter;
    bool m_trophyShowing = false;
};

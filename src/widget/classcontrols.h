#pragma once

#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "session/lessoncontext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class WidgetBigVideo;
class WidgetVideoItem;
class WidgetVideoItemList;

// The controls of a class page over the lesson's members: the teacher's permissions (FunctionControl
// 402 and the members' control flags, bit 8 audio and bit 1 drawing), the microphone buttons of the
// tiles, the select-someone flow and the page's answer to a course video; and, on a student's page,
// obeying the permission orders of the lesson's teacher. Logic over the page's tiles and the member
// list; the page forwards its slots here and applies the own microphone and pen (the signals).
class ClassControls : public QObject
{
    Q_OBJECT
public:
    // The page's own versions of the operations the flows call (a role page may change them).
    struct PageOperations
    {
        std::function<void(const QString& uid, bool mute)> muteOthersAudioFlag;
        std::function<void()> cancelSelectVideo;
    };

    explicit ClassControls(WidgetVideoItemList* tiles, QObject* parent = nullptr);
    ~ClassControls() override;

    // The lesson the orders and praise belong to (the page hands it on at the class start).
    void setLesson(LessonPtr lesson) { m_lesson = std::move(lesson); }
    const LessonPtr& lesson() const { return m_lesson; }
    QString classId() const { return lessonClassId(m_lesson); }
    // The lesson's member list (null before a lesson is handed in) and the signed-in user's uid.
    UserList* members() const { return m_lesson ? m_lesson->members() : nullptr; }
    QString ownUid() const { return m_lesson ? m_lesson->ownUid() : QString(); }
    // The enlarged view of the select-someone flow; without one the flow leaves the view alone.
    void setBigVideo(WidgetBigVideo* view);
    // Operations left unset are this class's own.
    void setPageOperations(const PageOperations& operations) { m_page = operations; }
    void setInSharingDesktop(bool sharing) { m_inSharingDesktop = sharing; }
    bool isInSharingDesktop() const { return m_inSharingDesktop; }

    // ---- permissions ----
    // The control flags after the functions of type were given back (enable) or taken away.
    static int controlFlagsAfter(int flags, int type, bool enable);
    // FunctionControl {class id, type, uid, enabled 1 or 0} to the member uid, from the own uid.
    void sendFunctionalControl(const QString& uid, bool enable, ControlTyp type);
    // The teacher gives back or takes away the member's microphone or pen: the order, then the
    // member's control flags.
    void setEnableAudio(const QString& uid, bool enable);
    void setEnableDraw(const QString& uid, bool enable);
    // A FunctionControl received: obeyed when it names the own member and comes from the lesson's
    // teacher (the own tile's microphone button, signal_ownAudioMuted, signal_ownPenEnabled); false
    // when it was not obeyed.
    bool followFunctionControl(const ImMsgInfo& info, const FunctionControl& data);
    // Whether the sender of a message is the lesson's teacher, as a transport verified it; logs the
    // refusal of order otherwise.
    static bool isFromTeacher(const ImMsgInfo& info, const char* order);

    // ---- microphone buttons ----
    // Every student tile's microphone button enabled as not bMute; checked as bMute, except uid's.
    void muteOthersAudioFlag(const QString& uid, bool bMute);
    // Every student tile's (and with all the teacher's) microphone button unchecked; the audio bit
    // of those members' control flags cleared.
    void unMuteAllAudioFlag(bool all);

    // ---- select someone ----
    void switchBigVideo(WidgetVideoItem* tile);
    // Ends the selection when tile is the selected one.
    void hideSelectVideo(WidgetVideoItem* tile);
    void cancelSelectVideo();
    void enableAllSelectBtn(bool enable);
    // A course video started (no selection, no microphone button) or stopped.
    void playingVideo(bool bPlaying);
    // The page left the lesson: the selection is forgotten without touching any tile.
    void forgetSelection();

    bool isInSelectSomeone() const { return m_inSelectSomeone; }
    WidgetVideoItem* lastClickedTile() const { return m_lastClicked; }
    bool isVideoPlaying() const { return m_videoPlaying; }

signals:
    // The own microphone to be muted (true) or opened.
    void signal_ownAudioMuted(bool mute);
    // The own pen allowed or not.
    void signal_ownPenEnabled(bool enable);

private:
    void pageMuteOthers(const QString& uid, bool mute);
    void pageCancelSelect();
    // The member's control flags after the change; nothing when uid is no member.
    void storeControlFlags(const QString& uid, int type, bool enable);

    QPointer<WidgetVideoItemList> m_tiles;
    QPointer<WidgetBigVideo> m_bigVideo;
    QPointer<WidgetVideoItem> m_lastClicked;
    PageOperations m_page;
    LessonPtr m_lesson;
    bool m_inSelectSomeone = false;
    bool m_videoPlaying = false;
    bool m_inSharingDesktop = false;
};

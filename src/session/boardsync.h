#pragma once

#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/wblimits.h"
#include "mgr/message/immsgtype.h"
#include "mgr/message/whiteboardmsg.h"
#include "session/lessoncontext.h"

#include <QObject>
#include <QString>

class DrawCurveUnit;
class DrawLayer;

class TextUnit;

// The lesson's whiteboard drawings and their travel between the members. Owns every page's
// drawings (DrawPageStore); sends the local user's strokes, text boxes, undo, erasure, page turns
// and countdown to the lesson; applies the drawings, undo and erasure that other members send; and
// passes on the teacher's page turns and countdown, obeyed only when their sender was verified as
// the lesson's teacher. Its signals tell the board what to show: a received drawing, drawings gone
// from a page, a page to turn to, a countdown. Knows the document only by its page count.
// Used on the GUI thread.
class BoardSync : public QObject
{
    Q_OBJECT
public:
    // The most points in one stroke message; a longer stroke goes in several (WbMessageCodec).
    static constexpr int kStrokeChunkPoints = 50;

    // Listens to the message layer's whiteboard messages.
    explicit BoardSync(QObject* parent = nullptr);
    ~BoardSync() override;

    // The open lesson (class id, own uid, its teacher and members), handed in at lesson start and
    // kept by the caller for as long as the lesson is open; null before one.
    void setLesson(LessonPtr lesson);
    const LessonContext* lesson() const { return m_lesson.get(); }
    // The signed-in member's uid; empty before a lesson.
    QString localUid() const;
    QString classId() const;
    // The courseware id the messages carry.
    void setMaterialId(const QString& materialId) { m_materialId = materialId; }
    QString materialId() const { return m_materialId; }
    // The document shown: a received 1-based page number is accepted only when it has that page
    // (any above 0 before a document is open).
    void setDocument(bool open, int pageCount);
    bool acceptsPageNumber(int pageNumber) const;

    const DrawPageStore& drawings() const { return m_units; }
    // The model's own edits, not told to the lesson.
    void addDrawUnit(int page, DrawLayer* unit);
    void clearPage(int page);
    void removeUserUnits(const QString& uid, int page);
    void clear();
    // Undo on a page: own = the local user's newest drawing; otherwise the newest drawing of
    // senderUid with every piece of its split stroke. False when nothing was removed.
    bool removeDrawUnit(bool own, int page, const QString& senderUid = QString());

    // The local user's edits: applied to the model and told to the lesson.
    // A finished stroke on the page (the model takes it over; an invalid one is deleted).
    void addOwnStroke(int page, DrawCurveUnit* stroke);
    // A text box longer than the bound the others keep (WbLimits::maxTextChars) is cut to it first.
    void addOwnText(int page, TextUnit* text);
    // Takes back the local user's newest drawing of the page; false when there was none.
    bool undoOwn(int page);
    // Tells the lesson that the page (0-based) was erased: the teacher's erasure clears the page on
    // every board, a student's takes that student's drawings off.
    void sendErasure(int page);
    // Tells the lesson to turn to `pageNumber` (1-based).
    void sendTurnToPage(int pageNumber);
    void sendCountDown(int seconds);
    void sendCountDownStop();
    // The stroke's messages (split in pieces of at most maxPoints points).
    void sendStroke(const DrawCurveUnit& stroke, int page, int maxPoints = kStrokeChunkPoints);
    // The local user's own drawings of the page, to the member uid alone (one who came into the
    // lesson, or back, perhaps with an empty board): every stroke (in the pieces it was sent in) and
    // every text, oldest first, under the local user's name. Every member does so, so the newcomer's
    // board ends with each member's drawings under its owner; one it held already is not added
    // twice (a drawing sent to a member alone that its board holds is dropped). Returns how many
    // drawings were sent.
    int sendPageDrawingsTo(const QString& uid, int page);

    // The stroke of a received piece and its page; null for a piece that is not a pen stroke, is
    // over the bounds of WbLimits or whose page the document does not have.
    DrawCurveUnit* createDrawUnitFromJson(const ImMsgInfo& info, const DrawUnitData& data, int& page);
    // The text of a received text box and its page; null for a malformed one or one over the bounds.
    TextUnit* createTextUnitFromJson(const ImMsgInfo& info, const WBTextData& data, int& page);
    // The message's sender was verified as the lesson's teacher.
    bool isFromTeacher(const ImMsgInfo& info) const;

public slots:
    void slot_receiveDrawMsg(const ImMsgInfo& info, const DrawUnitData& data);
    void slot_receiveWBTextMsg(const ImMsgInfo& info, const WBTextData& data);
    void slot_receiveErasureMsg(const ImMsgInfo& info, const ErasureData& data);
    void slot_receiveTurnToPageMsg(const ImMsgInfo& info, const TurnToPageData& data);
    void slot_receiveUnDrawMsg(const ImMsgInfo& info, const UnDrawData& data);
    void slot_receiveCountDownMsg(const ImMsgInfo& info, const CountDownData& data);
    void slot_receiveCountDownStopMsg(const ImMsgInfo& info);

signals:
    // Another member's drawing was added to the page; fromTeacher: its sender was verified as the
    // lesson's teacher.
    void signal_drawingReceived(int page, const DrawLayer* unit, bool fromTeacher);
    // Drawings left the page (undo, erasure, clearing).
    void signal_drawingsRemoved(int page);
    // The teacher turned the lesson to the page (0-based).
    void signal_turnToPage(int page);
    // The teacher started a countdown of `seconds`, or stopped it.
    void signal_countDown(int seconds);
    void signal_countDownStop();

private:
    // Adds a received drawing to the page and tells the board; false (the unit deleted) for a
    // drawing sent to this member alone that the page holds already.
    bool keepsReceived(const ImMsgInfo& info, int page, DrawLayer* unit);
    // The teacher's order, or a logged refusal.
    bool obeysTeacher(const ImMsgInfo& info, const char* order) const;
    template <typename T> void send(const T& payload, IMMsgType type) const;

    DrawPageStore m_units;
    WbLimits m_limits; // what a received drawing may be, read once from the configuration
    LessonPtr m_lesson;
    QString m_materialId;
    bool m_documentOpen = false;
    int m_pageCount = 0;
};

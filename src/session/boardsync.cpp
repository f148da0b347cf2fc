/*
 * This code keeps the whiteboard's drawings by page and keeps them in step with the other members.
 * A local edit changes the model first and is then sent through the shared message layer under the
 * own uid. A received message arrives as a signal of that layer, is checked for its page and,
 * where it is an order, for its sender, and then changes the model or is passed on as a signal.
 * Pages are zero-based in the model, while several messages count them from 1, so the conversions
 * at the border matter. A lesson must be set before anything can be sent.
 */
#include "session/boardsync.h"

#include "biz/im/imtext.h"
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "session/lessoncontext.h"

#include <QtDebug>
#include <climits>

namespace {
WbStroke strokeMessage(const DrawCurveUnit& stroke, int page)
{
    WbStroke message;
    message.pageIndex = page;
    message.penWidth = stroke.penWidth();
    message.color = stroke.color();
    message.points = stroke.points();
    return message;
}

WbText textMessage(const TextUnit& unit, int page)
{
    WbText text;
    text.pageIndex = page;
    text.color = unit.color();
    text.rect = unit.rect();
    text.fontName = unit.fontFamily();
    text.fontSize = unit.fontSize();
    text.text = unit.text();
    return text;
}
} // namespace

BoardSync::BoardSync(QObject* parent)
    : QObject(parent)
    , m_limits(WbLimits::fromConfig())
{
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    connect(layer, &SendAndReceiveMsg::signal_receiveDrawMsg, this, &BoardSync::slot_receiveDrawMsg);
    connect(layer, &SendAndReceiveMsg::signal_receiveWBTextMsg, this, &BoardSync::slot_receiveWBTextMsg);
    connect(
        layer, &SendAndReceiveMsg::signal_receiveTurnToPageMsg, this, &BoardSync::slot_receiveTurnToPageMsg);
    connect(layer, &SendAndReceiveMsg::signal_receiveErasureMsg, this, &BoardSync::slot_receiveErasureMsg);
    connect(layer, &SendAndReceiveMsg::signal_receiveUnDrawMsg, this, &BoardSync::slot_receiveUnDrawMsg);
    connect(
        layer, &SendAndReceiveMsg::signal_receiveCountDownMsg, this, &BoardSync::slot_receiveCountDownMsg);
    connect(layer, &SendAndReceiveMsg::signal_receiveCountDownStopMsg, this,
        &BoardSync::slot_receiveCountDownStopMsg);
}

BoardSync::~BoardSync()
{
    m_units.clear();
}

void BoardSync::setLesson(LessonPtr lesson)
{
    m_lesson = std::move(lesson);
}

// Without a lesson the uid is empty, which the sending methods take as nobody being signed in.
QString BoardSync::localUid() const
{
    return m_lesson ? m_lesson->ownUid() : QString();
}

QString BoardSync::classId() const
{
    return m_lesson ? m_lesson->classId() : QString();
}

void BoardSync::setDocument(bool open, int pageCount)
{
    m_documentOpen = open;
    m_pageCount = pageCount;
}

// Takes a number counted from 1, so callers holding an index add one first. With a document of 5
// pages open, 5 passes and 6 does not; without a document there is no upper bound, but 0 and
// negative numbers still fail.
bool BoardSync::acceptsPageNumber(int pageNumber) const
{
    if (pageNumber < 1)
        return false;
    return !m_documentOpen || pageNumber <= m_pageCount;
}

bool BoardSync::isFromTeacher(const ImMsgInfo& info) const
{
    // Only a sender a transport verified counts; the uid written in a message proves nothing.
    return info.isVerified() && m_lesson != nullptr && m_lesson->isTeacher(info.uid);
}

// The gate for the orders that act on the whole lesson: page turn, countdown and countdown stop. A
// refusal is logged under the given order name, and the caller then just returns.
bool BoardSync::obeysTeacher(const ImMsgInfo& info, const char* order) const
{
    if (isFromTeacher(info))
        return true;
    qWarning().noquote() << QStringLiteral("%1 not from the lesson's teacher, ignored. sender:%2 (%3)")
                                .arg(QLatin1String(order), ImText::cut(info.uid),
                                    MemberOrderCheck::verificationText(info));
    return false;
}

// --- the model -------------------------------------------------------------------------------

void BoardSync::addDrawUnit(int page, DrawLayer* unit)
{
    m_units.add(page, unit);
}

void BoardSync::clearPage(int page)
{
    m_units.clearPage(page);
    // Sent after the model has changed, so a listener that reads the page finds what is left.
    emit signal_drawingsRemoved(page);
}

void BoardSync::removeUserUnits(const QString& uid, int page)
{
    m_units.removeUserUnits(uid, page);
    emit signal_drawingsRemoved(page);
}

void BoardSync::clear()
{
    m_units.clear();
}

bool BoardSync::removeDrawUnit(bool own, int page, const QString& senderUid)
{
    // An empty page ends here without a signal, as nothing on it can change.
    if (m_units.unitCount(page) == 0) {
        qInfo("nothing to undo");
        return false;
    }
    // An own undo needs only the local uid. A remote one passes the sender's uid as well and
    // counts as done when at least one unit went.
    const bool removed
        = own ? m_units.undoOwn(page, localUid()) : m_units.undoRemote(page, localUid(), senderUid) > 0;
    emit signal_drawingsRemoved(page);
    return removed;
}

// --- local edits -----------------------------------------------------------------------------

template <typename T> void BoardSync::send(const T& payload, IMMsgType type) const
{
    // The one place that puts the sender on messages to the whole lesson; with no uid the message
    // is dropped and logged.
    const QString sender = localUid();
    if (sender.isEmpty()) {
        qCritical().noquote() << QStringLiteral("no signed-in member, whiteboard message %1 not sent")
                                     .arg(static_cast<int>(type));
        return;
    }
    Singleton<SendAndReceiveMsg>::instance()->sendMsg(payload, type, sender);
}

// Takes over the stroke: an invalid one is deleted here, so the caller must not use the pointer
// afterwards.
void BoardSync::addOwnStroke(int page, DrawCurveUnit* stroke)
{
    if (!stroke)
        return;
    if (!stroke->isValid()) {
        delete stroke;
        return;
    }
    m_units.add(page, stroke);
    // Reads the stroke after the model has taken it, so add() must leave the unit alive.
    sendStroke(*stroke, page, kStrokeChunkPoints);
}

void BoardSync::addOwnText(int page, TextUnit* text)
{
    if (!text)
        return;
    if (text->text().size() > m_limits.maxTextChars) {
        // Cut here, so the own board shows what the others keep (they drop a longer text box).
        int keep = m_limits.maxTextChars;
        // A cut between the two halves of a surrogate pair would leave a broken character. With a
        // limit of 10 and a high surrogate at index 9, only 9 characters are kept. The limit must
        // be at least 1 for this index to exist.
        if (text->text().at(keep - 1).isHighSurrogate())
            --keep;
        qWarning().noquote()
            << QStringLiteral("text box of %1 characters cut to %2").arg(text->text().size()).arg(keep);
        text->setText(text->text().left(keep));
    }
    // Added and sent after the cut, so the model and the message hold the same text.
    m_units.add(page, text);
    send(WbMessageCodec::textMessage(textMessage(*text, page), classId()), IMMsgType::WBText);
}

bool BoardSync::undoOwn(int page)
{
    // The others hear of an undo only when something was removed here; otherwise they would be
    // asked to take back a drawing for a press that did nothing.
    if (!removeDrawUnit(true, page))
        return false;
    UnDrawData data;
    data.classid = classId();
    data.page = WbMessageCodec::undoPageText(page);
    send(data, IMMsgType::WBUnDraw);
    return true;
}

void BoardSync::sendErasure(int page)
{
    ErasureData data;
    data.classid = classId();
    data.mtlid = m_materialId;
    // The message counts pages from 1: index 0 goes out as 1, and slot_receiveErasureMsg subtracts
    // it again.
    data.toPage = page + 1;
    send(data, IMMsgType::WBErasure);
}

void BoardSync::sendTurnToPage(int pageNumber)
{
    TurnToPageData data;
    data.classid = classId();
    data.mtlid = m_materialId;
    data.prePage = 0;
    // Already counted from 1, unlike the page of sendErasure, so it is sent unchanged. The
    // receiver turns it into an index.
    data.toPage = pageNumber;
    send(data, IMMsgType::WBPage);
}

void BoardSync::sendCountDown(int seconds)
{
    CountDownData data;
    data.classid = classId();
    data.seconds = seconds;
    send(data, IMMsgType::MsgType_WBCountDown);
}

void BoardSync::sendCountDownStop()
{
    EmptyData data;
    data.classid = classId();
    send(data, IMMsgType::MsgType_WBCountDownStop);
}

void BoardSync::sendStroke(const DrawCurveUnit& stroke, int page, int maxPoints)
{
    // A long stroke goes out as several messages, with maxPoints as the limit for splitting it.
    // Each piece carries the same page, class and material.
    const QVector<DrawUnitData> pieces
        = WbMessageCodec::splitStroke(strokeMessage(stroke, page), classId(), m_materialId, maxPoints);
    for (const DrawUnitData& piece : pieces)
        send(piece, IMMsgType::WBDraw);
}

// Brings a single member up to date with one page. Returns the number of drawings sent, 0 when
// either uid is empty.
int BoardSync::sendPageDrawingsTo(const QString& uid, int page)
{
    const QString sender = localUid();
    if (sender.isEmpty() || uid.isEmpty())
        return 0;
    // Only the own drawings: every member sends its own, under its own name, so each drawing
    // reaches the newcomer once, from its owner.
    SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
    const QString lessonId = classId();
    int sent = 0;
    const QVector<DrawLayer*> units = m_units.units(page);
    for (const DrawLayer* unit : units) {
        if (unit->uid() != sender)
            continue;
        // The units share a base class, so the cast finds the kind of message to build. A unit
        // that is neither stroke nor text is passed over and not counted.
        if (const auto* stroke = dynamic_cast<const DrawCurveUnit*>(unit)) {
            const QVector<DrawUnitData> pieces = WbMessageCodec::splitStroke(
                strokeMessage(*stroke, page), lessonId, m_materialId, kStrokeChunkPoints);
            // Goes to the layer directly because send() has no way to name a receiver.
            for (const DrawUnitData& piece : pieces)
                layer->sendMsg(piece, IMMsgType::WBDraw, sender, uid);
            // Counts drawings, not messages: a stroke split into three pieces adds one.
            ++sent;
        } else if (const auto* text = dynamic_cast<const TextUnit*>(unit)) {
            layer->sendMsg(WbMessageCodec::textMessage(textMessage(*text, page), lessonId), IMMsgType::WBText,
                sender, uid);
            ++sent;
        }
    }
    qInfo().noquote()
        << QStringLiteral("sent the %1 own drawings of page %2 to %3").arg(sent).arg(page + 1).arg(uid);
    return sent;
}

// Takes over the unit in every case. After false the caller must not touch it again, and after
// true it belongs to the model.
bool BoardSync::keepsReceived(const ImMsgInfo& info, int page, DrawLayer* unit)
{
    // The drawings a member sends to this member alone are those of a page it held already: one
    // this board still holds is not added twice.
    if (info.direct && m_units.holdsSame(page, *unit)) {
        qInfo().noquote() << QStringLiteral("a drawing of %1 on page %2 is held already")
                                 .arg(ImText::cut(info.uid))
                                 .arg(page + 1);
        delete unit;
        return false;
    }
    // The limit keeps the messages of other members from growing a page without end.
    if (!m_units.addReceived(page, unit, m_limits.maxDrawingsPerPage))
        return false;
    // The unit is in the model by now, so listeners receive a pointer they do not own. The last
    // argument tells them whether the teacher, as verified, drew it.
    emit signal_drawingReceived(page, unit, isFromTeacher(info));
    return true;
}

// --- received drawings -----------------------------------------------------------------------

DrawCurveUnit* BoardSync::createDrawUnitFromJson(const ImMsgInfo& info, const DrawUnitData& data, int& page)
{
    WbStroke stroke;
    if (!WbMessageCodec::readStroke(data, stroke, m_limits))
        return nullptr;
    if (!acceptsPageNumber(stroke.pageIndex + 1)) {
        qCritical().noquote() << QStringLiteral(
            "receive DrawUnitData for a page the document lacks, page:%1 uid:%2")
                                     .arg(stroke.pageIndex + 1)
                                     .arg(info.uid);
        return nullptr;
    }
    // The author is the uid from the message's info, not one from the drawing data. Undo, erasure
    // and the resending of own drawings all select units by this uid.
    auto* unit = new DrawCurveUnit(stroke.penWidth, stroke.color, info.uid);
    for (const QPoint& point : qAsConst(stroke.points))
        unit->appendRawPoint(point);
    page = stroke.pageIndex;
    return unit;
}

TextUnit* BoardSync::createTextUnitFromJson(const ImMsgInfo& info, const WBTextData& data, int& page)
{
    WbText text;
    if (!WbMessageCodec::readText(data, text, m_limits))
        return nullptr;
    // The message's own number counts from 1, as the check expects; the page handed back is the
    // index that readText filled in.
    if (!acceptsPageNumber(data.page)) {
        qCritical().noquote() << QStringLiteral(
            "receive WBTextData for a page the document lacks, page:%1 uid:%2")
                                     .arg(data.page)
                                     .arg(info.uid);
        return nullptr;
    }
    auto* unit = new TextUnit(text.color, info.uid, text.fontName);
    unit->setFontSize(text.fontSize);
    unit->setRect(text.rect);
    unit->setText(text.text);
    page = text.pageIndex;
    return unit;
}

void BoardSync::slot_receiveDrawMsg(const ImMsgInfo& info, const DrawUnitData& data)
{
    int page = 0;
    DrawCurveUnit* unit = createDrawUnitFromJson(info, data, page);
    // Nothing is freed here: a null unit was never made, and keepsReceived has already taken over
    // a refused one.
    if (!unit || !keepsReceived(info, page, unit))
        return;
    qInfo().noquote()
        << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(data.atPage).arg(info.uid, data.classid);
}

void BoardSync::slot_receiveWBTextMsg(const ImMsgInfo& info, const WBTextData& data)
{
    int page = 0;
    TextUnit* unit = createTextUnitFromJson(info, data, page);
    if (!unit || !keepsReceived(info, page, unit))
        return;
    qInfo().noquote()
        << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(data.page).arg(info.uid, data.classid);
}

void BoardSync::slot_receiveUnDrawMsg(const ImMsgInfo& info, const UnDrawData& data)
{
    qInfo("slot_receiveUnDrawMsg");
    int page = 0;
    if (!WbMessageCodec::readUndoPage(data.page, page)) {
        qWarning().noquote()
            << QStringLiteral("UnDrawData page is not a number, ignored, uid:%1").arg(info.uid);
        return;
    }
    // INT_MAX is tested first because page + 1 would overflow, which is undefined for a signed
    // int. The page is an index here, so -1 becomes 0 and is refused.
    if (page == INT_MAX || !acceptsPageNumber(page + 1)) {
        qWarning().noquote() << QStringLiteral("UnDrawData for a page the document lacks, page:%1").arg(page);
        return;
    }
    // The sender's uid goes along, so the undo is carried out in the sender's name and not in that
    // of the local member.
    removeDrawUnit(false, page, info.uid);
}

void BoardSync::slot_receiveErasureMsg(const ImMsgInfo& info, const ErasureData& data)
{
    // Also makes sure that the index below is not negative: a toPage of 3 gives index 2, and 0
    // never gets that far.
    if (!acceptsPageNumber(data.toPage)) {
        qWarning().noquote()
            << QStringLiteral("ErasureData for a page the document lacks, page:%1").arg(data.toPage);
        return;
    }
    const int page = data.toPage - 1;
    // The erasure of the sender verified as the lesson's teacher clears the page; anyone else's
    // takes only its sender's drawings off.
    if (isFromTeacher(info))
        clearPage(page);
    else
        removeUserUnits(info.uid, page);
    qInfo() << "page:" << data.toPage << "  classId:" << data.classid;
}

// --- the teacher's orders --------------------------------------------------------------------

void BoardSync::slot_receiveTurnToPageMsg(const ImMsgInfo& info, const TurnToPageData& data)
{
    if (!obeysTeacher(info, "page turn"))
        return;
    // The smallest accepted number, 1, becomes index 0 in the signal.
    if (data.toPage < 1) {
        qWarning().noquote() << QStringLiteral("page turn to page %1 ignored").arg(data.toPage);
        return;
    }
    emit signal_turnToPage(data.toPage - 1);
}

void BoardSync::slot_receiveCountDownMsg(const ImMsgInfo& info, const CountDownData& data)
{
    qInfo().noquote() << QStringLiteral("second:%1 classId:%2").arg(data.seconds).arg(data.classid);
    if (!obeysTeacher(info, "countdown"))
        return;
    // A countdown lowers its seconds before it tests for zero, so one started at 0 would report -1
    // on its first tick.
    if (data.seconds <= 0) {
        qWarning().noquote() << QStringLiteral("countdown of %1 seconds ignored").arg(data.seconds);
        return;
    }
    emit signal_countDown(data.seconds);
}

// The message brings no data to check, so the sender alone decides.
void BoardSync::slot_receiveCountDownStopMsg(const ImMsgInfo& info)
{
    qInfo("receive count down stop msg");
    if (!obeysTeacher(info, "countdown stop"))
        return;
    emit signal_countDownStop();
}

/*
 * Handles what the student does on the board: erasing, following the teacher's page, opening the
 * member centre and answering a sent problem report. The constructor makes the hidden report form
 * and reads the self-help pages once into m_selfRescuePages, keyed by page number. When the form
 * signals a sent report, slot_helpdeskSent turns its issue tags into page numbers and joins the
 * texts from that map. The member centre takes two steps: the button only asks for a token, and
 * the page opens later, when the reply to that request succeeds.
 */
#include "widget/student/widgetwhiteboardstudent.h"

#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/webpageopener.h"
#include "biz/whiteboard/drawunit.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "session/lessoncontext.h"
#include "utility/jsonutil.h"
#include "utility/pathutil.h"
#include "utility/userlist.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/student/widgethelpdeskstudent.h"
#include "widget/student/widgethelpremind.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtDebug>
#include <algorithm>

namespace {
const QString kThanks = QStringLiteral("您已成功发送信息，感谢您的反馈!");
// Ends with "token=", so the encoded token must be appended last, with nothing between them.
const QString kMemberCenterPath = QStringLiteral("/Index/forPlatform?windows=2&token=");
// Self-help files are small pages; anything larger is not ours.
constexpr qint64 kMaxSelfRescueBytes = 1024 * 1024;

// Text for log lines: {0, 2} gives "[0, 2]" and an empty list gives "[]".
QString listText(const QVector<int>& values)
{
    QStringList parts;
    for (int value : values)
        parts.append(QString::number(value));
    return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
}
} // namespace

WidgetWhiteBoardStudent::WidgetWhiteBoardStudent(QWidget* parent)
    : WidgetWhiteBoard(parent)
{
    setHelpdeskVisible(true);
    // Made here and not on first use, because setLesson uses the form without a null check.
    m_helpdesk = new WidgetHelpdeskStudent(this);
    m_helpdesk->hide();
    connect(m_helpdesk, &WidgetHelpdeskStudent::signal_sentHelpdeskMsg, this,
        &WidgetWhiteBoardStudent::slot_helpdeskSent);
    // Read once, so a file changed on disk later has no effect until loadSelfRescuePages runs
    // again.
    loadSelfRescuePages();
}

WidgetWhiteBoardStudent::~WidgetWhiteBoardStudent() = default;

void WidgetWhiteBoardStudent::setLesson(const LessonPtr& lesson)
{
    WidgetWhiteBoard::setLesson(lesson);
    m_helpdesk->setLesson(lesson);
}

// --- erase and following the teacher ---------------------------------------------------------

void WidgetWhiteBoardStudent::on_btnErase_clicked()
{
    // The user id and the page together limit the removal: other members' drawings and the
    // student's own on other pages stay. The local board changes first, then the erasure is sent
    // to the others.
    removeUserUnits(localUid(), currentPage());
    update();
    qInfo("clicked erase");
    sendErasureMsg();
}

void WidgetWhiteBoardStudent::showReceivedDrawing(int page, const DrawLayer* unit, bool fromTeacher)
{
    // The page number and the sender decide what happens; the content of the drawing plays no
    // part.
    Q_UNUSED(unit)
    // Only the teacher's drawing, as a transport verified it, takes the page along.
    if (fromTeacher)
        gotoPage(page);
    else
        update();
}

// --- help desk -------------------------------------------------------------------------------

void WidgetWhiteBoardStudent::on_btnHelpdesk_clicked()
{
    qInfo("WidgetWhiteBoardStudent::on_btnHelpdesk_clicked");
    getMemberCenterUrl();
}

void WidgetWhiteBoardStudent::getMemberCenterUrl()
{
    EntityNetworkReplyHolder* reply = Singleton<StudentApis>::instance()->getFastLandToken(this);
    // Kept in a QPointer, which turns null by itself when the holder is deleted.
    m_memberCenterReply = reply;
    // Without a reply there is nothing to connect to; the press ends here and the student can
    // press again.
    if (!reply) {
        qCritical("fast-land token request not made");
        return;
    }
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetWhiteBoardStudent::slot_onSuccess_getMemberCenterUrl);
}

// A token "a&b=c" becomes "a%26b%3Dc", so it stays one query value. Percent-encoding gives plain
// ASCII, so fromLatin1 loses nothing.
QString WidgetWhiteBoardStudent::memberCenterUrl(const QString& token)
{
    // The token is a value of the query: encoded, so that no text of the reply can add to the address.
    return BaseApis::getWebPageUrl(kMemberCenterPath + QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

void WidgetWhiteBoardStudent::slot_onSuccess_getMemberCenterUrl(const QString& response)
{
    HttpEntity<WebUrlEntity> entity;
    // A reply that does not parse leaves the earlier m_fastLandToken as it was and opens no page.
    if (!fromJson(response, entity)) {
        qCritical("fromJson to WebUrlEntity Failed");
        return;
    }
    m_fastLandToken = entity.data.fastland_id;
    // The address carries the token: the page opener sends it only to a configured origin (or over
    // https) and logs the origin alone.
    if (!WebPageOpener::openSignedIn(memberCenterUrl(m_fastLandToken), QStringLiteral("member centre")))
        qWarning("the member centre page did not open");
}

// --- self-help -------------------------------------------------------------------------------

QString WidgetWhiteBoardStudent::readFile(const QString& path)
{
    qInfo().noquote() << QStringLiteral("start read %1 file.").arg(path);
    QFile file(path);
    if (!file.exists()) {
        qCritical().noquote() << QStringLiteral("The file %1 is not exist.").arg(path);
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << QStringLiteral("read %1 file error.").arg(path);
        return QString();
    }
    const qint64 size = file.size();
    // Tested before reading, so an oversized file never gets into memory. Exactly 1048576 bytes
    // still passes.
    if (size > kMaxSelfRescueBytes) {
        qCritical().noquote() << QStringLiteral("%1 is too large (%2 bytes).").arg(path).arg(size);
        return QString();
    }
    const QByteArray bytes = file.read(size);
    // Text mode may turn CRLF into LF, so fewer bytes than the file size are normal and not an
    // error. An empty file counts as a failure too.
    if (bytes.isEmpty() || bytes.size() > size) {
        qCritical("reading occurs error.");
        return QString();
    }
    return QString::fromUtf8(bytes);
}

void WidgetWhiteBoardStudent::loadSelfRescuePages()
{
    m_selfRescuePages.clear();
    // Looks for SelfRescue0.html to SelfRescue2.html. A page that cannot be read gets no entry in
    // the map, and the others still load.
    for (int page = 0; page < SelfRescuePageCount; ++page) {
        const QString path
            = PathUtil::joinPath(PathUtil::getResourcesDir(), QStringLiteral("SelfRescue%1.html").arg(page));
        const QString text = readFile(path);
        if (!text.isEmpty())
            m_selfRescuePages.insert(page, text);
    }
}

// Tags {3, 1, 2} give pages 2, 0 and 0 again; the repeat is dropped and sorting gives {0, 2}. A
// tag outside the switch leaves page at -1 and adds nothing.
QVector<int> WidgetWhiteBoardStudent::selfRescuePagesFor(const QVector<int>& issueTypes)
{
    QVector<int> pages;
    for (int tag : issueTypes) {
        int page = -1;
        switch (tag) {
        case 1: // sound
        case 2: // picture
            page = SelfRescueSoundPicture;
            break;
        case 4: // courseware not visible
            page = SelfRescueCourseware;
            break;
        case 3: // stutter
            page = SelfRescueStutter;
            break;
        default:
            break;
        }
        if (page >= 0 && !pages.contains(page))
            pages.append(page);
    }
    // The help text therefore follows the page order, however the student ordered the issues.
    std::sort(pages.begin(), pages.end());
    return pages;
}

void WidgetWhiteBoardStudent::slot_helpdeskSent(const QVector<int>& issueTypes)
{
    qInfo().noquote() << "issueTypes:" << listText(issueTypes);
    const QVector<int> pages = selfRescuePagesFor(issueTypes);
    if (pages.isEmpty()) {
        promptMessageWidget::showPrompt(kThanks, this, kPromptSeconds, false);
        return;
    }
    qInfo().noquote() << "listTypes:" << listText(pages);
    QString text;
    // value() gives an empty string for a page that was not loaded, so a missing file adds nothing
    // and inserts no entry.
    for (int page : pages)
        text += m_selfRescuePages.value(page);
    // Made at the first report that needs it and reused after that; the board is its parent and
    // deletes it.
    if (!m_helpRemind)
        m_helpRemind = new WidgetHelpRemind(this);
    m_helpRemind->setText(text);
    m_helpRemind->show();
    m_helpRemind->raise();
    qInfo().noquote() << "self rescue Info:" << text;
}

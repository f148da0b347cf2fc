/*
 * Fills one lesson card and turns its two buttons into actions. bindData keeps the lesson together
 * with the view that LessonCardRules decides for it, and the click handlers read both later, so a
 * card has to be bound before its buttons mean anything. Opening a web page takes two steps: the
 * click asks StudentApis for a token, and the slot for the reply reads that token and opens the
 * page. Joining is not done here but signalled, with the lesson as the argument.
 */
#include "widget/student/coursedetailsitem.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/webpageopener.h"
#include "mgr/appcontext.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "session/student/lobbywebpages.h"
#include "ui_coursedetailsitem.h"
#include "utility/jsonutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"

#include <QMessageBox>
#include <QtDebug>

namespace {

QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key), Translatelanguage::ByRole);
}

// A modal box over the card's window with one OK button. It belongs to the window, not the card,
// and does not wait in a nested event loop, so a reload that replaces the card meanwhile cannot pull
// the card from under its own click.
void showBox(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& message)
{
    QMessageBox* box = MessageBox::create(window, icon, title, message, QMessageBox::Ok);
    // Nobody keeps the pointer, so the box has to delete itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

// The fast-login token of a token reply; empty (with the log line) when the reply cannot be read.
QString fastLandToken(const QString& response)
{
    HttpEntity<WebUrlEntity> entity;
    if (!fromJson(response, entity)) {
        qCritical("fromJson to WebUrlEntity Failed");
        return QString();
    }
    return entity.data.fastland_id;
}

} // namespace

CourseDetailsItem::CourseDetailsItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CourseDetailsItem)
{
    // Makes the type known by name, which Qt needs to carry a lesson in a queued signal. Every
    // card repeats the call; registering the same type again changes nothing.
    qRegisterMetaType<BookedCourseDetail>("BookedCourseDetail");
    ui->setupUi(this);
}

CourseDetailsItem::~CourseDetailsItem()
{
    delete ui;
}

void CourseDetailsItem::bindData(const BookedCourseDetail& lesson)
{
    m_lesson = lesson;
    // One reading of the clock serves both the decision and the log line below, so the two cannot
    // disagree.
    const QDateTime now = LessonCardRules::now();
    m_view = LessonCardRules::decide(lesson, now);

    ui->labelClassLevel->setText(lesson.materials.tname);
    ui->labelClassUnit->setText(m_view.unitText);
    ui->labelClassUnit->setToolTip(m_view.unitToolTip);
    ui->labelTeacherName->setText(lesson.teacher.nickname);
    ui->labelClassTime->setText(m_view.timeText);
    // The key wins over the ready text; when both are empty the label keeps what it showed before.
    if (!m_view.platformKey.isEmpty())
        ui->labelPlatform->setText(Translatelanguage::instance()->getText(m_view.platformKey));
    else if (!m_view.platformText.isEmpty())
        ui->labelPlatform->setText(m_view.platformText);

    AppContext* context = Singleton<AppContext>::instance();
    context->setClassType(lesson.class_type);

    ui->pushButtonJoinClass->setVisible(m_view.joinVisible);
    const QDateTime recording = LessonCardRules::recordingTime(LessonCardRules::beginSecs(lesson));
    qDebug() << "record date time: " << recording.toString(QStringLiteral("yy-MM-dd hh:mm:ss"));
    qDebug() << "currentTime date time: " << now.toString(QStringLiteral("yy-MM-dd hh:mm:ss"));
    if (m_view.joinIsRecording)
        ui->pushButtonJoinClass->setText(text("record"));

    switch (m_view.left) {
    case LessonCardRules::LeftButton::Prepare:
        ui->pushButtonBeforeClass->setText(text("prepare"));
        ui->pushButtonBeforeClass->show();
        break;
    case LessonCardRules::LeftButton::Hidden:
        ui->pushButtonBeforeClass->hide();
        break;
    case LessonCardRules::LeftButton::Review:
        ui->pushButtonBeforeClass->setText(text("review"));
        ui->pushButtonBeforeClass->show();
        break;
    }
}

// Takes the reply slot as a member pointer, so the recording page and the lesson page share one
// way of asking. Only success is connected: a failed request opens no page from here.
void CourseDetailsItem::requestToken(void (CourseDetailsItem::*onSuccess)(QString))
{
    EntityNetworkReplyHolder* request = Singleton<StudentApis>::instance()->getFastLandToken(this);
    // Never aborted: each click asks for a token of its own; the handle goes once it has answered.
    request->setAutoDelete(true);
    // With the card as receiver, Qt drops the connection when the card is destroyed, so a late
    // reply cannot reach a card that a reload has replaced.
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this, onSuccess);
}

void CourseDetailsItem::on_pushButtonJoinClass_clicked()
{
    using Outcome = LessonCardRules::JoinOutcome;
    // Judged by the date at the click, not at binding: a card bound at 23:55 and clicked at 00:05
    // is checked against the new day. Whether the button stands for a recording is still taken
    // from the bound view.
    const Outcome outcome
        = LessonCardRules::joinOutcome(m_lesson, m_view.joinIsRecording, LessonCardRules::now().date());
    switch (outcome) {
    case Outcome::NoRecordingBox:
        showBox(window(), QMessageBox::Warning, text("Norvale"), text("norecord"));
        return;
    case Outcome::RecordingPage:
        requestToken(&CourseDetailsItem::slot_onSuccess_getRecordUrl);
        return;
    case Outcome::RecordingOtherPlatformBox:
        showBox(window(), QMessageBox::Warning, text("Norvale"), text("norecord2"));
        return;
    case Outcome::NotTodayBox:
        showBox(window(), QMessageBox::Information, text("Norvale"), text("notToday"));
        return;
    case Outcome::ChangePlatformBox:
        showBox(window(), QMessageBox::Information, text("mirelo"), text("changePlatform"));
        return;
    case Outcome::Join:
        emit signal_clickedJoinClass(m_lesson);
        // Still reads m_lesson after the signal, so a receiver must not delete the card while
        // handling it.
        qDebug() << "on_pushButtonJoinClass_clicked classId:" << m_lesson.id;
        return;
    }
}

void CourseDetailsItem::on_pushButtonBeforeClass_clicked()
{
    requestToken(&CourseDetailsItem::slot_onSuccess_getMemberCenterUrl);
}

void CourseDetailsItem::slot_onSuccess_getMemberCenterUrl(QString response)
{
    const QString token = fastLandToken(response);
    if (token.isEmpty())
        return;
    // A hidden button cannot be clicked, so whatever is not Prepare here is Review.
    const bool prepare = m_view.left == LessonCardRules::LeftButton::Prepare;
    WebPageOpener::openSignedIn(LobbyWebPages::lessonPage(token, prepare, m_lesson.id),
        prepare ? QStringLiteral("prepare") : QStringLiteral("review"));
}

void CourseDetailsItem::slot_onSuccess_getRecordUrl(QString response)
{
    const QString token = fastLandToken(response);
    if (!token.isEmpty())
        WebPageOpener::openSignedIn(
            LobbyWebPages::recording(token, m_lesson.id), QStringLiteral("recording"));
}

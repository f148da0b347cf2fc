/*
 * Collects a problem report from check boxes, a text field and an optional uploaded screenshot,
 * and hands it to the submission object. setLesson fills the member boxes, while the category
 * boxes are built once in the constructor. A screenshot runs from the grab through the upload to
 * the URL label, which submitting reads back. Submitting only starts the delivery: the MQTT result
 * slots finish it, and they act only when the submission accepts the token as its own.
 */
#include "widget/teacher/widgethelpdeskteacher.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "ui_widgethelpdeskteacher.h"
#include "utility/jsonutil.h"
#include "utility/logtext.h"
#include "utility/userlist.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/stylesheetutil.h"
#include "utility/widget/usercheckbox.h"
#include "utility/widget/widgetscreen.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QtDebug>

namespace {
constexpr int kToastSeconds = 2;
const char kSubmitFailure[] = "Information submit failure, please check your network!";
} // namespace

WidgetHelpdeskTeacher::WidgetHelpdeskTeacher(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetHelpdeskTeacher)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    initIssueCategories();
    // These signals come from the shared MQTT client and can concern other messages too, which is
    // why both slots filter by token.
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &WidgetHelpdeskTeacher::slot_sendMsgSuccess);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &WidgetHelpdeskTeacher::slot_sendMsgFailure);
}

WidgetHelpdeskTeacher::~WidgetHelpdeskTeacher()
{
    delete ui;
}

// Boxes are appended in the order of the category list, and on_btnSubmit_clicked relies on that:
// box i stands for category i.
void WidgetHelpdeskTeacher::initIssueCategories()
{
    for (const HelpdeskSubmission::Category& category : HelpdeskSubmission::categories()) {
        auto* box = new QCheckBox(category.name, this);
        m_issueBoxes.append(box);
        ui->layout_issues->addWidget(box);
    }
}

void WidgetHelpdeskTeacher::setLesson(const LessonPtr& lesson)
{
    m_lesson = lesson;
    UserList* users = lesson ? lesson->members() : nullptr;
    // A new member list (the same form after a lesson switch) replaces the boxes of the old one.
    qDeleteAll(m_userBoxes);
    m_userBoxes.clear();
    // Deleting the boxes already took their layout items away; what is left is the stretch added
    // at the end of the previous call. Without this loop the stretches would pile up above the new
    // boxes.
    while (QLayoutItem* rest = ui->layout_users->takeAt(0))
        delete rest;
    // A null lesson, or one without a member list, leaves the form with no user boxes.
    if (!users)
        return;
    for (int i = 0; i < users->getUserCount(); ++i) {
        const UserInfo member = users->getUserInfoByIdx(i);
        auto* box = new UserCheckBox(member.nickname, this);
        box->setUid(member.uid);
        box->setUserType(member.userType);
        ui->layout_users->addWidget(box);
        m_userBoxes.append(box);
    }
    ui->layout_users->addStretch();
}

// Minimises the form before grabbing the screen, then blocks in a local event loop until the
// capture widget reports that it is done. Events are still handled meanwhile.
void WidgetHelpdeskTeacher::on_btnScreenshot_clicked()
{
    showMinimized();
    auto* screen = new WidgetScreen(nullptr);
    screen->setAttribute(Qt::WA_ShowModal, true);
    screen->grabScreen();
    QEventLoop loop;
    // Connected before the loop's quit, so the form is restored and the upload started before exec
    // returns. The capture widget is deleted only after that, outside its own signal.
    connect(screen, &WidgetScreen::signal_quit, this, &WidgetHelpdeskTeacher::slot_finishedScreenshot);
    connect(screen, &WidgetScreen::signal_quit, &loop, &QEventLoop::quit);
    loop.exec();
    delete screen;
}

void WidgetHelpdeskTeacher::slot_finishedScreenshot(QString filePath)
{
    // The window comes back whether or not a picture was taken; an empty path just means there is
    // nothing to upload.
    showNormal();
    if (!filePath.isEmpty())
        upLoadImage(filePath);
}

void WidgetHelpdeskTeacher::upLoadImage(const QString& fileName)
{
    qInfo("upLoadImage fileName:%s", qUtf8Printable(fileName));
    // A new screenshot replaces an upload still under way, so at most one request is tracked. The
    // guarded pointer turns null if the holder has already been destroyed.
    if (m_uploadRequest) {
        m_uploadRequest->abort();
        m_uploadRequest->deleteLater();
    }
    m_uploadRequest = Singleton<StudentApis>::instance()->uploadChatPic(this, fileName);
    connect(m_uploadRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetHelpdeskTeacher::slot_onSuccess_uploadImg);
    connect(m_uploadRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetHelpdeskTeacher::slot_onFailure_uploadImg);
}

void WidgetHelpdeskTeacher::slot_onSuccess_uploadImg(QString response)
{
    qInfo("slot_onSuccess_uploadImg, response:%s", qUtf8Printable(LogText::cut(response)));
    HttpEntity<chatPicUrlInfo> entity;
    fromJson(response, entity);
    // The label is also the storage for the URL: on_btnSubmit_clicked takes the screenshot address
    // from its text.
    ui->labelUrl->setText(entity.data.url);
    StyleSheetUtil().changeStyle(
        ui->labelUrl, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("rgb(0, 0, 0)"));
    m_imageUploaded = true;
    qInfo("slot_onSuccess_uploadImg url:%s", qUtf8Printable(LogText::cut(entity.data.url)));
}

void WidgetHelpdeskTeacher::slot_onFailure_uploadImg(BaseEntity baseEntity)
{
    ui->labelUrl->setText(
        QStringLiteral("upload image error, Please try again![%1]").arg(baseEntity.errorMsg));
    StyleSheetUtil().changeStyle(
        ui->labelUrl, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("rgb(255, 85, 0)"));
    // The label now holds an error text, and this flag keeps that text from being sent as a
    // screenshot address.
    m_imageUploaded = false;
    qInfo("slot_onFailure_uploadImg,  %s", qUtf8Printable(LogText::cut(baseEntity.toString())));
}

void WidgetHelpdeskTeacher::on_btnSubmit_clicked()
{
    qInfo("on_btnSubmit_clicked");
    QVector<int> tags;
    const QVector<HelpdeskSubmission::Category>& categories = HelpdeskSubmission::categories();
    // The index links box and category: with boxes 0 and 2 ticked, tags becomes the tags of
    // categories 0 and 2, in that order.
    for (int i = 0; i < m_issueBoxes.size(); ++i) {
        if (m_issueBoxes.at(i)->checkState() == Qt::Checked) {
            tags.append(categories.at(i).tag);
            qInfo("checked issueTag: %s", qUtf8Printable(m_issueBoxes.at(i)->text()));
        }
    }
    QVector<HelpdeskUser> users;
    for (const UserCheckBox* box : qAsConst(m_userBoxes)) {
        if (box->checkState() == Qt::Checked) {
            users.append(HelpdeskUser {box->uid(), box->userType()});
            qInfo("checked user: %s-%s", qUtf8Printable(box->uid()), qUtf8Printable(box->text()));
        }
    }
    const QString description = ui->textEdit->toPlainText();
    // Both conditions matter. The flag rules out the error text of a failed upload, and the text
    // check covers a form cleared by resetForm, which empties the label but leaves the flag set.
    // Otherwise the report goes without a screenshot.
    const QString screenshot
        = m_imageUploaded && !ui->labelUrl->text().isEmpty() ? ui->labelUrl->text() : QString();
    // The outcome tells only whether the message was taken on for sending; the form closes later,
    // in slot_sendMsgSuccess.
    switch (m_submission.submit(classId(), tags, users, description, screenshot,
        Singleton<GlobalCurrentUser>::instance()->getUserId())) {
    case HelpdeskSubmission::Outcome::NoCategory:
        showToast(QStringLiteral("You have not select issue category!"));
        break;
    case HelpdeskSubmission::Outcome::NoUser:
        showToast(QStringLiteral("You have not select User!"));
        break;
    case HelpdeskSubmission::Outcome::Refused:
        showToast(QString::fromLatin1(kSubmitFailure));
        break;
    case HelpdeskSubmission::Outcome::Pending:
        // The input stays until the delivery result arrives.
        break;
    }
}

void WidgetHelpdeskTeacher::on_btnClose_clicked()
{
    close();
}

void WidgetHelpdeskTeacher::slot_sendMsgSuccess(int token)
{
    // Read before settle so that the log can show the token that was being waited for.
    const int pending = m_submission.pendingToken();
    // False means that the result belongs to some other message, and the form stays as it is.
    if (!m_submission.settle(token))
        return;
    qInfo("submit helpdesk information success! submitToken:%d, token:%d", pending, token);
    // The owner is told first, while the form is still filled in and open.
    emit signal_sentHelpdeskMsg();
    resetForm();
    close();
}

void WidgetHelpdeskTeacher::slot_sendMsgFailure(int token, int errCode, QString errMsg)
{
    const int pending = m_submission.pendingToken();
    if (!m_submission.settle(token))
        return;
    qInfo("submit helpdesk information failure! submitToken:%d, token:%d (%d %s)", pending, token, errCode,
        qUtf8Printable(LogText::cut(errMsg)));
    // Nothing is cleared here, so the teacher can press submit again with the same input.
    showToast(QString::fromLatin1(kSubmitFailure));
}

// Unticks the boxes but keeps them, so the same form can serve another report in this lesson
// without a new setLesson call.
void WidgetHelpdeskTeacher::resetForm()
{
    for (QCheckBox* box : qAsConst(m_issueBoxes))
        box->setChecked(false);
    for (UserCheckBox* box : qAsConst(m_userBoxes))
        box->setChecked(false);
    ui->textEdit->clear();
    ui->labelUrl->clear();
}

void WidgetHelpdeskTeacher::showToast(const QString& text)
{
    promptMessageWidget::showPrompt(text, this, kToastSeconds, false);
}

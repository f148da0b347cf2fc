/*
 * Turns ticked problems and an optional description into a report and follows its delivery.
 * Submitting collects the labels, has HelpdeskReport build the report and hands it to
 * m_submission; the MQTT signals then arrive with a token, and m_submission.settle() decides
 * whether that token belongs to this form. m_sentTags carries the tags from the submit to the
 * success slot, and m_other decides whether the description is used.
 */
#include "widget/student/widgethelpdeskstudent.h"

#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/helpdeskreport.h"
#include "mgr/singleton.h"
#include "ui_widgethelpdeskstudent.h"
#include "utility/logtext.h"
#include "utility/widget/promptmessagewidget.h"

#include <QCheckBox>
#include <QTextEdit>
#include <QtDebug>

namespace {
constexpr int kPromptSeconds = 2;
const QString kNoProblem = QStringLiteral("请选择问题类型!");
const QString kNoDescription = QStringLiteral("请输入问题描述!");
const QString kSendFailed = QStringLiteral("提交失败，请检查网络!");
} // namespace

WidgetHelpdeskStudent::WidgetHelpdeskStudent(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetHelpdeskStudent)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setResizable(false);
    // Hidden to match m_other, which starts false; ticking the last box shows it.
    ui->textEdit->hide();
    for (const QString& label : HelpdeskReport::studentProblemLabels()) {
        auto* box = new QCheckBox(label, this);
        box->setCursor(Qt::PointingHandCursor);
        m_boxes.append(box);
        ui->layout_issues->addWidget(box);
    }
    // Relies on the order of studentProblemLabels(): its last label is the one that opens the
    // description field, so a new label must not be added after it.
    connect(m_boxes.last(), &QCheckBox::stateChanged, this, &WidgetHelpdeskStudent::slot_other_state_changed);
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    // The MQTT object is shared, so these signals can also report messages this form did not send;
    // both slots filter by token.
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &WidgetHelpdeskStudent::slot_sendMsgSuccess);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &WidgetHelpdeskStudent::slot_sendMsgFailure);
}

WidgetHelpdeskStudent::~WidgetHelpdeskStudent()
{
    delete ui;
}

QTextEdit* WidgetHelpdeskStudent::descriptionEdit() const
{
    return ui->textEdit;
}

void WidgetHelpdeskStudent::slot_other_state_changed(int state)
{
    m_other = state != 0;
    ui->textEdit->setVisible(m_other);
}

void WidgetHelpdeskStudent::on_btnSubmit_clicked()
{
    qInfo("on_btnSubmit_clicked");
    QStringList ticked;
    for (const QCheckBox* box : qAsConst(m_boxes)) {
        if (box->isChecked()) {
            ticked.append(box->text());
            qInfo("checked issueTag: %s", qUtf8Printable(box->text()));
        }
    }
    // Checked before the report is built, so that an empty selection gets its own prompt rather
    // than the one about the description.
    if (ticked.isEmpty()) {
        showPrompt(kNoProblem);
        return;
    }
    const QString uid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    HelpdeskTeacherEntiry report;
    // Text typed earlier is left out when the last box is no longer ticked: the field is hidden
    // then, but it keeps its content. A report that cannot be built is answered with the request
    // for a description.
    if (!HelpdeskReport::buildStudentReport(
            classId(), uid, ticked, m_other ? ui->textEdit->toPlainText() : QString(), report)) {
        showPrompt(kNoDescription);
        return;
    }
    // Stored before submit(), since the success slot reads the tags later, when the local report
    // is gone.
    m_sentTags = report.issueTags;
    const HelpdeskSubmission::Outcome outcome = m_submission.submit(
        report.classid, report.issueTags, report.users, report.description, QString(), uid);
    // Only a refusal is reported at once; after other outcomes the form stays as it is until a
    // delivery signal settles the token.
    if (outcome == HelpdeskSubmission::Outcome::Refused)
        showPrompt(kSendFailed);
}

void WidgetHelpdeskStudent::on_btnClose_clicked()
{
    qInfo("on_btnClose_clicked");
    close();
}

void WidgetHelpdeskStudent::slot_sendMsgSuccess(int token)
{
    // Taken before settle() so that the log shows the token that was being waited for.
    const int pending = m_submission.pendingToken();
    if (!m_submission.settle(token))
        return;
    qInfo("submit helpdesk information success! submitToken:%d, token:%d", pending, token);
    // The tags go out before the form is emptied and closed.
    emit signal_sentHelpdeskMsg(m_sentTags);
    resetForm();
    close();
}

void WidgetHelpdeskStudent::slot_sendMsgFailure(int token, int errCode, QString errMsg)
{
    const int pending = m_submission.pendingToken();
    if (!m_submission.settle(token))
        return;
    qInfo("submit helpdesk information failure! submitToken:%d, token:%d (%d %s)", pending, token, errCode,
        qUtf8Printable(LogText::cut(errMsg)));
    showPrompt(kSendFailed);
}

// Unticking the last box also runs slot_other_state_changed(), which resets m_other and hides the
// field; its text has to be cleared separately.
void WidgetHelpdeskStudent::resetForm()
{
    for (QCheckBox* box : qAsConst(m_boxes))
        box->setChecked(false);
    ui->textEdit->clear();
}

void WidgetHelpdeskStudent::showPrompt(const QString& text)
{
    promptMessageWidget::showPrompt(text, this, kPromptSeconds, false);
}

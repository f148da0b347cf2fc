#pragma once

#include "mgr/http/baseentity.h"
#include "session/lessoncontext.h"
#include "session/teacher/helpdesksubmission.h"
#include "utility/widget/basemainwidget.h"

#include <QList>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;
class QCheckBox;
class UserCheckBox;
class UserList;

namespace Ui {
class WidgetHelpdeskTeacher;
}

// The teacher's problem report during a lesson: issue categories, members of the lesson, a free
// text and one optional screenshot. The report goes only to the MQTT server topic; the form waits
// for the delivery result of exactly that message, then tells its owner, clears itself and closes,
// or shows a failure notice and keeps the input. Closing only hides the form.
class WidgetHelpdeskTeacher : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetHelpdeskTeacher(QWidget* parent = nullptr);
    ~WidgetHelpdeskTeacher() override;

    // The lesson the report is about: one box per member, in member order; the boxes of an earlier
    // lesson go.
    void setLesson(const LessonPtr& lesson);

    QString classId() const { return lessonClassId(m_lesson); }
    const QList<QCheckBox*>& issueBoxes() const { return m_issueBoxes; }
    const QList<UserCheckBox*>& userBoxes() const { return m_userBoxes; }
    bool isImageUploaded() const { return m_imageUploaded; }
    int pendingToken() const { return m_submission.pendingToken(); }

signals:
    // The report was delivered.
    void signal_sentHelpdeskMsg();

public slots:
    void on_btnScreenshot_clicked();
    void slot_finishedScreenshot(QString filePath);
    void on_btnSubmit_clicked();
    void on_btnClose_clicked();
    void slot_onSuccess_uploadImg(QString response);
    void slot_onFailure_uploadImg(BaseEntity baseEntity);
    void slot_sendMsgSuccess(int token);
    void slot_sendMsgFailure(int token, int errCode, QString errMsg);

private:
    void initIssueCategories();
    void upLoadImage(const QString& fileName);
    void resetForm();
    void showToast(const QString& text);

    Ui::WidgetHelpdeskTeacher* ui;
    LessonPtr m_lesson;
    QList<QCheckBox*> m_issueBoxes;
    QList<UserCheckBox*> m_userBoxes;
    bool m_imageUploaded = false;
    QPointer<EntityNetworkReplyHolder> m_uploadRequest;
    HelpdeskSubmission m_submission;
};

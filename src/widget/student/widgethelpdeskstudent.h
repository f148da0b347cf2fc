#pragma once

#include "session/lessoncontext.h"
#include "session/teacher/helpdesksubmission.h"
#include "utility/widget/basemainwidget.h"

#include <QList>
#include <QString>
#include <QVector>

class QCheckBox;
class QTextEdit;

namespace Ui {
class WidgetHelpdeskStudent;
}

// The student's problem report during a lesson: eight problems to tick, a description that "其他"
// (other) asks for, and a submit button. The report goes only to the MQTT server topic; the form
// waits for the delivery result of exactly that message, then tells its owner the problem tags,
// empties itself and closes, or says that sending failed and keeps the choices. Closing only hides
// the form.
class WidgetHelpdeskStudent : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetHelpdeskStudent(QWidget* parent = nullptr);
    ~WidgetHelpdeskStudent() override;

    // The lesson the report is about.
    void setLesson(const LessonPtr& lesson) { m_lesson = lesson; }
    QString classId() const { return lessonClassId(m_lesson); }

    const QList<QCheckBox*>& issueBoxes() const { return m_boxes; }
    QTextEdit* descriptionEdit() const;
    int pendingToken() const { return m_submission.pendingToken(); }

signals:
    // A report was delivered; its issue tags.
    void signal_sentHelpdeskMsg(QVector<int> _issueTags);

public slots:
    void on_btnSubmit_clicked();
    void on_btnClose_clicked();
    void slot_other_state_changed(int state);
    void slot_sendMsgSuccess(int token);
    void slot_sendMsgFailure(int token, int errCode, QString errMsg);

private:
    void resetForm();
    void showPrompt(const QString& text);

    Ui::WidgetHelpdeskStudent* ui;
    LessonPtr m_lesson;
    QList<QCheckBox*> m_boxes;
    bool m_other = false;
    QVector<int> m_sentTags;
    HelpdeskSubmission m_submission;
};

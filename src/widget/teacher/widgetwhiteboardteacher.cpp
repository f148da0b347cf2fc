/*
 * Extends the shared whiteboard for the teacher: page turns and erasures change the local board
 * first and are then sent to the lesson. The board counts pages from 0 and the numbers sent count
 * from 1, so each turn converts between them. The help desk form is created with the board,
 * receives the same lesson and reports a sent message through a signal that brings up a prompt.
 */
#include "widget/teacher/widgetwhiteboardteacher.h"

#include "mgr/actionlog.h"
#include "session/lessoncontext.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/windowplacement.h"
#include "widget/teacher/widgethelpdeskteacher.h"

#include <QtDebug>

namespace {
const QString kReportSent = QStringLiteral("You have sent helpdesk message to the backend system!");
} // namespace

WidgetWhiteBoardTeacher::WidgetWhiteBoardTeacher(QWidget* parent)
    : WidgetWhiteBoard(parent)
    , m_helpdesk(new WidgetHelpdeskTeacher(this))
{
    m_helpdesk->hide();
    connect(m_helpdesk, &WidgetHelpdeskTeacher::signal_sentHelpdeskMsg, this,
        &WidgetWhiteBoardTeacher::slot_helpdeskSent);
    setHelpdeskVisible(true);
}

WidgetWhiteBoardTeacher::~WidgetWhiteBoardTeacher() = default;

void WidgetWhiteBoardTeacher::setLesson(const LessonPtr& lesson)
{
    WidgetWhiteBoard::setLesson(lesson);
    m_helpdesk->setLesson(lesson);
}

void WidgetWhiteBoardTeacher::on_btnHelpdesk_clicked()
{
    ActionLog::instance()->ClickInfo(QStringLiteral("click_helpdesk"), QStringLiteral("{}"));
    // A window of its own: it opens in the middle of the classroom, not where the screen begins.
    WindowPlacement::centre(m_helpdesk, window());
    m_helpdesk->show();
    // show() does nothing for a form that is already open, so raise() brings it out from behind
    // other windows.
    m_helpdesk->raise();
}

void WidgetWhiteBoardTeacher::on_btnNextPage_clicked()
{
    // With old at 0 the board goes to index 1 and page number 2 is sent. The log line is written
    // whether or not the board turned.
    const int old = targetPage();
    // Told to the lesson only when the board really turns: not past the last page, not without a
    // document.
    if (gotoPage(old + 1))
        sendTurnToPage(old + 2);
    qInfo().noquote() << QStringLiteral("clicked next page, pageNum:%1").arg(old + 2);
}

void WidgetWhiteBoardTeacher::on_btnPrePage_clicked()
{
    // From index 3 the board goes to index 2, which is page number 3, so old itself is the number
    // to send.
    const int old = targetPage();
    if (gotoPage(old - 1))
        sendTurnToPage(old);
    qInfo().noquote() << QStringLiteral("clicked pre page, pageNum:%1").arg(old);
}

void WidgetWhiteBoardTeacher::on_btnErase_clicked()
{
    clearPage(currentPage());
    update();
    qInfo("clicked erase");
    sendErasureMsg();
}

void WidgetWhiteBoardTeacher::slot_helpdeskSent()
{
    qInfo().noquote() << kReportSent;
    promptMessageWidget::showPrompt(kReportSent, this, kPromptSeconds, false);
}

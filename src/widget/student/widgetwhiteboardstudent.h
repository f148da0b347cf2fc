#pragma once

#include "widget/widgetwhiteboard.h"

#include <QMap>
#include <QPointer>
#include <QVector>

class EntityNetworkReplyHolder;
class WidgetHelpdeskStudent;
class WidgetHelpRemind;

// The student's whiteboard. Erase removes only the student's own drawings of the page (as the
// other members do with the student's erasure); a stroke or text of the teacher takes the board to
// the page the teacher is writing on; the "Help desk" button opens the member centre in the web
// browser through a fresh fast-login token; the board keeps the student's problem report form
// (hidden; no control of the classroom shows it), and a delivered report is answered with the self-help pages
// kept beside the program ("resources/SelfRescue<n>.html").
class WidgetWhiteBoardStudent : public WidgetWhiteBoard
{
public:
    // Pages of the self-help text by problem.
    enum SelfRescuePage
    {
        SelfRescueSoundPicture = 0,
        SelfRescueCourseware = 1,
        SelfRescueStutter = 2,
        SelfRescuePageCount = 3,
    };

    explicit WidgetWhiteBoardStudent(QWidget* parent = nullptr);
    ~WidgetWhiteBoardStudent() override;

    // The base's, then the problem report form learns the lesson.
    void setLesson(const LessonPtr& lesson) override;
    void on_btnErase_clicked() override;
    void on_btnHelpdesk_clicked() override;

    // Asks for a fast-login token; its reply opens the member centre.
    void getMemberCenterUrl();
    void slot_onSuccess_getMemberCenterUrl(const QString& response);
    // A problem report went out with these issue tags: shows the matching self-help pages, or a
    // thank-you note when none matches.
    void slot_helpdeskSent(const QVector<int>& issueTypes);

    // The whole file as UTF-8 text; empty on any failure.
    static QString readFile(const QString& path);
    void loadSelfRescuePages();
    // The self-help pages for the issue tags, without repetition, ascending.
    static QVector<int> selfRescuePagesFor(const QVector<int>& issueTypes);

    const QMap<int, QString>& selfRescuePages() const { return m_selfRescuePages; }
    WidgetHelpRemind* helpRemind() const { return m_helpRemind; }
    // The student's problem report form, made hidden with the board.
    WidgetHelpdeskStudent* helpdesk() const { return m_helpdesk; }
    // The address the help button opens for a token.
    static QString memberCenterUrl(const QString& token);

protected:
    // Shows the page of a received drawing; the teacher's drawings take the board there.
    void showReceivedDrawing(int page, const DrawLayer* unit, bool fromTeacher) override;

private:
    QPointer<EntityNetworkReplyHolder> m_memberCenterReply;
    WidgetHelpdeskStudent* m_helpdesk = nullptr;
    WidgetHelpRemind* m_helpRemind = nullptr;
    QMap<int, QString> m_selfRescuePages;
    QString m_fastLandToken;
};

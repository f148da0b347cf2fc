#pragma once

#include "session/lessoncontext.h"
#include "widget/fullmodel.h"
#include "widget/widgetvideoitems.h"

#include <QPointer>
#include <QString>

namespace Ui {
class FullModelWidget;
}

// The full-video page: the teacher's video fills the page and the last student tile of the member
// list (in a lesson with one student, that student's) sits at its own size in the page's top-right
// corner, one pixel below the top edge, wherever the page is resized.
class FullModelWidget : public FullModel
{
    Q_OBJECT
public:
    explicit FullModelWidget(QWidget* parent = nullptr);
    ~FullModelWidget() override;

    void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) override;
    void CreateVideo(const UserList& users) override;
    // The full-video page keeps no award cards: nothing to refresh.
    void updateMemberTile(const QString& uid) override;

    WidgetVideoItemS* cornerTile() const { return m_cornerTile; }
    QString classId() const { return lessonClassId(m_lesson); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::FullModelWidget* ui;
    QPointer<WidgetVideoItemS> m_cornerTile;
    LessonPtr m_lesson; // the classroom window's, taken when the page is entered
};

#pragma once

#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/messageentity.h"
#include "widget/prizemodel.h"

#include <QPointer>

class WidgetVideoItem;
class WidgetVideoItemT;

namespace Ui {
class PrizemodelwidgetStu;
}

// The student's prize page: the teacher's tile in the top-right corner, one award-layout card per
// student in a row, the prize ground with a turning light, and the awards the lesson's teacher
// hands out (Prize, 405) flown onto the awarded students' cards and kept in the member list, so
// that they are shown again whenever the page is shown.
class PrizemodelwidgetStu : public PrizeModel
{
    Q_OBJECT
public:
    explicit PrizemodelwidgetStu(QWidget* parent = nullptr);
    ~PrizemodelwidgetStu() override;

    void CreateVideo(const UserList& users) override;
    void updateMemberTile(const QString& uid) override;

    WidgetVideoItem* teacherTile() const;

public slots:
    // An award from the lesson's teacher; from anybody else it is logged and dropped.
    void slot_PrizePresentation(const ImMsgInfo& info, const PrizeModelAwardControl& award);

protected:
    QWidget* prizeArea() const override;
    QPoint flightStart(QPoint cardPoint) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addStudentTile(WidgetVideoItem* tile);

    Ui::PrizemodelwidgetStu* ui;
    QPointer<WidgetVideoItem> m_teacherTile;
};

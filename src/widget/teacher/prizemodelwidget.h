#pragma once

#include "mgr/http/networkreplyholder.h"
#include "session/lessoncontext.h"
#include "widget/prizemodel.h"

#include <QPointer>
#include <QStringList>

class ClassWidgetSetting;

class QListWidgetItem;
class StudentInfoWidget;
class SwitchModeCombobox;
class WidgetPlayback;
class WidgetVideoItem;

namespace Ui {
class PrizeModelWidget;
}

// The teacher's prize page: the students' award-layout cards in a row over the prize ground, the
// teacher's own video on the right above the rank list of students, the six award buttons and the
// mode chooser in the bottom bar. The teacher selects students (on their cards or in the list;
// all are selected at first) and presses an award: every selected student whose previous award
// has landed gets the award flown onto the card and recorded in the member list; the award is
// recorded on the operator's server and sent to the lesson (Prize, 405), so that every student's
// page shows it too.
class PrizeModelWidget : public PrizeModel
{
    Q_OBJECT
public:
    explicit PrizeModelWidget(QWidget* parent = nullptr);
    ~PrizeModelWidget() override;

    void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) override;
    void CreateVideo(const UserList& users) override;
    void updateMemberTile(const QString& uid) override;

    // Awards the selected students (award id as decimal text, "1" to "6"): the flights, the member
    // list, the server's record and the Prize message; the students awarded, in card order.
    QStringList giveAward(const QString& awardId);

    QString classId() const { return lessonClassId(m_lesson); }
    // The rank list's row of uid; null when none.
    StudentInfoWidget* rowOf(const QString& uid) const;
    QListWidgetItem* itemOf(const QString& uid) const;
    SwitchModeCombobox* modeChooser() const;
    ClassWidgetSetting* deviceStrip() const { return m_setting; }
    // The playback volume bar that the strip's audio button shows and hides, above the button.
    WidgetPlayback* playbackBar() const { return m_playback; }
    NetWorkReplyHolder* awardRecordReply() const { return m_awardReply; }

public slots:
    void slot_itemClicked(QListWidgetItem* item);
    void slot_setListWidgetState(QString uid, bool selected);
    void slot_replySuccess(QString body);
    void slot_replyFailure(int code);
    void on_pushButton_crown_clicked();
    void on_pushButton_medal_clicked();
    void on_pushButton_car_clicked();
    void on_pushButton_ball_clicked();
    void on_pushButton_flower_clicked();
    void on_pushButton_doll_clicked();
    // The page's tile of uid shows its video again.
    void slot_joinClassModel(QString uid);

protected:
    QWidget* prizeArea() const override;
    QPoint flightStart(QPoint cardPoint) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addStudentTile(WidgetVideoItem* tile);
    void addStudentRow(WidgetVideoItem* tile);
    void setRowSelected(QListWidgetItem* item, bool selected);
    void saveAwardRecord(const QStringList& sids, const QString& awardId);
    void sendAwardMessage(const QStringList& sids, int awardId);
    void togglePlayback();
    void placePlayback();

    Ui::PrizeModelWidget* ui;
    LessonPtr m_lesson; // the classroom window's, taken when the page is entered
    QPointer<NetWorkReplyHolder> m_awardReply;
    ClassWidgetSetting* m_setting = nullptr;
    WidgetPlayback* m_playback = nullptr;
};

#pragma once

#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "widget/basecoursemainwidget.h"

#include <QTimer>

class DownloadClassResourceUtil;
class LoadingWidget;
class QListWidgetItem;
class TeacherLobby;

namespace Ui {
class TeacherCourseMainWidget;
}

// The teacher's lobby: the day's lessons as a list (reloaded every two minutes), the selected
// lesson's details (Beijing and local start, id, platform, material with its cover, the booked
// students as cards), a clock at Beijing time, the teacher's avatar and nickname, and the buttons to
// start the lesson, open the lesson memo and the member centre, and reload the list. What it loads
// and decides is TeacherLobby's; the window builds the rows and cards and forwards the clicks.
class TeacherCourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    // navigator: see BaseCourseMainWidget.
    explicit TeacherCourseMainWidget(WindowNavigator* navigator, QWidget* parent = nullptr);
    ~TeacherCourseMainWidget() override;

    // Enters the lesson through the lobby base, then makes its row the current one (the last row
    // when none has that id).
    void joinClass(const QString& classId) override;

    TeacherLobby* lobby() const { return m_lobby; }
    DownloadClassResourceUtil* materialDownloader() const { return m_downloader; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_on_cover_clicked();
    void on_closePushButton_clicked();
    void slot_goTo_memberCenter();
    void slot_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_pushButtonJoinClass_clicked();
    void on_pushButtonNorvale_clicked();
    void on_pushButtonMin_clicked();
    void on_btnSetting_clicked();
    void on_btnClassDownload_clicked();
    void on_btnClassDownloadAll_clicked();
    void on_pushButtonMemo_clicked();
    void slot_on_stop_download_resource();
    void on_pushButtonHelp_clicked();
    void on_pushButtonMeterial_clicked();
    void numClockTimer();

private:
    void upTeacherClassList(int selectRow);
    // The day's class ids go to the lesson entry, and to the classroom window when there is one.
    void handOverDayClassIds();
    void showClassDetails(const TeacherClassDetailsEntity& details);
    void updateJoinButtonStyle(int status);
    void upStudentListWidget(const TeacherClassDetailsEntity& details);
    void showNoClass();
    void showReloginBox();
    void updateClock();
    void uiInitPotrait();

    Ui::TeacherCourseMainWidget* ui;
    TeacherLobby* m_lobby;
    LoadingWidget* m_loading = nullptr;
    DownloadClassResourceUtil* m_downloader = nullptr;
    QTimer m_clockTimer;
};

#pragma once

#include "biz/httpapi/entity/lobbyentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "widget/basecoursemainwidget.h"

#include <QPointer>
#include <QVector>

namespace Ui {
class CourseMainWidget;
}
class LoadingWidget;
class OneDayClassWidget;
class QAction;
class QGraphicsDropShadowEffect;
class QListWidgetItem;
class QPushButton;
class QTimer;
class StudentLobby;
class StudentMsgWidget;
class TimetableItem;
class WidgetNotice;

// The student's lobby window: avatar and nickname, the banner strip with its dots, the week strip of
// seven day cells (two weeks back to one week ahead) with the booked lessons of each day, and the
// lesson cards of the selected day under a loading overlay. From here the student opens the web
// pages (order a class, customer service, help centre, member centre) and enters a lesson through a
// card's join button; it shows the notice panel and, once after the version check, the notice
// pop-up, and opens the settings dialog. A start for supervision only checks the permission and enters that
// lesson. What is loaded and decided lives in StudentLobby; this window shows it.
class CourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kReloadIntervalMs = 120000;

    // navigator: see BaseCourseMainWidget.
    explicit CourseMainWidget(WindowNavigator* navigator, QWidget* parent = nullptr);
    ~CourseMainWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    StudentLobby* lobby() const { return m_lobby; }
    LoadingWidget* loadingWidget() const { return m_loading; }
    OneDayClassWidget* dayPanel() const;
    TimetableItem* timetableCell(int column) const;
    QTimer* reloadTimer() const { return m_reloadTimer; }
    WidgetNotice* noticePanel() const { return m_noticePanel; }
    // The notice pop-up; null until the version check has first reported no upgrade.
    StudentMsgWidget* noticePopup() const { return m_noticePopup; }

public slots:
    // A booked card's join button passed its checks: enter that lesson.
    void slot_clickedJoinClass(BookedCourseDetail lesson);

protected:
    void initPersonalMenu() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_closePushButton_clicked();
    void on_pushButtonMin_clicked();
    void on_pushButtonNorvale_clicked();
    void on_btnBefore_clicked();
    void on_btnAfter_clicked();
    void on_btnOrder_clicked();
    void on_pushButtonQiYu_clicked();
    void on_pushButtonHelp_clicked();
    void on_btnPersonCenter_clicked();
    void slot_memberCenter_triggered(bool checked);
    void slot_on_banner_clicked();
    void slot_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void timerUpdataClassList();
    void class_widget_closed();
    void slot_supervisionClass();
    void setCurrentBanner();
    void on_btnMsg_clicked();
    void on_btnSetting_clicked();
    // The version check ended without an upgrade: the notice pop-up is made, once.
    void slot_on_no_new_version();
    // The pop-up has a notice: the lobby darkens and shows it.
    void showMessageWidget();

private:
    void uiInitPotrait();
    void initTimeTable();
    void updateTimeTable();
    void selectColumn(int column);
    void showDayLessons();
    void dropDayPanel();
    void showBanners();
    void hideBanners();
    void showBanner(int index);
    void showServerErrorBox();
    void showSupervisionRefusedBox();
    // Places the banner dots and sizes the day cells to the widgets as they are now.
    void upkeepLayout();

    Ui::CourseMainWidget* ui;
    StudentLobby* m_lobby;
    LoadingWidget* m_loading = nullptr;
    QPointer<OneDayClassWidget> m_dayPanel;
    QTimer* m_reloadTimer = nullptr;
    QTimer* m_bannerTimer = nullptr;
    QVector<QPushButton*> m_bannerDots;
    QAction* m_memberCenterAction = nullptr;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    WidgetNotice* m_noticePanel = nullptr;
    StudentMsgWidget* m_noticePopup = nullptr;
    StudentLoginDataEntity m_loginData;
};

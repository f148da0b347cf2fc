/*
 * Shows what StudentLobby has loaded and hands the student's clicks back to it. The lobby object
 * answers through signals, which the constructor connects to the methods that redraw the week
 * strip, the day panel, the banners and the error boxes. Selecting a day runs through the list
 * widget: its change of current item tells the lobby the column, and the lobby's signals bring the
 * lessons. Timers repeat the class list load and turn the banners, and each repaint also brings
 * sizes and positions up to date through upkeepLayout.
 */
#include "widget/student/coursemainwidget.h"

#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/upgrademgr.h"
#include "session/student/bannerrotation.h"
#include "ui_coursemainwidget.h"
#include "utility/download/downloadutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/messagebox.h"
#include "widget/student/coursedetailsitem.h"
#include "widget/student/darkeneffect.h"
#include "widget/student/onedayclasswidget.h"
#include "widget/student/studentlobby.h"
#include "widget/student/studentmsgwidget.h"
#include "widget/student/supervisionclass.h"
#include "widget/student/timetableitem.h"
#include "widget/student/widgetnotice.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QListWidgetItem>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QtDebug>

namespace {

QString uiText(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

// The lobby's title bar; the notice panel hangs below it.
constexpr int kTitleBarHeight = 40;

const QString kDotOn = QStringLiteral(
    "QPushButton{\nborder-image: url(:/image/button/point-on.png);\nborder-radius: 8px;\noutline: none;\n}");
const QString kDotOff = QStringLiteral(
    "QPushButton{\nborder-image: url(:/image/button/point-off.png);\nborder-radius: 8px;\noutline: none;\n}");

const QString kScrollStyle = QStringLiteral(
    "QScrollArea#scrollArea{    border-radius: 0px;}"
    "QScrollBar:vertical{width: 8px; background: transparent; margin: 0px; border: none;}"
    "QScrollBar::handle:vertical{background: rgb(210, 210, 210); border-radius: 4px; min-height: 30px;}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{height: 0px;}"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background: transparent;}");

} // namespace

// The lobby object exists before the body runs, because initTimeTable already asks it for the week
// and today's date.
CourseMainWidget::CourseMainWidget(WindowNavigator* navigator, QWidget* parent)
    : BaseCourseMainWidget(navigator, parent)
    , ui(new Ui::CourseMainWidget)
    , m_lobby(new StudentLobby(this))
{
    ui->setupUi(this);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Window);
    // Without a translucent background the margin around the frameless window, where the shadow
    // falls, would be painted as a solid border.
    setAttribute(Qt::WA_TranslucentBackground);
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setBlurRadius(10);
    m_shadow->setColor(QColor(0, 0, 0, 160));
    m_shadow->setOffset(15, 15);
    // The window now owns the effect and deletes it as soon as another one is set;
    // showMessageWidget depends on this.
    setGraphicsEffect(m_shadow);

    ui->widgetTitleBar->installEventFilter(this);
    // A click on the avatar opens the personal menu (member centre, log-out).
    ui->labelUserHead->installEventFilter(this);

    m_loginData = Singleton<StudentCurrentUser>::instance()->getLoginData();
    ui->labelUserName->setText(m_loginData.nickname);
    initPersonalMenu();
    uiInitPotrait();

    connect(ui->listWidgetTimetable, &QListWidget::currentItemChanged, this,
        &CourseMainWidget::slot_currentItemChanged);
    connect(ui->bannerLabel, &ClickableLabel::clicked, this, &CourseMainWidget::slot_on_banner_clicked);

    m_loading = new LoadingWidget(ui->loadingVBoxLayout, this);
    connect(m_loading, &LoadingWidget::signal_reload, this, &CourseMainWidget::on_pushButtonNorvale_clicked);

    // All of the lobby's signals are connected before the first load further down, so that no
    // answer arrives without a receiver.
    connect(m_lobby, &StudentLobby::signal_loadingState, m_loading, &LoadingWidget::setState);
    connect(m_lobby, &StudentLobby::signal_timetableChanged, this, &CourseMainWidget::updateTimeTable);
    connect(m_lobby, &StudentLobby::signal_selectColumn, this, &CourseMainWidget::selectColumn);
    connect(m_lobby, &StudentLobby::signal_dayLessons, this, &CourseMainWidget::showDayLessons);
    connect(m_lobby, &StudentLobby::signal_dayCleared, this, &CourseMainWidget::dropDayPanel);
    connect(m_lobby, &StudentLobby::signal_serverError, this, &CourseMainWidget::showServerErrorBox);
    connect(m_lobby, &StudentLobby::signal_bannersChanged, this, &CourseMainWidget::showBanners);
    connect(m_lobby, &StudentLobby::signal_bannersHidden, this, &CourseMainWidget::hideBanners);
    connect(m_lobby, &StudentLobby::signal_currentBannerChanged, this, &CourseMainWidget::showBanner);
    connect(m_lobby, &StudentLobby::signal_joinClass, this,
        [this](const QString& classId) { joinClass(classId); });
    connect(m_lobby, &StudentLobby::signal_supervisionRefused, this,
        &CourseMainWidget::showSupervisionRefusedBox);

    initTimeTable();
    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollArea->horizontalScrollBar()->setEnabled(false);
    ui->scrollArea->setStyleSheet(kScrollStyle);

    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setInterval(kReloadIntervalMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &CourseMainWidget::timerUpdataClassList);
    // A start for supervision neither loads the class list here nor starts the reload timer. The
    // check waits 100 ms, so it runs from the event loop after the constructor has returned.
    if (SupervisionClass::getSupervisionClassFlag()) {
        QTimer::singleShot(100, this, &CourseMainWidget::slot_supervisionClass);
    } else {
        m_lobby->loadClassList(true);
        m_reloadTimer->start();
    }

    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_class_widget_closed, this,
        &CourseMainWidget::class_widget_closed);

    UpgradeMgr* upgrade = UpgradeMgr::instance();
    upgrade->setPromptWidget(this);
    // Both signals lead to the same slot, which ignores the second call. They are connected before
    // goCheck, so the result cannot be missed.
    connect(upgrade, &UpgradeMgr::signal_on_no_new_version, this, &CourseMainWidget::slot_on_no_new_version);
    connect(upgrade, &UpgradeMgr::signal_on_no_new_version_for_main, this,
        &CourseMainWidget::slot_on_no_new_version);
    upgrade->goCheck();

    // The strip stays hidden until showBanners has something to put on it.
    ui->bannerLabel->hide();
    m_lobby->loadBanners();

    setMouseTracking(true);
    m_noticePanel = new WidgetNotice(this);
    m_noticePanel->hide();
}

CourseMainWidget::~CourseMainWidget()
{
    // The other objects made here have this window as their QObject ancestor and go with it, while
    // the form object has no parent and has to be deleted by hand.
    delete ui;
}

void CourseMainWidget::initPersonalMenu()
{
    // The base has to run first: it provides the menu and the log-out action that the insertion
    // below relies on.
    BaseCourseMainWidget::initPersonalMenu();
    m_memberCenterAction = new QAction(tr("Member Centre"), this);
    connect(m_memberCenterAction, &QAction::triggered, this, &CourseMainWidget::slot_memberCenter_triggered);
    // insertAction places the new entry directly before the given action, so log-out stays below
    // it.
    m_personalMenu->insertAction(m_logoutAction, m_memberCenterAction);
}

void CourseMainWidget::uiInitPotrait()
{
    const QString avatar = Singleton<StudentCurrentUser>::instance()->getAvatar();
    qInfo("downloadImage avatarUrl:%s", qUtf8Printable(avatar));
    DownloadUtil::downloadImage(
        this, avatar, ui->labelUserHead, QStringLiteral("QLabel#labelUserHead"), false, QString(), QString());
}

// Builds one list item per weekday, each carrying a TimetableItem, starting from the Monday of the
// week on show. Later updates reuse these cells and change only their date and count.
void CourseMainWidget::initTimeTable()
{
    QListWidget* list = ui->listWidgetTimetable;
    // Integer division: a strip 704 pixels wide gives seven cells of 100, and the 4 left over stay
    // unused rather than pushing the last cell out.
    const QSize cell(list->width() / LobbyWeek::kDays, list->height());
    const QDate monday = m_lobby->week().mondayOnShow(m_lobby->today());
    for (int i = 0; i < LobbyWeek::kDays; ++i) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(list);
        auto* widget = new TimetableItem(list);
        list->setItemWidget(item, widget);
        widget->setDate(monday.addDays(i));
        item->setSizeHint(cell);
    }
}

OneDayClassWidget* CourseMainWidget::dayPanel() const
{
    return m_dayPanel;
}

// Gives null for a column outside the strip, since QListWidget::item returns null there, so
// callers have to check the result.
TimetableItem* CourseMainWidget::timetableCell(int column) const
{
    QListWidgetItem* item = ui->listWidgetTimetable->item(column);
    return item ? qobject_cast<TimetableItem*>(ui->listWidgetTimetable->itemWidget(item)) : nullptr;
}

void CourseMainWidget::updateTimeTable()
{
    const LobbyWeek& week = m_lobby->week();
    // Read once for the whole loop, so the cells agree even if midnight passes meanwhile.
    const QDate today = m_lobby->today();
    for (int i = 0; i < LobbyWeek::kDays; ++i) {
        if (TimetableItem* cell = timetableCell(i)) {
            cell->setDate(week.dateOf(today, i));
            cell->setClassNum(week.classCount(i));
        }
    }
}

void CourseMainWidget::selectColumn(int column)
{
    // Reaches the lobby again by way of slot_currentItemChanged. Qt sends that signal only when
    // the current item really changes, so choosing the column that is already current does nothing
    // more.
    ui->listWidgetTimetable->setCurrentRow(column);
}

void CourseMainWidget::slot_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (isClearingList())
        return;
    QListWidget* list = ui->listWidgetTimetable;
    // There is no previous item at the first selection, so null is an ordinary case here.
    if (auto* before = previous ? qobject_cast<TimetableItem*>(list->itemWidget(previous)) : nullptr)
        before->setUnselectedStyle();
    else
        qDebug("previousWidget is NULL");
    auto* selected = current ? qobject_cast<TimetableItem*>(list->itemWidget(current)) : nullptr;
    if (!selected) {
        qDebug("selectWisget is NULL");
        return;
    }
    m_lobby->selectColumn(list->row(current));
    selected->setSelectedStyle();
}

void CourseMainWidget::on_btnBefore_clicked()
{
    m_lobby->showPreviousWeek();
    // Both buttons are refreshed after the step, not just the clicked one: leaving one end of the
    // range makes the opposite direction possible again.
    ui->btnBefore->setEnabled(m_lobby->week().canGoBack());
    ui->btnAfter->setEnabled(m_lobby->week().canGoForward());
}

void CourseMainWidget::on_btnAfter_clicked()
{
    m_lobby->showNextWeek();
    ui->btnBefore->setEnabled(m_lobby->week().canGoBack());
    ui->btnAfter->setEnabled(m_lobby->week().canGoForward());
}

// Removes the cards of the selected day; without a panel it does nothing, so it may be called at
// any time.
void CourseMainWidget::dropDayPanel()
{
    if (!m_dayPanel)
        return;
    if (ui->scrollArea->widget() == m_dayPanel)
        ui->scrollArea->takeWidget();
    m_dayPanel->hide();
    // Deleted later because the call may come while a card inside the panel is still handling a
    // click.
    m_dayPanel->deleteLater();
    // The QPointer would clear itself only at the real deletion, so until then it would still
    // point to the discarded panel.
    m_dayPanel = nullptr;
}

// Builds a new panel for each list of lessons instead of refilling the old one, so cards and their
// connections do not carry over from one day to another.
void CourseMainWidget::showDayLessons()
{
    dropDayPanel();
    m_dayPanel = new OneDayClassWidget(this);
    connect(m_dayPanel, &OneDayClassWidget::signal_clickedJoinClass, this,
        &CourseMainWidget::slot_clickedJoinClass);
    // Filled before setWidget, because a scroll area expects the widget's layout to be in place
    // when it takes it over.
    m_dayPanel->setClassInfo(m_lobby->dayLessons());
    m_dayPanel->setAutoFillBackground(true);
    QPalette palette = m_dayPanel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_dayPanel->setPalette(palette);
    // The scroll area becomes the owner of the panel here; dropDayPanel undoes this with
    // takeWidget.
    ui->scrollArea->setWidget(m_dayPanel);
    ui->scrollArea->setStyleSheet(kScrollStyle);
}

void CourseMainWidget::slot_clickedJoinClass(BookedCourseDetail lesson)
{
    qDebug() << "slot_clickedJoinClass classId:" << lesson.id;
    // Entered on the next pass of the event loop, once the card's click is over: entering may ask the
    // user in a box, and a reload meanwhile replaces the cards.
    const QString classId = lesson.id;
    QTimer::singleShot(0, this, [this, classId] { joinClass(classId); });
}

void CourseMainWidget::showServerErrorBox()
{
    // Not run in a nested event loop: replies and the reload timer go on while the box is up.
    QMessageBox* box = MessageBox::create(
        this, QMessageBox::Critical, uiText("mirelo"), uiText("servererrorrelogin"), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // finished comes however the box is closed, by the button or by Escape, so the lobby always
    // learns that it is gone.
    connect(box, &QMessageBox::finished, m_lobby, &StudentLobby::serverErrorBoxClosed);
    box->show();
}

void CourseMainWidget::showSupervisionRefusedBox()
{
    QMessageBox* box = MessageBox::create(
        this, QMessageBox::Critical, uiText("supervision"), uiText("supervisionrefused"), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Closing this box, in whatever way, also closes the lobby window through
    // closeCourseMainWidget.
    connect(box, &QMessageBox::finished, this, &CourseMainWidget::closeCourseMainWidget);
    box->show();
}

// Rebuilds the dots from scratch for the current set of banners, shows the current picture and
// starts the rotation. It can run repeatedly: old dots are deleted first and the timer is created
// just once.
void CourseMainWidget::showBanners()
{
    qDeleteAll(m_bannerDots);
    m_bannerDots.clear();
    const int n = m_lobby->banners().count();
    ui->bannerLabel->show();
    const int width = ui->bannerLabel->width();
    const int height = ui->bannerLabel->height();
    qInfo() << "buttonSizes: " << BannerRotation::dotsWidth(n);
    qInfo() << "leftMar: " << (width - BannerRotation::dotsWidth(n)) / 2;
    for (int i = 0; i < n; ++i) {
        auto* dot = new QPushButton(ui->bannerLabel);
        // The name is the dot's identity: setCurrentBanner passes it to the lobby to say which
        // banner was clicked.
        dot->setObjectName(BannerRotation::dotName(i));
        dot->setFixedSize(BannerRotation::kDotSize, BannerRotation::kDotSize);
        dot->move(BannerRotation::dotPosition(i, n, width, height));
        dot->setCursor(Qt::ArrowCursor);
        dot->setFocusPolicy(Qt::NoFocus);
        dot->setStyleSheet(i == 0 ? kDotOn : kDotOff);
        dot->setVisible(m_lobby->banners().dotsShown());
        connect(dot, &QPushButton::clicked, this, &CourseMainWidget::setCurrentBanner);
        m_bannerDots.append(dot);
    }
    // Restyles all dots for the banner that is really current; the lit first dot above is just a
    // starting state.
    showBanner(m_lobby->banners().current());
    if (!m_bannerTimer) {
        m_bannerTimer = new QTimer(this);
        connect(m_bannerTimer, &QTimer::timeout, this, &CourseMainWidget::setCurrentBanner);
    }
    // Starting a running timer begins a new full interval, so a fresh set is not turned early.
    m_bannerTimer->start(BannerRotation::kIntervalMs);
}

void CourseMainWidget::hideBanners()
{
    ui->bannerLabel->hide();
}

// The index decides just the lit dot, while the picture comes from the lobby's current banner. The
// lobby therefore has to move its current banner before it signals the index.
void CourseMainWidget::showBanner(int index)
{
    for (int i = 0; i < m_bannerDots.size(); ++i)
        m_bannerDots.at(i)->setStyleSheet(i == index ? kDotOn : kDotOff);
    DownloadUtil::downloadImage(this, m_lobby->banners().currentBanner().src, ui->bannerLabel,
        QStringLiteral("QLabel#bannerLabel"), false, QString(), QString());
}

// Serves both the timer and the dots and tells them apart by the sender's object name. The timer
// has none, so an empty name reaches the lobby for a timed turn, and a dot's name for a click.
void CourseMainWidget::setCurrentBanner()
{
    QObject* from = sender();
    const QString name = from ? from->objectName() : QString();
    if (name.isEmpty() && m_bannerTimer) {
        m_bannerTimer->stop();
        m_bannerTimer->start(BannerRotation::kIntervalMs);
    }
    m_lobby->selectBanner(name);
}

void CourseMainWidget::slot_on_banner_clicked()
{
    m_lobby->openCurrentBannerLink();
}

void CourseMainWidget::on_btnMsg_clicked()
{
    // Places the panel for the present window size before it appears, since the window may have
    // been resized while it was hidden.
    upkeepLayout();
    if (m_noticePanel->isHidden()) {
        m_noticePanel->show();
        // Lifts the panel above the sibling widgets it overlaps.
        m_noticePanel->raise();
        // Notices are requested at each opening, not when the window is built.
        m_noticePanel->loadNotices();
    } else {
        m_noticePanel->hide();
    }
}

void CourseMainWidget::on_btnSetting_clicked()
{
    openSettings();
}

// Only prepares the pop-up; it is shown when it reports through hasMsg that there is something to
// read.
void CourseMainWidget::slot_on_no_new_version()
{
    if (m_noticePopup)
        return;
    m_noticePopup = new StudentMsgWidget(this);
    connect(m_noticePopup, &StudentMsgWidget::hasMsg, this, &CourseMainWidget::showMessageWidget);
}

void CourseMainWidget::showMessageWidget()
{
    // The darkening replaces the drop shadow; the pop-up puts a shadow back when it goes.
    setGraphicsEffect(new DarkenEffect(this));
    // Setting the new effect has just deleted the shadow, so the pointer must not be kept.
    m_shadow = nullptr;
    m_noticePopup->show();
    m_noticePopup->raise();
}

void CourseMainWidget::on_closePushButton_clicked()
{
    onCloseButtonClicked();
}

void CourseMainWidget::on_pushButtonMin_clicked()
{
    showMinimized();
}

void CourseMainWidget::on_pushButtonNorvale_clicked()
{
    m_lobby->loadClassList(true);
}

void CourseMainWidget::timerUpdataClassList()
{
    // Passes false where the reload button and the first load pass true; the choice separates
    // timed loads from those.
    m_lobby->loadClassList(false);
}

void CourseMainWidget::class_widget_closed()
{
    qInfo("class_widget_closed");
    m_lobby->downloadResource();
}

// Takes the token and class id from SupervisionClass, starts the permission check and minimises
// the window; a refusal comes back later through showSupervisionRefusedBox.
void CourseMainWidget::slot_supervisionClass()
{
    m_lobby->checkSupervision(
        SupervisionClass::getSupervisionToken(), SupervisionClass::getSupervisionClassId());
    showMinimized();
}

void CourseMainWidget::on_btnOrder_clicked()
{
    m_lobby->openOrderClass();
}

void CourseMainWidget::on_pushButtonQiYu_clicked()
{
    qInfo("on pushButtonQiYu");
    m_lobby->openCustomerService();
}

void CourseMainWidget::on_pushButtonHelp_clicked()
{
    m_lobby->openHelpCentre();
}

void CourseMainWidget::on_btnPersonCenter_clicked()
{
    getMemberCenterUrl();
}

void CourseMainWidget::slot_memberCenter_triggered(bool /*checked*/)
{
    getMemberCenterUrl();
}

// Returning true ends the event here, so neither the watched widget nor the base class sees it.
// Everything else goes on to the base.
bool CourseMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The title bar does not maximise the window on a double click.
    if (watched == ui->widgetTitleBar && event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (watched == ui->labelUserHead && event->type() == QEvent::MouseButtonRelease && m_personalMenu) {
        // popup wants screen coordinates, hence mapToGlobal; the menu opens at the avatar's left
        // edge, 4 pixels below it.
        m_personalMenu->popup(ui->labelUserHead->mapToGlobal(QPoint(0, ui->labelUserHead->height() + 4)));
        return true;
    }
    return BaseCourseMainWidget::eventFilter(watched, event);
}

int CourseMainWidget::heightForWidth(int width) const
{
    // Keeps the proportion 1024 to 690: a width of 512 gives 345. Multiplying first matters, as
    // 690 / 1024 in integers would be 0.
    return width * 690 / 1024;
}

// The empty body keeps the base class's handler from running for mouse moves, which arrive even
// without a pressed button because tracking is on.
void CourseMainWidget::mouseMoveEvent(QMouseEvent* /*event*/) { }

void CourseMainWidget::paintEvent(QPaintEvent* event)
{
    upkeepLayout();
    BaseCourseMainWidget::paintEvent(event);
}

// Runs on every repaint, so each part is compared first and touched only if it differs. Setting
// geometry unconditionally could cause another repaint and keep the window painting without end.
void CourseMainWidget::upkeepLayout()
{
    if (m_noticePanel) {
        // Under the title bar, down to the window's bottom edge.
        const QRect at(width() - m_noticePanel->width(), kTitleBarHeight, m_noticePanel->width(),
            height() - kTitleBarHeight);
        if (m_noticePanel->geometry() != at)
            m_noticePanel->setGeometry(at);
    }
    const int n = m_bannerDots.size();
    for (int i = 0; i < n; ++i) {
        const QPoint at
            = BannerRotation::dotPosition(i, n, ui->bannerLabel->width(), ui->bannerLabel->height());
        if (m_bannerDots.at(i)->pos() != at)
            m_bannerDots.at(i)->move(at);
    }
    QListWidget* list = ui->listWidgetTimetable;
    const QSize cell(list->width() / LobbyWeek::kDays, list->height());
    for (int i = 0; i < LobbyWeek::kDays; ++i) {
        QListWidgetItem* item = list->item(i);
        // A missing item means the strip is not filled, so there is nothing further to size.
        if (!item)
            return;
        if (item->sizeHint() != cell)
            item->setSizeHint(cell);
    }
}

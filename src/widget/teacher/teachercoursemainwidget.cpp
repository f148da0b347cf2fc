/*
 * Shows the teacher's lobby window and passes its clicks on to TeacherLobby, which holds the
 * lessons and reports back by signals. A changed class list rebuilds the rows; selecting a row
 * asks the lobby for that lesson, and its details then fill the right-hand labels and the student
 * cards. The buttons for joining, downloading and opening pages act on the lobby's current lesson,
 * not on a row of their own. The ids of the day's lessons are handed to the class entry and to an
 * open classroom after each rebuild and each join.
 */
#include "widget/teacher/teachercoursemainwidget.h"

#include "mgr/actionlog.h"
#include "mgr/downloadresourcemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/upgrademgr.h"
#include "session/teacher/teacherlobbyrules.h"
#include "ui_teachercoursemainwidget.h"
#include "utility/download/downloadutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/messagebox.h"
#include "widget/classentrycontroller.h"
#include "widget/downloadclassresourceutil.h"
#include "widget/teacher/classlistitem.h"
#include "widget/teacher/studentsinfoitem.h"
#include "widget/teacher/teacherlobby.h"
#include "widget/widgetclassroom.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSpacerItem>
#include <QtDebug>

namespace {
constexpr int kClockIntervalMs = 1000;
constexpr int kRowHeight = 50;
} // namespace

TeacherCourseMainWidget::TeacherCourseMainWidget(WindowNavigator* navigator, QWidget* parent)
    : BaseCourseMainWidget(navigator, parent)
    , ui(new Ui::TeacherCourseMainWidget)
    , m_lobby(new TeacherLobby(this))
{
    // setupUi also connects slots named after a form object and its signal, such as
    // on_btnSetting_clicked. Renaming the object or the slot breaks that link without a compile
    // error.
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->logoutBtn->hide();
    ui->pushButtonHelp->hide();
    initPersonalMenu();
    // The mouse release on the avatar reaches eventFilter this way.
    ui->labelUserHead->installEventFilter(this);

    connect(ui->teacherClassList, &QListWidget::currentItemChanged, this,
        &TeacherCourseMainWidget::slot_currentItemChanged);
    m_loading = new LoadingWidget(ui->verticalLayoutCourse, this);
    // Reloading from the loading display takes the same path as the refresh button, so both end in
    // the lobby's reloadNow.
    connect(m_loading, &LoadingWidget::signal_reload, this,
        &TeacherCourseMainWidget::on_pushButtonNorvale_clicked);
    m_loading->setStateText(LoadingWidget::StateNoData,
        Translatelanguage::instance()->getText(QStringLiteral("noclass"), Translatelanguage::ByRole));

    ui->btnClassDownloadAll->hide();
    ui->labelDowmLoadState->hide();
    ui->pushButtonMore->hide();
    ui->pushButtonMeterial->hide();
    ui->btnClassDownload->hide();

    // The lobby's signals are connected before loadClassList is called below, so that no state or
    // list it reports is missed. m_loading has to exist by then, being the receiver of the first
    // one.
    connect(m_lobby, &TeacherLobby::signal_loadingState, m_loading, &LoadingWidget::setState);
    connect(m_lobby, &TeacherLobby::signal_noClass, this, &TeacherCourseMainWidget::showNoClass);
    connect(
        m_lobby, &TeacherLobby::signal_classListChanged, this, &TeacherCourseMainWidget::upTeacherClassList);
    // The details are read from the lobby when the signal comes, and the labels and the student
    // cards are filled from the same ones.
    connect(m_lobby, &TeacherLobby::signal_detailsChanged, this, [this] {
        showClassDetails(m_lobby->details());
        upStudentListWidget(m_lobby->details());
    });
    connect(m_lobby, &TeacherLobby::signal_reloginRequired, this, &TeacherCourseMainWidget::showReloginBox);

    uiInitPotrait();
    updateClock();
    // Called before the downloader is made a few lines on, which is one reason why
    // showClassDetails tests m_downloader before using it.
    m_lobby->loadClassList();

    m_downloader = new DownloadClassResourceUtil(this);
    m_downloader->init(ui->btnClassDownload, nullptr, false);

    // Set before the check starts, so that this window is already known should the check have to
    // prompt.
    UpgradeMgr::instance()->setPromptWidget(this);
    UpgradeMgr::instance()->goCheck();

    m_lobby->startReloadTimer();
    m_clockTimer.setInterval(kClockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &TeacherCourseMainWidget::numClockTimer);
    m_clockTimer.start();

    connect(ui->memberCenter, &QPushButton::clicked, this, &TeacherCourseMainWidget::slot_goTo_memberCenter);
    connect(
        ui->pushButtonMore, &QPushButton::clicked, this, &TeacherCourseMainWidget::slot_goTo_memberCenter);
    connect(
        ui->labelClassCover, &ClickableLabel::clicked, this, &TeacherCourseMainWidget::slot_on_cover_clicked);
}

TeacherCourseMainWidget::~TeacherCourseMainWidget()
{
    delete ui;
}

bool TeacherCourseMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The avatar opens the personal menu with the log-out.
    if (watched == ui->labelUserHead && event->type() == QEvent::MouseButtonRelease && m_personalMenu) {
        // The menu opens 4 pixels below the avatar: with a height of 40 its corner is at y 44 of
        // the label, turned into screen coordinates. Returning true ends the handling of the event
        // here.
        m_personalMenu->popup(ui->labelUserHead->mapToGlobal(QPoint(0, ui->labelUserHead->height() + 4)));
        return true;
    }
    return BaseCourseMainWidget::eventFilter(watched, event);
}

void TeacherCourseMainWidget::uiInitPotrait()
{
    const TeacherLoginDataEntity& me = Singleton<TeacherCurrentUser>::instance()->getLoginData();
    qInfo("downloadImage avatarUrl:%s", qUtf8Printable(me.avatar));
    ui->name->setText(me.nickname);
    // Without an address nothing is downloaded and the label keeps the picture it has.
    if (!me.avatar.isEmpty()) {
        DownloadUtil::downloadImage(this, me.avatar, ui->labelUserHead,
            QStringLiteral("QLabel#labelUserHead"), false, QString(), QString());
    }
}

void TeacherCourseMainWidget::updateClock()
{
    const QPair<QString, QString> parts = TeacherLobbyRules::clockParts(QDateTime::currentMSecsSinceEpoch());
    ui->numClockHour->setText(parts.first);
    ui->numClockMinite->setText(parts.second);
}

void TeacherCourseMainWidget::numClockTimer()
{
    updateClock();
}

// Rebuilds all rows from the lobby's lessons instead of updating them. A selectRow of 0 or more is
// made current at the end, which runs slot_currentItemChanged and so asks for that lesson's
// details; a negative one selects nothing here.
void TeacherCourseMainWidget::upTeacherClassList(int selectRow)
{
    clearListWidget(ui->teacherClassList);
    ui->teacherClassList->clear();
    for (const TeacherClassListEntity& lesson : m_lobby->lessons()) {
        // The row widget and its list item are made separately and joined by setItemWidget below;
        // the item decides the height, the widget the content.
        auto* row = new ClassListItem(ui->teacherClassList);
        auto* item = new QListWidgetItem(ui->teacherClassList);
        // As wide as the list; only the height is the row's.
        item->setSizeHint(QSize(1, kRowHeight));
        row->setClassInfo(lesson);
        ui->teacherClassList->setItemWidget(item, row);
    }
    handOverDayClassIds();
    if (selectRow >= 0)
        ui->teacherClassList->setCurrentRow(selectRow);
}

void TeacherCourseMainWidget::slot_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    // Removing rows can move the current item from one to the next. Such changes are not the
    // teacher's choice and must not make the lobby load lessons.
    if (isClearingList())
        return;
    // Either item may be null, for example on the first selection or when the list loses its
    // current row, and an item may have no row widget; all of these give a null row.
    auto* currentRow
        = current ? qobject_cast<ClassListItem*>(ui->teacherClassList->itemWidget(current)) : nullptr;
    auto* previousRow
        = previous ? qobject_cast<ClassListItem*>(ui->teacherClassList->itemWidget(previous)) : nullptr;
    if (currentRow)
        currentRow->setSelected(true);
    if (previousRow)
        previousRow->setSelected(false);
    else
        qInfo("previousWidget is NULL");
    // Tested only after the previous row has lost its mark, so that no row stays highlighted when
    // nothing is selected.
    if (!currentRow) {
        qInfo("selectWisget is NULL");
        return;
    }
    currentRow->setStyleSheet(QStringLiteral("color:rgb(255,255,255);"));
    // Only starts the choice of the lesson; the display changes when the lobby emits
    // signal_detailsChanged.
    m_lobby->selectRow(currentRow->getClassId(), currentRow->getBeginTime());
}

void TeacherCourseMainWidget::showNoClass()
{
    m_loading->setStateText(LoadingWidget::StateNoData,
        Translatelanguage::instance()->getText(QStringLiteral("noclass"), Translatelanguage::ByRole));
    m_loading->setState(LoadingWidget::StateNoData);
}

void TeacherCourseMainWidget::showReloginBox()
{
    // Not run in a nested event loop: replies and the reload timer go on while the box is up.
    Translatelanguage* texts = Translatelanguage::instance();
    QMessageBox* box
        = MessageBox::create(this, QMessageBox::Critical, texts->getText(QStringLiteral("mirelo")),
            texts->getText(QStringLiteral("servererrorrelogin")), QMessageBox::Ok, QMessageBox::Ok);
    // The box is only shown, not waited for, so it has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // finished comes however the box is closed, by its button or by the window, so the lobby
    // always learns that it is gone. The connection is made before the box is shown.
    connect(box, &QMessageBox::finished, m_lobby, &TeacherLobby::reloginBoxClosed);
    box->show();
}

// Puts one lesson's details into labels that are reused from lesson to lesson. The line break
// between the two times depends on exactly three spaces between the brackets: "(A)   (B)" becomes
// two lines, while another spacing would stay on one.
void TeacherCourseMainWidget::showClassDetails(const TeacherClassDetailsEntity& details)
{
    ui->labelClassTime->setText(TeacherLobbyRules::beijingTimeText(details.begin_time));
    ui->labelDate->setText(TeacherLobbyRules::beijingDateText(details.begin_time));
    // Beijing and local time, each on a line of its own: the column is narrower than both on one line.
    ui->labelCST->setText(TeacherLobbyRules::beijingAndLocalText(details.begin_time)
                              .replace(QStringLiteral(")   ("), QStringLiteral(")\n(")));
    ui->classMaterial->setText(details.materials.name);
    ui->classId->setText(details.id);
    const QString platform = TeacherLobbyRules::platformText(details.use_tool);
    if (!platform.isEmpty())
        ui->toolName->setText(platform);
    // The download state is looked up only for lessons that may be started from here, by the same
    // rule as in on_pushButtonJoinClass_clicked.
    if (TeacherLobbyRules::startAllowed(details.use_tool) && m_downloader)
        m_downloader->refreshDownloadStatus(m_lobby->currentClassId(), m_lobby->materialFiles());
    updateJoinButtonStyle(details.status);
    // The cover label still carries the previous lesson's picture, so a lesson without one needs
    // the default set expressly in the other branch.
    if (!details.materials.pic.isEmpty()) {
        DownloadUtil::downloadImage(this, details.materials.pic, ui->labelClassCover,
            QStringLiteral("QLabel"), false, QString(), QString());
    } else {
        ui->labelClassCover->setStyleSheet(
            QStringLiteral("QLabel {                                        border-radius: 8px;             "
                           "border-image: url(:/image/class/courses_cover.png); }"));
    }
}

void TeacherCourseMainWidget::updateJoinButtonStyle(int status)
{
    // Changes only the look. The button can still be pressed, and the click makes its own test of
    // the platform.
    ui->pushButtonJoinClass->setStyleSheet(TeacherLobbyRules::joinButtonStyle(
        TeacherLobbyRules::joinButtonActive(status, m_lobby->platformCode())));
}

void TeacherCourseMainWidget::upStudentListWidget(const TeacherClassDetailsEntity& details)
{
    // takeAt hands over the layout item but deletes neither it nor its widget, so both are deleted
    // here. Deleting a row widget takes its student cards and its inner layout with it.
    while (QLayoutItem* old = ui->studentFormLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const int count = details.students.size();
    QWidget* rowWidget = nullptr;
    QHBoxLayout* rowLayout = nullptr;
    for (int i = 0; i < count; ++i) {
        // Null pointers mean that no row is open. Students go two to a row: with three, index 0
        // opens a row, 1 closes it, 2 opens the next and closes it as the last. Without students
        // no row is made.
        if (!rowWidget) {
            rowWidget = new QWidget(ui->studentsWidget);
            rowLayout = new QHBoxLayout;
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(30);
        }
        auto* card = new StudentsInfoItem(rowWidget);
        card->setStudentInfo(details.students.at(i));
        rowLayout->addWidget(card);
        // An odd index is the second card of its row; the other test closes a row left with a
        // single card. Without it that last row would never be put into the form's layout.
        if (i % 2 == 1 || i == count - 1) {
            // The expanding spacer takes up the spare width, so the cards stay at the left, a
            // single one as well.
            rowLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            rowWidget->setLayout(rowLayout);
            ui->studentFormLayout->addWidget(rowWidget);
            qInfo("upStudentListWidget...i:%d", i);
            // Marks the row as finished, so that the next student opens a new one.
            rowWidget = nullptr;
            rowLayout = nullptr;
        }
    }
}

void TeacherCourseMainWidget::on_pushButtonJoinClass_clicked()
{
    // Only this system's own classroom is entered from here; other platforms do nothing.
    if (!TeacherLobbyRules::startAllowed(m_lobby->platformCode()))
        return;
    // Joins the lobby's current lesson. The day's ids are handed over after this call, so that a
    // classroom present by then gets them too.
    joinClass(m_lobby->currentClassId());
    handOverDayClassIds();
    if (m_downloader)
        m_downloader->start();
}

// Starts the entry through the base class and then moves the list's selection to the joined
// lesson, which need not be the selected one when the call comes from elsewhere.
void TeacherCourseMainWidget::joinClass(const QString& classId)
{
    BaseCourseMainWidget::joinClass(classId);
    QStringList rowIds;
    for (int i = 0; i < ui->teacherClassList->count(); ++i) {
        const auto* row
            = qobject_cast<ClassListItem*>(ui->teacherClassList->itemWidget(ui->teacherClassList->item(i)));
        // A row without a widget adds an empty id instead of being skipped, so that positions in
        // rowIds stay equal to row numbers. If the second row had none and were left out, the
        // third would be found at index 1 and the wrong row selected.
        rowIds.append(row ? row->getClassId() : QString());
    }
    const int row = TeacherLobbyRules::rowForClassId(rowIds, classId);
    // A negative result means that the lesson is not in the list; the selection then stays. If the
    // row is already current, setting it again causes no change signal and no new details.
    if (row >= 0)
        ui->teacherClassList->setCurrentRow(row);
}

void TeacherCourseMainWidget::handOverDayClassIds()
{
    // The class entry gets the ids even when no classroom is open; a room that is already open is
    // given them directly.
    classEntry()->setDayClassIds(m_lobby->dayClassIds());
    if (WidgetClassRoom* room = classRoom())
        room->setClassIdList(m_lobby->dayClassIds());
}

void TeacherCourseMainWidget::on_pushButtonNorvale_clicked()
{
    // Also run by the loading display's reload signal, so it must not rely on the button having
    // been pressed.
    m_lobby->reloadNow();
}

void TeacherCourseMainWidget::on_btnSetting_clicked()
{
    openSettings();
}

void TeacherCourseMainWidget::on_pushButtonMin_clicked()
{
    showMinimized();
}

void TeacherCourseMainWidget::on_closePushButton_clicked()
{
    onCloseButtonClicked();
}

void TeacherCourseMainWidget::slot_goTo_memberCenter()
{
    getMemberCenterUrl();
}

void TeacherCourseMainWidget::slot_on_cover_clicked()
{
    m_lobby->openCourseware();
}

void TeacherCourseMainWidget::on_pushButtonMemo_clicked()
{
    m_lobby->openMemoPage();
}

void TeacherCourseMainWidget::on_pushButtonMeterial_clicked()
{
    m_lobby->openMaterialLink();
}

void TeacherCourseMainWidget::on_pushButtonHelp_clicked()
{
    m_lobby->openHelp();
}

void TeacherCourseMainWidget::on_btnClassDownload_clicked()
{
    qInfo("resourcedownload:on_btnClassDownload_clicked");
    ActionLog::instance()->ClickInfo(QStringLiteral("click_download_class_res"),
        QStringLiteral("{classid:%1}").arg(m_lobby->currentClassId()));
    if (!m_downloader)
        return;
    // One button both starts and stops: a press during a download ends it, and the next press
    // starts it again.
    if (m_downloader->isDownloading())
        slot_on_stop_download_resource();
    else
        m_downloader->start();
}

void TeacherCourseMainWidget::on_btnClassDownloadAll_clicked()
{
    qInfo("resourcedownload:on_btnClassDownloadAll_clicked");
    ActionLog::instance()->ClickInfo(QStringLiteral("click_all_downlaod_res"), QStringLiteral("{}"));
    if (!m_downloader)
        return;
    // Stopping returns before the hint, which is meant only for a start.
    if (m_downloader->isDownloading()) {
        slot_on_stop_download_resource();
        return;
    }
    Translatelanguage* texts = Translatelanguage::instance();
    // Ok is the only button and the answer is not used, so the box informs and does not offer a
    // way to refuse the download.
    MessageBox::ask(this, QMessageBox::Information, texts->getText(QStringLiteral("mirelo")),
        texts->getText(QStringLiteral("downloadallhint")), QMessageBox::Ok);
    m_downloader->start();
    ui->btnClassDownload->setText(QStringLiteral("Download"));
}

void TeacherCourseMainWidget::slot_on_stop_download_resource()
{
    qInfo("slot_on_download_all_percent_clicked");
    // The download is ended at the shared manager and not through m_downloader, so the button's
    // text is put back here by hand.
    DownloadResourceMgr::instance()->abort();
    ui->btnClassDownload->setText(QStringLiteral("Download"));
}

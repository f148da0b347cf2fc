#include "widget/teacher/widgetinteractionteacher.h"

#include "ui_widgetinteractionteacher.h"
#include "widget/widgetwhiteboard.h"

#include <QtDebug>

WidgetInteractionTeacher::WidgetInteractionTeacher(QWidget* parent)
    : WidgetInteraction(parent)
    , ui(new Ui::WidgetInteractionTeacher)
{
    ui->setupUi(this);
    ui->btnSwitch->hide();
    QWidget* page = classPageOf(parent);
    WidgetWhiteBoard* board = boardOf(page);
    if (!board) {
        qWarning("teacher tool strip without a class page and board: its buttons do nothing");
        return;
    }
    connect(ui->btnPen, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnPen_clicked);
    connect(ui->btnText, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnText_clicked);
    connect(ui->btnErase, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnErase_clicked);
    connect(ui->btnUndo, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnUndo_clicked);
    connect(ui->btnColor, SIGNAL(clicked()), page, SLOT(on_btnColor_clicked()));
    if (!page->inherits("TeacherClassWidget"))
        return;
    connect(
        this, SIGNAL(signal_plan_btn_clicked(QPushButton*)), page, SLOT(slot_plan_btn_clicked(QPushButton*)));
    connect(this, SIGNAL(signal_video_btn_clicked(QPushButton*)), page,
        SLOT(slot_video_btn_clicked(QPushButton*)));
    connect(this, SIGNAL(signal_audio_btn_clicked(QPushButton*)), page,
        SLOT(slot_audio_btn_clicked(QPushButton*)));
    connect(this, SIGNAL(signal_desktop_btn_clicked(QPushButton*)), page,
        SLOT(slot_desktop_btn_clicked(QPushButton*)));
    connect(ui->btnSwitch, SIGNAL(clicked()), page, SLOT(on_btnSwitch_clicked()));
}

WidgetInteractionTeacher::~WidgetInteractionTeacher()
{
    delete ui;
}

void WidgetInteractionTeacher::setMessageWarn(bool on)
{
    Q_UNUSED(on) // the teacher strip has no chat button
}

void WidgetInteractionTeacher::enableOnlyTeachingBtn(QPushButton* btn)
{
    for (QPushButton* button : {ui->btnTeachingPlan, ui->btnTeachingVideo, ui->btnTeachingAudio})
        button->setEnabled(button == btn);
}

void WidgetInteractionTeacher::resetTeachingBtns()
{
    for (QPushButton* button : {ui->btnTeachingPlan, ui->btnTeachingVideo, ui->btnTeachingAudio}) {
        button->setEnabled(true);
        button->setChecked(false);
    }
}

void WidgetInteractionTeacher::hideSwitchBtn()
{
    ui->btnSwitch->hide();
}

void WidgetInteractionTeacher::showSwitchBtn()
{
    ui->btnSwitch->show();
}

void WidgetInteractionTeacher::slot_setClickedTextBtn(bool bChecked)
{
    ui->btnText->setChecked(bChecked);
}

void WidgetInteractionTeacher::slot_setClickedPenBtn(bool bChecked)
{
    ui->btnPen->setChecked(bChecked);
}

void WidgetInteractionTeacher::slot_setClickedChatBnt(bool bChecked)
{
    Q_UNUSED(bChecked)
}

void WidgetInteractionTeacher::slot_setEnablePenBtn(bool bEnable)
{
    ui->btnPen->setEnabled(bEnable);
}

void WidgetInteractionTeacher::slot_setEnableTextBtn(bool bEnable)
{
    ui->btnText->setEnabled(bEnable);
}

void WidgetInteractionTeacher::slot_setColorBtnImg(int idx)
{
    const QString style = colorButtonStyle(idx, true);
    if (style.isEmpty()) {
        qWarning("colour index %d out of range, ignored", idx);
        return;
    }
    ui->btnColor->setStyleSheet(style);
}

void WidgetInteractionTeacher::on_btnTeachingPlan_clicked()
{
    emit signal_plan_btn_clicked(ui->btnTeachingPlan);
}

void WidgetInteractionTeacher::on_btnTeachingVideo_clicked()
{
    emit signal_video_btn_clicked(ui->btnTeachingVideo);
}

void WidgetInteractionTeacher::on_btnTeachingAudio_clicked()
{
    emit signal_audio_btn_clicked(ui->btnTeachingAudio);
}

/*
 * Wires the teacher's tool buttons to the whiteboard and the class page found from the parent,
 * once, in the constructor. Pen, text, eraser and undo clicks go straight to board slots, while
 * plan, video and audio clicks pass through this class's own signals so that the page receives the
 * button itself. State comes back the other way: the slots and the enable and reset methods change
 * only the look and availability of buttons. Each time the switch button is shown or hidden, the
 * background is fitted again.
 */
#include "widget/teacher/widgetinteractionteacher.h"

#include "ui_widgetinteractionteacher.h"
#include "widget/widgetwhiteboard.h"

#include <QtDebug>

namespace {
// The strip's background ends with its last shown button, at once.
void fitButtonsWidth(Ui::WidgetInteractionTeacher* ui)
{
    // A layout caches its size hint, so it is invalidated first; the width then counts the buttons
    // visible now, without waiting for the event loop.
    ui->horizontalLayout->invalidate();
    ui->widgetDraw->setFixedWidth(ui->horizontalLayout->sizeHint().width());
}
} // namespace

WidgetInteractionTeacher::WidgetInteractionTeacher(QWidget* parent)
    : WidgetInteraction(parent)
    , ui(new Ui::WidgetInteractionTeacher)
{
    // setupUi also connects the on_btnTeaching..._clicked slots by their names, so no connect for
    // them appears below. Renaming such a slot or its button breaks the link without a compile
    // error.
    ui->setupUi(this);
    ui->btnSwitch->hide();
    // The strip keeps the width of all its buttons and its left edge: the switch button, shown in
    // the lesson's last minutes, appears at the right end and moves no other button under the
    // pointer.
    setFixedWidth(ui->widgetDraw->maximumWidth());
    // Without an alignment the layout would centre a background narrower than the strip, and the
    // buttons would shift at each change of width.
    ui->verticalLayout->setAlignment(ui->widgetDraw, Qt::AlignLeft);
    // Comes after the maximum width was read above, because setFixedWidth overwrites that maximum.
    fitButtonsWidth(ui);
    // Page and board are looked up once, so the board has to exist before the strip is built.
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
    // The page is known here only as a QWidget, so its slots are found by name at run time; a
    // misspelt one gives a Qt warning and no connection.
    connect(ui->btnColor, SIGNAL(clicked()), page, SLOT(slot_toggleColorPallet()));
    // The slots below belong to the teacher's class page. On another page the drawing buttons
    // connected above still work and the rest stays unconnected.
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
    connect(ui->btnSwitch, SIGNAL(clicked()), page, SLOT(slot_switchClass()));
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
    // Undoes enableOnlyTeachingBtn. setChecked does not emit clicked, so clearing the buttons
    // sends no popup signal.
    for (QPushButton* button : {ui->btnTeachingPlan, ui->btnTeachingVideo, ui->btnTeachingAudio}) {
        button->setEnabled(true);
        button->setChecked(false);
    }
}

void WidgetInteractionTeacher::hideSwitchBtn()
{
    ui->btnSwitch->hide();
    fitButtonsWidth(ui);
}

void WidgetInteractionTeacher::showSwitchBtn()
{
    ui->btnSwitch->show();
    fitButtonsWidth(ui);
}

void WidgetInteractionTeacher::slot_setClickedTextBtn(bool bChecked)
{
    // Mirrors the tool state without emitting clicked, so the change does not return to the board
    // as a new click.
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
    // An empty style marks an index without a colour; the button keeps the style it had.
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

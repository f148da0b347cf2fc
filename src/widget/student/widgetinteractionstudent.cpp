/*
 * Connects a strip of tool buttons to the board and palette of the class page around it. Clicks go
 * straight from the buttons to the board, while the slots here work the other way and bring the
 * buttons' checked, enabled and colour state in line with the page. Slots for controls this strip
 * lacks are empty, because the base class interface covers them.
 */
#include "widget/student/widgetinteractionstudent.h"

#include "ui_widgetinteractionstudent.h"
#include "utility/widget/stylesheetutil.h"
#include "widget/widgetwhiteboard.h"

#include <QtDebug>

WidgetInteractionStudent::WidgetInteractionStudent(QWidget* parent)
    : WidgetInteraction(parent)
    , ui(new Ui::WidgetInteractionStudent)
{
    ui->setupUi(this);
    QWidget* page = classPageOf(parent);
    WidgetWhiteBoard* board = boardOf(page);
    // The form is already set up here, so the slots below still work on its buttons even when
    // nothing is connected.
    if (!board) {
        qWarning("student tool strip without a class page and board: its buttons do nothing");
        return;
    }
    connect(ui->btnPen, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnPen_clicked);
    connect(ui->btnErase, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnErase_clicked);
    connect(ui->btnUndo, &QPushButton::clicked, board, &WidgetWhiteBoard::on_btnUndo_clicked);
    // The page is known only as a QWidget, so the slot is found by name at run time; renaming it
    // would break this without a compile error.
    connect(ui->btnColor, SIGNAL(clicked()), page, SLOT(slot_toggleColorPallet()));
}

WidgetInteractionStudent::~WidgetInteractionStudent()
{
    delete ui;
}

void WidgetInteractionStudent::setMessageWarn(bool on)
{
    Q_UNUSED(on) // the student strip has no chat button
}

void WidgetInteractionStudent::disableAll()
{
    ui->btnPen->setEnabled(false);
    ui->btnErase->setEnabled(false);
    ui->btnColor->setEnabled(false);
}

void WidgetInteractionStudent::slot_setClickedTextBtn(bool bChecked)
{
    Q_UNUSED(bChecked) // no text button
}

void WidgetInteractionStudent::slot_setClickedPenBtn(bool bChecked)
{
    // setChecked() does not emit clicked(), so the board's pen slot is not triggered again from
    // here.
    ui->btnPen->setChecked(bChecked);
}

void WidgetInteractionStudent::slot_setClickedChatBnt(bool bChecked)
{
    Q_UNUSED(bChecked)
}

void WidgetInteractionStudent::slot_setEnablePenBtn(bool bEnable)
{
    ui->btnPen->setEnabled(bEnable);
    // The picture comes from the style sheet, so it is swapped together with the enabled state.
    const QString image = bEnable ? QStringLiteral(":/image/class/icon_pen.png")
                                  : QStringLiteral(":/image/class/icon_pen_disabled.png");
    StyleSheetUtil().changeStyle(ui->btnPen, QStringLiteral("QPushButton"),
        QStringLiteral("border-image: url(%1) 0 0 0 0 repeat;").arg(image));
}

void WidgetInteractionStudent::slot_setEnableTextBtn(bool bEnable)
{
    Q_UNUSED(bEnable)
}

void WidgetInteractionStudent::slot_setColorBtnImg(int idx)
{
    const QString style = colorButtonStyle(idx, false);
    // An empty style marks an index without a colour; the button then keeps the colour it had.
    if (style.isEmpty()) {
        qWarning("colour index %d out of range, ignored", idx);
        return;
    }
    ui->btnColor->setStyleSheet(style);
}

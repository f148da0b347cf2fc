/*
 * Writes the values handed in straight into the card's labels, which also serve as the store that
 * name() and likeNumText() read back. A left release works out the flipped state, applies it
 * through setSelected and then emits signal_isSelect with the stored uid. Listeners therefore run
 * after the card has taken its new look.
 */
#include "widget/modelwidgetvideo.h"

#include "role/buildrole.h"
#include "ui_modelwidgetvideo.h"

#include <QMouseEvent>

namespace {
// The #name selector keeps the rule to that one label. With ("label_likenum", 26, 18, 16,
// "#ffffff") the label gets 26 by 18 px and white 16 px text.
QString labelStyle(const char* name, int width, int height, int fontSize, const char* colour)
{
    return QStringLiteral(
        "QLabel#%1{width:%2px;height:%3px;font-family:MicrosoftSansSerif;font-size:%4px;color:%5;}")
        .arg(QLatin1String(name))
        .arg(width)
        .arg(height)
        .arg(fontSize)
        .arg(QLatin1String(colour));
}
} // namespace

ModelWidgetVideo::ModelWidgetVideo(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ModelWidgetVideo)
{
    ui->setupUi(this);
}

ModelWidgetVideo::~ModelWidgetVideo()
{
    delete ui;
}

void ModelWidgetVideo::addVideoWidget(QWidget* tile)
{
    ui->videoLayout->addWidget(tile);
}

void ModelWidgetVideo::setName(const QString& name)
{
    ui->label_nickname->setText(name);
}

QString ModelWidgetVideo::name() const
{
    return ui->label_nickname->text();
}

void ModelWidgetVideo::setLikeNum(int likeNum)
{
    ui->label_likenum->setText(QStringLiteral("x") + QString::number(likeNum));
}

QString ModelWidgetVideo::likeNumText() const
{
    return ui->label_likenum->text();
}

void ModelWidgetVideo::setSelected(bool selected)
{
    // Returning before m_selected is stored leaves it at its initial true in the student role, so
    // each left click there reports false.
    if (isStudentApp() == 1)
        return;
    m_selected = selected;
    const char* colour = selected ? "#ffffff" : "#666666";
    ui->widget_data->setStyleSheet(selected
            ? QStringLiteral("QWidget#widget_data{background-color:#f06450;}")
            : QStringLiteral("QWidget#widget_data{background-color:#ffffff;}"));
    ui->label_likepicture->setStyleSheet(
        QStringLiteral("QLabel#label_likepicture{width:20px;height:20px;image:url(%1);}")
            .arg(selected ? QStringLiteral(":/image/background/praise_select.png")
                          : QStringLiteral(":/image/background/praise.png")));
    ui->label_nickname->setStyleSheet(labelStyle("label_nickname", 53, 21, 18, colour));
    ui->label_likenum->setStyleSheet(labelStyle("label_likenum", 26, 18, 16, colour));
}

void ModelWidgetVideo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Taken before setSelected runs, because that call may change m_selected or leave it
        // alone.
        const bool next = !m_selected;
        setSelected(next);
        emit signal_isSelect(m_uid, next);
    }
    QWidget::mouseReleaseEvent(event);
}

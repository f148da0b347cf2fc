/*
 * Shows one of three panels (loading, failed, no data) in place of some content, according to a
 * state number. setState picks the panel, then applyVisibility swaps content and overlay. With a
 * layout holding at least two items those are its first two; otherwise the widget shows or hides
 * itself.
 */
#include "utility/widget/loadingwidget.h"

#include "ui_loadingwidget.h"
#include "utility/widget/stylesheetutil.h"

#include <QBoxLayout>
#include <QtDebug>

LoadingWidget::LoadingWidget(QBoxLayout* layout, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::loadingWidget)
    , m_layout(layout)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setColors(QStringLiteral("#646464"), QStringLiteral("rgba(255, 255, 255, 0)"),
        QStringLiteral("rgba(255, 255, 255, 0)"));
    // Appends this widget, so the content must already be in the layout to be item 0 with the
    // overlay as item 1. The first setState comes after this because it reads the layout.
    if (m_layout)
        m_layout->addWidget(this);
    setState(StateContent);
}

LoadingWidget::LoadingWidget(QWidget* parent)
    : LoadingWidget(nullptr, parent)
{
    setWindowModality(Qt::WindowModal);
}

LoadingWidget::~LoadingWidget()
{
    delete ui;
}

void LoadingWidget::setState(int state)
{
    qInfo("loading state:%d", state);
    // An unknown state is stored too: the panels stay as they were, but the content is hidden, as
    // only the two content states show it.
    m_state = state;
    switch (state) {
    case StateLoading:
    case StateFailed:
    case StateNoData:
        ui->widgetLoading->setVisible(state == StateLoading);
        ui->widgetLoadingFailure->setVisible(state == StateFailed);
        ui->widgetNoData->setVisible(state == StateNoData);
        break;
    case StateContent:
    case StateContentLoaded:
        ui->widgetLoading->hide();
        ui->widgetLoadingFailure->hide();
        ui->widgetNoData->hide();
        break;
    default:
        break;
    }
    applyVisibility();
}

void LoadingWidget::applyVisibility()
{
    const bool contentShown = m_state == StateContent || m_state == StateContentLoaded;
    if (m_layout && m_layout->count() > 1) {
        // widget() is null for spacers and nested layouts, which are therefore left alone.
        QWidget* content = m_layout->itemAt(0)->widget();
        QWidget* overlay = m_layout->itemAt(1)->widget();
        if (content)
            content->setVisible(contentShown);
        if (overlay)
            overlay->setVisible(!contentShown);
        return;
    }
    setVisible(!contentShown);
}

int LoadingWidget::getState() const
{
    return m_state;
}

void LoadingWidget::setStateText(int state, const QString& text)
{
    switch (state) {
    case StateLoading:
        ui->labelLoadingNum->setText(text);
        break;
    case StateFailed:
        ui->labelLoadingFailure->setText(text);
        break;
    case StateNoData:
        ui->labelLoadingNoData->setText(text);
        break;
    default:
        break;
    }
}

// Can be called again at any time to recolour; the constructor uses it for the default look.
void LoadingWidget::setColors(
    const QString& textColor, const QString& panelColor, const QString& backdropColor)
{
    StyleSheetUtil util;
    for (QWidget* label : {static_cast<QWidget*>(ui->labelLoadingNum),
             static_cast<QWidget*>(ui->labelLoadingFailure), static_cast<QWidget*>(ui->labelLoadingNoData)})
        util.changeStyle(label, QStringLiteral("QLabel"), QStringLiteral("color"), textColor);
    for (QWidget* panel : {ui->widgetLoading, ui->widgetLoadingFailure, ui->widgetNoData})
        util.changeStyle(
            panel, QStringLiteral("QWidget"), QStringLiteral("background-color:%1").arg(panelColor));
    util.changeStyle(
        ui->widget, QStringLiteral("QWidget"), QStringLiteral("background-color: %1").arg(backdropColor));
}

void LoadingWidget::on_pushButtonReload_clicked()
{
    // The state stays unchanged here; whoever handles the signal has to call setState when loading
    // starts again.
    emit signal_reload();
}

#include "utility/widget/promptmessagewidget.h"

#include "ui_promptmessagewidget.h"
#include "utility/widget/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QTimer>
#include <QtDebug>
#include <algorithm>

namespace {
constexpr qreal kPanelRadius = 8; // the panel's "border-radius" in the form
} // namespace

promptMessageWidget::promptMessageWidget(
    const QString& text, QWidget* parent, int seconds, bool showCountdown)
    : QWidget(parent)
    , ui(new Ui::promptMessageWidget)
    , m_text(text)
    , m_seconds(seconds)
    , m_showCountdown(showCountdown)
{
    ui->setupUi(this);
    // Prompts show texts that come from the network (system messages, restart notices): never markup.
    ui->label->setTextFormat(Qt::PlainText);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    QTimer::singleShot(qMax(0, seconds) * 1000, this, &QWidget::close);

    const QString shown = displayText();
    ui->label->setText(shown);
    const int textWidth = QFontMetrics(ui->label->font()).horizontalAdvance(shown);
    if (textWidth > width())
        resize(textWidth + 20, height());

    if (m_showCountdown) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &promptMessageWidget::slot_countdown);
        timer->start(1000);
    }
    // The parent may take its final size after the prompt opens (a window maximised or placed by
    // the desktop): the prompt keeps to its middle.
    if (parent)
        parent->installEventFilter(this);
}

promptMessageWidget::~promptMessageWidget()
{
    delete ui;
}

void promptMessageWidget::showPrompt(const QString& text, QWidget* parent, int seconds, bool showCountdown)
{
    auto* prompt = new promptMessageWidget(text, parent, seconds, showCountdown);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    if (!parent) {
        // A notice of its own lies over the window the user works in (else the middle of the
        // screen), not where the window manager would put a new window; its window is only its
        // rounded panel.
        WindowPlacement::centre(prompt, QApplication::activeWindow());
        if (prompt->layout())
            prompt->layout()->activate();
        prompt->setMask(WindowPlacement::roundedPanel(prompt->ui->widget->geometry(), kPanelRadius));
    }
    prompt->show();
}

promptMessageWidget* promptMessageWidget::showPromptOver(
    const QString& text, QWidget* parent, const QList<QWidget*>& area, int seconds)
{
    auto* prompt = new promptMessageWidget(text, parent, seconds, false);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    for (QWidget* widget : area) {
        if (!widget || !parent || !parent->isAncestorOf(widget))
            continue;
        prompt->m_area.append(widget);
        widget->installEventFilter(prompt);
    }
    prompt->centreInParent();
    prompt->show();
    return prompt;
}

QRect promptMessageWidget::area() const
{
    const QWidget* parent = parentWidget();
    QRect united;
    for (const QPointer<QWidget>& widget : m_area) {
        if (widget)
            united |= QRect(widget->mapTo(parent, QPoint(0, 0)), widget->size());
    }
    return united.isValid() ? united : parent->rect();
}

QPoint promptMessageWidget::placeOver(const QSize& size, const QRect& area, const QSize& parentSize)
{
    // Centred on the area; kept inside the parent where it fits, else centred on the parent.
    const auto place = [](int areaStart, int areaLength, int length, int parentLength) {
        const int start = areaStart + (areaLength - length) / 2;
        return length <= parentLength ? qBound(0, start, parentLength - length) : (parentLength - length) / 2;
    };
    return QPoint(place(area.x(), area.width(), size.width(), parentSize.width()),
        place(area.y(), area.height(), size.height(), parentSize.height()));
}

QString promptMessageWidget::text() const
{
    return ui->label->text();
}

QString promptMessageWidget::displayText() const
{
    if (!m_showCountdown)
        return m_text;
    return QStringLiteral("%1 (%2)").arg(m_text, QString::number(m_seconds));
}

void promptMessageWidget::slot_countdown()
{
    --m_seconds;
    if (m_showCountdown && m_seconds >= 0)
        ui->label->setText(displayText());
}

void promptMessageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreInParent();
}

bool promptMessageWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool areaMoved = (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && std::any_of(m_area.cbegin(), m_area.cend(),
            [watched](const QPointer<QWidget>& widget) { return widget.data() == watched; });
    if ((watched == parentWidget() && event->type() == QEvent::Resize) || areaMoved)
        centreInParent();
    return QWidget::eventFilter(watched, event);
}

void promptMessageWidget::centreInParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QPoint place = placeOver(size(), area(), parent->size());
    move(place);
    qInfo("<toastMsg> move to (%d, %d)", place.x(), place.y());
}

#include "utility/widget/promptmessagewidget.h"

#include "ui_promptmessagewidget.h"
#include "utility/widget/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QTimer>
#include <QtDebug>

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
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        centreInParent();
    return QWidget::eventFilter(watched, event);
}

void promptMessageWidget::centreInParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int x = (parent->width() - width()) / 2;
    const int y = (parent->height() - height()) / 2;
    move(x, y);
    qInfo("<toastMsg> move to (%d, %d)", x, y);
}

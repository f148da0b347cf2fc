/*
 * Works out the lesson clock's text once a second and fits it to the widget's width. The timer,
 * showEvent and the constructor all go through slot_updateTime, which reads the times from
 * AppContext, has progressText choose the wording and hands the result to showText. A resize only
 * fits the stored text again, without working out the time.
 */
#include "widget/classtimeprogress.h"

#include "mgr/appcontext.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "ui_classtimeprogress.h"
#include "utility/timeutil.h"
#include "utility/translatelanguage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {
constexpr int kTickMs = 1000;
// The clock's text is made smaller down to this size before it is cut with an ellipsis.
constexpr int kSmallestPointSize = 9;

QString twoDigits(qint64 value)
{
    // Pads to two digits but does not cut: 7 gives 07 and 120 stays 120.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString uiText(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}
} // namespace

ClassTimeProgress::ClassTimeProgress(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ClassTimeProgress)
{
    ui->setupUi(this);
    // Kept as the starting point of each fitting, so the text can grow back when the widget gets
    // wider.
    m_font = ui->labelBeforClass->font();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ClassTimeProgress::slot_updateTime);
    m_timer->start(kTickMs);
    // The text is right from the start, not only after the first second.
    slot_updateTime();
}

ClassTimeProgress::~ClassTimeProgress()
{
    m_timer->stop();
    delete ui;
}

void ClassTimeProgress::showEvent(QShowEvent* event)
{
    slot_updateTime();
    QWidget::showEvent(event);
}

QString ClassTimeProgress::text() const
{
    return m_text;
}

QFont ClassTimeProgress::fittingFont(QFont font, const QString& text, int width)
{
    int size = font.pointSize();
    if (size <= 0)
        return font; // a pixel-sized font is left as it is
    // At the smallest size the loop ends even if the text is still too wide; showText then cuts
    // it.
    while (size > kSmallestPointSize && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPointSize(--size);
    return font;
}

void ClassTimeProgress::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showText(m_text);
}

void ClassTimeProgress::showText(const QString& text)
{
    m_text = text;
    QLabel* label = ui->labelBeforClass;
    const int room = width();
    const QFont font = fittingFont(m_font, text, room);
    const QFontMetrics metrics(font);
    const bool cut = metrics.horizontalAdvance(text) > room;
    label->setFont(font);
    label->setText(cut ? metrics.elidedText(text, Qt::ElideRight, room) : text);
    label->setToolTip(cut ? text : QString());
}

QString ClassTimeProgress::progressText(
    qint64 clientSecs, qint64 offsetMs, qint64 beginSecs, qint64 durationSecs, int role)
{
    // Whole seconds, truncated toward zero (-1999 ms is -1 s).
    const qint64 offset = offsetMs / 1000;
    // With clientSecs 1000, offsetMs 2500 and beginSecs 900 the offset is 2 and elapsed is 102,
    // shown as 00, 01 and 42.
    const qint64 elapsed = clientSecs + offset - beginSecs;
    if (elapsed < 0) {
        QString begin;
        if (role == 0)
            begin = TimeUtil::formatTimeUtc8(QStringLiteral("hh:mm:ss"), static_cast<uint>(beginSecs));
        else if (role == 1)
            begin = TimeUtil::formatTime(QStringLiteral("hh:mm:ss"), static_cast<uint>(beginSecs));
        return uiText("classStart").arg(begin);
    }
    // The last second still counts as running, so a lesson of 2700 s is over from 2701. The hours
    // field is fixed and the minutes run past 59: 5400 s shows 90 minutes.
    if (elapsed <= durationSecs)
        return uiText("classTime")
            .arg(QStringLiteral("00"), twoDigits(elapsed / 60), twoDigits(elapsed % 60));
    return uiText("classOver");
}

void ClassTimeProgress::slot_updateTime()
{
    const AppContext* context = Singleton<AppContext>::instance();
    ui->widgetBeforeClass->show();
    showText(progressText(TimeUtil::currentSecs(), context->getTimeOffset(), context->getClassBeginTime(),
        context->getClassDuration(), isStudentApp()));
}

#include "widget/classtimeprogress.h"

#include "mgr/appcontext.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "ui_classtimeprogress.h"
#include "utility/timeutil.h"
#include "utility/translatelanguage.h"

#include <QShowEvent>
#include <QTimer>

namespace {
constexpr int kTickMs = 1000;

QString twoDigits(qint64 value)
{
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
    return ui->labelBeforClass->text();
}

QString ClassTimeProgress::progressText(
    qint64 clientSecs, qint64 offsetMs, qint64 beginSecs, qint64 durationSecs, int role)
{
    // Whole seconds, truncated toward zero (-1999 ms is -1 s).
    const qint64 offset = offsetMs / 1000;
    const qint64 elapsed = clientSecs + offset - beginSecs;
    if (elapsed < 0) {
        QString begin;
        if (role == 0)
            begin = TimeUtil::formatTimeUtc8(QStringLiteral("hh:mm:ss"), static_cast<uint>(beginSecs));
        else if (role == 1)
            begin = TimeUtil::formatTime(QStringLiteral("hh:mm:ss"), static_cast<uint>(beginSecs));
        return uiText("classStart").arg(begin);
    }
    if (elapsed <= durationSecs)
        return uiText("classTime")
            .arg(QStringLiteral("00"), twoDigits(elapsed / 60), twoDigits(elapsed % 60));
    return uiText("classOver");
}

void ClassTimeProgress::slot_updateTime()
{
    const AppContext* context = Singleton<AppContext>::instance();
    ui->widgetBeforeClass->show();
    ui->labelBeforClass->setText(progressText(TimeUtil::currentSecs(), context->getTimeOffset(),
        context->getClassBeginTime(), context->getClassDuration(), isStudentApp()));
}

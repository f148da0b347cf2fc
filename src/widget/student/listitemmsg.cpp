/*
 * Shows one notice as a row with title, local time, first line of text and an unread dot.
 * setNotice keeps the title and line in members because the labels hold just the shortened form,
 * and the event filter shortens them anew from those members when a label is resized.
 */
#include "widget/student/listitemmsg.h"

#include "session/noticetext.h"
#include "ui_listitemmsg.h"
#include "utility/translatelanguage.h"

#include <QDateTime>
#include <QEvent>
#include <QIcon>
#include <QLabel>

ListItemMsg::ListItemMsg(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ListItemMsg)
{
    ui->setupUi(this);
    ui->btnAfter->setIcon(QIcon(QStringLiteral(":/image/main/more.png")));
    ui->btnAfter->setIconSize(QSize(24, 24));
    // Presses go to the row underneath.
    ui->btnAfter->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Long titles and texts end in "…" at the row's edge rather than widening the row.
    for (QLabel* label : {ui->titleLabel, ui->contentLabel}) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        label->installEventFilter(this);
    }
}

ListItemMsg::~ListItemMsg()
{
    delete ui;
}

void ListItemMsg::setNotice(const NoticeEntity& notice)
{
    m_title = notice.title.left(NoticeText::kMaxChars);
    showElided(ui->titleLabel, m_title);
    ui->titleLabel->setToolTip(m_title.left(200));
    bool ok = false;
    qint64 seconds = notice.begin_time.trimmed().toLongLong(&ok);
    // A time that is not a number counts as 0 and shows the start of 1970 UTC in local time.
    if (!ok)
        seconds = 0;
    const QString pattern = Translatelanguage::instance()->getText(QStringLiteral("localetime"));
    ui->timeLabel->setText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime().toString(pattern));
    m_content = NoticeText::firstLine(notice.content);
    showElided(ui->contentLabel, m_content);
    // Any status other than "1", an empty one included, shows the dot.
    ui->label->setVisible(notice.status != QLatin1String("1"));
}

bool ListItemMsg::isUnreadDotShown() const
{
    // Unlike isVisible, isHidden gives the dot's own state even while the row is not on screen.
    return !ui->label->isHidden();
}

QString ListItemMsg::timeText() const
{
    return ui->timeLabel->text();
}

QString ListItemMsg::titleText() const
{
    return m_title;
}

QString ListItemMsg::contentText() const
{
    return m_content;
}

void ListItemMsg::showElided(QLabel* label, const QString& text)
{
    // Applies the style sheet's font first; otherwise the width would be measured with the wrong
    // one.
    label->ensurePolished();
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->contentsRect().width()));
}

bool ListItemMsg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == ui->titleLabel)
            showElided(ui->titleLabel, m_title);
        else if (watched == ui->contentLabel)
            showElided(ui->contentLabel, m_content);
    }
    return QWidget::eventFilter(watched, event);
}

#include "widget/student/listitemmsg.h"

#include "session/noticetext.h"
#include "ui_listitemmsg.h"
#include "utility/translatelanguage.h"

#include <QDateTime>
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
    // Long titles and texts are cut at the row's edge rather than widening the row.
    for (QLabel* label : {ui->titleLabel, ui->contentLabel})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

ListItemMsg::~ListItemMsg()
{
    delete ui;
}

void ListItemMsg::setNotice(const NoticeEntity& notice)
{
    const QString title = notice.title.left(NoticeText::kMaxChars);
    ui->titleLabel->setText(title);
    ui->titleLabel->setToolTip(title.left(200));
    bool ok = false;
    qint64 seconds = notice.begin_time.trimmed().toLongLong(&ok);
    if (!ok)
        seconds = 0;
    const QString pattern = Translatelanguage::instance()->getText(QStringLiteral("localetime"));
    ui->timeLabel->setText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime().toString(pattern));
    ui->contentLabel->setText(NoticeText::firstLine(notice.content));
    ui->label->setVisible(notice.status != QLatin1String("1"));
}

bool ListItemMsg::isUnreadDotShown() const
{
    return !ui->label->isHidden();
}

QString ListItemMsg::timeText() const
{
    return ui->timeLabel->text();
}

QString ListItemMsg::titleText() const
{
    return ui->titleLabel->text();
}

QString ListItemMsg::contentText() const
{
    return ui->contentLabel->text();
}

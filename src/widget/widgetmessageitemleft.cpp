/*
 * Fills a chat row for a received message. bindData branches on the message type first, as that
 * decides how the content is used, and fills name, avatar and time last; a type it does not know
 * ends the call before those are touched. A picture's address is checked before anything is
 * fetched from it.
 */
#include "widget/widgetmessageitemleft.h"

#include "mgr/http/httplogmask.h"
#include "session/chatlines.h"
#include "ui_widgetmessageitemleft.h"
#include "utility/logtext.h"

#include <QPixmap>
#include <QtDebug>

WidgetMessageItemLeft::WidgetMessageItemLeft(QWidget* parent)
    : WidgetMessageItemBase(parent)
    , ui(new Ui::WidgetMessageItemLeft)
{
    ui->setupUi(this);
    ui->labelMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->labelMessage->setWordWrap(true);
    ui->labelName->setWordWrap(false);
}

WidgetMessageItemLeft::~WidgetMessageItemLeft()
{
    delete ui;
}

void WidgetMessageItemLeft::bindData(
    const QString& content, IMMsgType type, const QString& head, const QString& name)
{
    // Stored before the type is checked, so messageType() also reports a type that is then refused
    // below.
    m_type = type;
    if (type == IMMsgType::Text) {
        setTextAndSize(content, ui->labelMessage, this, ui->labelName->height());
    } else if (type == IMMsgType::Picture) {
        // Set before the address is looked at, so both branches below start from a visible
        // picture. The aspect ratio is kept: a square picture comes out as 80 x 80, not 80 x 88.
        ui->labelMessage->setPixmap(
            QPixmap(QStringLiteral(":/image/class/defaultImage.png"))
                .scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        ui->labelMessage->setAlignment(Qt::AlignCenter);
        if (ChatLines::isWebAddress(content)) {
            setImage(content, ui->labelMessage, this);
        } else {
            // Never a local path or another scheme from the network: the default picture stays and
            // the enlarged view has nothing to open.
            qCritical("received chat picture refused, its address is not http(s): %s",
                qUtf8Printable(LogText::cut(HttpLogMask::maskUrl(content))));
            // setImage is not called on this path, so the picture row's measures have to be set
            // here.
            ui->labelMessage->setFixedSize(kThumbnailWidth, kThumbnailHeight);
            setFixedHeight(kPictureRowHeight);
        }
    } else {
        qWarning("bindData:not recognized message type");
        return;
    }
    setName(name, ui->labelName);
    setHead(head, ui->labelHead);
    setTime(ui->labelTime);
}

QString WidgetMessageItemLeft::text() const
{
    return ui->labelMessage->text();
}

QString WidgetMessageItemLeft::name() const
{
    return ui->labelName->text();
}

/*
 * Fills the labels of a chat row and gives the row its height, for text and for pictures. A
 * picture is sized first and loaded in the background, from a local file or by download, and
 * signal_pictureShown tells how that ended. For a download the success slot just notes the file,
 * and the later callback makes it the one that a double click enlarges.
 */
#include "widget/widgetmessageitembase.h"

#include "mgr/http/httplogmask.h"
#include "mgr/http/networkimagereplyholder.h"
#include "utility/download/downloadutil.h"
#include "utility/widget/imageutil.h"
#include "utility/widget/showenlargeimage.h"

#include <QEvent>
#include <QLabel>
#include <QTime>
#include <QtDebug>

WidgetMessageItemBase::WidgetMessageItemBase(QWidget* parent)
    : QWidget(parent)
{
}

WidgetMessageItemBase::~WidgetMessageItemBase() = default;

void WidgetMessageItemBase::setHead(const QString& url, QLabel* label)
{
    // Without an address the label keeps what it shows now.
    if (url.isEmpty() || !label)
        return;
    DownloadUtil::downloadImage(this, url, label, QStringLiteral("QLabel"), false, QString(), QString());
}

void WidgetMessageItemBase::preparePicture(const QString& path, QLabel* label, QWidget* row)
{
    m_pictureLabel = label;
    m_picturePath = path;
    label->installEventFilter(this);
    // Label and row get their fixed sizes before the picture has arrived. The list takes a row's
    // height once, when the row is added, so it must not depend on the loaded picture.
    label->setFixedSize(kThumbnailWidth, kThumbnailHeight);
    row->setFixedHeight(kPictureRowHeight);
}

void WidgetMessageItemBase::setImage(const QString& url, QLabel* label, QWidget* row)
{
    if (url.isEmpty() || !label || !row)
        return;
    preparePicture(url, label, row);
    // Loading can outlast the row, which the list may trim meanwhile; the QPointer turns a late
    // callback into a no-op.
    m_pictureRequest = DownloadUtil::downloadImage(this, url, label, QStringLiteral("QLabel"), true,
        QString(), QString(), [self = QPointer<WidgetMessageItemBase>(this)](bool shown) {
            if (self)
                self->onDownloadedPictureShown(shown);
        });
    // No request came back, so there are no signals to connect.
    if (!m_pictureRequest)
        return;
    connect(m_pictureRequest, &NetworkImageReplyHolder::signal_onStart, this,
        &WidgetMessageItemBase::slot_onStart_getChatPicFilePath);
    connect(m_pictureRequest, &NetworkImageReplyHolder::signal_onFinish, this,
        &WidgetMessageItemBase::slot_onFinish_getChatPicFilePath);
    connect(m_pictureRequest, &NetworkImageReplyHolder::signal_onSuccess, this,
        &WidgetMessageItemBase::slot_onSuccess_getChatPicFilePath);
    connect(m_pictureRequest, &NetworkImageReplyHolder::signal_onFailure, this,
        &WidgetMessageItemBase::slot_onFailure_getChatPicFilePath);
}

void WidgetMessageItemBase::setLocalImage(const QString& path, QLabel* label, QWidget* row)
{
    if (path.isEmpty() || !label || !row)
        return;
    // The path is a local file from the start, so it needs no switch after loading as a downloaded
    // picture does.
    preparePicture(path, label, row);
    // A file that cannot be read leaves the label empty (setBackgroundImageAsync logs it).
    ImageUtil::setBackgroundImageAsync(label, QStringLiteral("QLabel"), path, true,
        [self = QPointer<WidgetMessageItemBase>(this)](bool shown) {
            if (self)
                emit self->signal_pictureShown(shown);
        });
}

void WidgetMessageItemBase::setTextAndSize(const QString& text, QLabel* label, QWidget* row, int nameHeight)
{
    if (!label || !row)
        return;
    // Both limits are read before the minimum is overwritten below; a second call on the same
    // label would start from the width set by the first.
    const int maxWidth = label->maximumWidth();
    const int minWidth = label->minimumWidth();
    // Set before the text, so that markup in a message is shown as typed and not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->ensurePolished(); // the bubble's font comes from its style sheet
    const int width = bubbleWidth(label->fontMetrics().horizontalAdvance(text), minWidth, maxWidth);
    // The minimum must be in place before adjustSize, which then works out the label's height for
    // at least this width.
    label->setMinimumWidth(width);
    label->adjustSize();
    row->setFixedHeight(nameHeight + label->height() + 32);
}

int WidgetMessageItemBase::bubbleWidth(int textWidth, int minWidth, int maxWidth)
{
    // With limits of 40 and 300, a text of 100 px gives 155, one of 10 px gives 20 and is raised
    // to 40, and one of 250 px gives 380 and is cut to 300.
    return qBound(minWidth, int(textWidth * 1.5 + 5), maxWidth);
}

void WidgetMessageItemBase::setTime(QLabel* label)
{
    // The local clock at the time of the call, not a time carried by the message.
    if (label)
        label->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
}

void WidgetMessageItemBase::setName(const QString& name, QLabel* label)
{
    if (!label)
        return;
    // As with the message text, markup in a name is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(name);
}

bool WidgetMessageItemBase::eventFilter(QObject* watched, QEvent* event)
{
    // An empty path means there is nothing to enlarge, and the double click goes on to the normal
    // handling.
    if (watched == m_pictureLabel && m_pictureLabel && event->type() == QEvent::MouseButtonDblClick
        && !m_picturePath.isEmpty()) {
        auto* viewer = new ShowEnlargeImage(this);
        // The viewer frees itself when closed, so no pointer to it is kept.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setImage(m_picturePath);
        viewer->show();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetMessageItemBase::slot_onSuccess_getChatPicFilePath(QString filePath)
{
    // The file is read and cropped in the background; onDownloadedPictureShown follows.
    m_downloadedPath = filePath;
}

void WidgetMessageItemBase::onDownloadedPictureShown(bool shown)
{
    if (shown) {
        // The downloaded picture is the label's background now: the default picture goes, and the
        // enlarged view opens the file.
        if (m_pictureLabel)
            m_pictureLabel->setPixmap(QPixmap());
        m_picturePath = m_downloadedPath;
    } else {
        // Refused (too many pixels) or unreadable: the default picture stays, nothing to enlarge.
        qWarning("chat picture not shown: %s", qUtf8Printable(m_downloadedPath));
        // The empty path switches off the double click in eventFilter.
        m_picturePath.clear();
    }
    // Sent last, when the label and the path are already settled for whoever listens.
    emit signal_pictureShown(shown);
}

void WidgetMessageItemBase::slot_onStart_getChatPicFilePath() { }

void WidgetMessageItemBase::slot_onFinish_getChatPicFilePath() { }

void WidgetMessageItemBase::slot_onFailure_getChatPicFilePath(int errorCode)
{
    // The row keeps its default picture.
    qWarning("chat picture download failed, errorCode:%d", errorCode);
}

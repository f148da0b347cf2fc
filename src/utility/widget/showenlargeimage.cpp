/*
 * Keeps one decoded picture and a scale factor and draws the label from the two. setImage() reads
 * the file and picks the starting scale, zoom() changes the scale, and both end in showScaled().
 * Scaling starts from the kept original, not from the pixmap on show, so repeated zooming does not
 * add up losses. The wheel and the zoom buttons share zoom().
 */
#include "utility/widget/showenlargeimage.h"

#include "ui_showenlargeimage.h"
#include "utility/widget/imageutil.h"
#include "utility/widget/imagezoom.h"
#include "utility/widget/windowplacement.h"

#include <QPixmap>
#include <QWheelEvent>
#include <QtDebug>

namespace {
constexpr qreal kPanelRadius = 12; // the panel's "border-radius" in the form
} // namespace

ShowEnlargeImage::ShowEnlargeImage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ShowEnlargeImage)
{
    ui->setupUi(this);
    // Qt::Tool makes this a window of its own even when it has a parent.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

ShowEnlargeImage::~ShowEnlargeImage()
{
    delete ui;
}

QImage ShowEnlargeImage::readImage() const
{
    // Sized before it is decoded: a picture over the pixel limit is refused (readBounded logs it).
    const QImage image = ImageUtil::readBounded(m_path);
    if (image.isNull())
        qCritical("ShowEnlargeImage: cannot read the picture %s", qUtf8Printable(m_path));
    return image;
}

void ShowEnlargeImage::showScaled(const QImage& image)
{
    const QSize target = ImageZoom::scaledSize(image.size(), m_scale);
    // A side scaled down to nothing leaves no pixmap to draw, so the label is cleared.
    if (target.isEmpty()) {
        ui->labelShowImage->clear();
        return;
    }
    // The target already fixes both sides, so the aspect ratio is not worked out a second time.
    ui->labelShowImage->setPixmap(
        QPixmap::fromImage(image).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void ShowEnlargeImage::setImage(const QString& path)
{
    m_path = path;
    m_image = readImage();
    // On failure the former picture goes from the label as well, and the null m_image turns zoom()
    // into a no-op.
    if (m_image.isNull()) {
        ui->labelShowImage->clear();
        return;
    }
    // Uses the window's width at the time of this call; a later resize does not fit the picture
    // again.
    m_scale = ImageZoom::fitScale(m_image.width(), width());
    showScaled(m_image);
}

void ShowEnlargeImage::zoom(bool in)
{
    if (m_image.isNull())
        return;
    m_scale = in ? ImageZoom::zoomIn(m_scale) : ImageZoom::zoomOut(m_scale);
    showScaled(m_image);
}

void ShowEnlargeImage::on_btnZoomIn_clicked()
{
    zoom(true);
}

void ShowEnlargeImage::on_btnZoomOut_clicked()
{
    zoom(false);
}

void ShowEnlargeImage::on_pushButton_clicked()
{
    close();
}

void ShowEnlargeImage::showEvent(QShowEvent* event)
{
    if (parentWidget())
        WindowPlacement::centre(this, parentWidget());
    // The mask is taken from the panel's geometry at each show, before the base class handles the
    // event.
    setMask(WindowPlacement::roundedPanel(ui->widget->geometry(), kPanelRadius));
    QWidget::showEvent(event);
}

void ShowEnlargeImage::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    // The event is not looked at, so a release of any mouse button that reaches the window closes
    // it.
    close();
}

void ShowEnlargeImage::wheelEvent(QWheelEvent* event)
{
    // A positive y delta means the wheel was turned away from the user.
    zoom(event->angleDelta().y() > 0);
}

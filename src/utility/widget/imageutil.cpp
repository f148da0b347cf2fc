/*
 * Turns a picture file into a cropped PNG on disk and puts its path into a widget's style sheet.
 * Both background setters go through cropToCache, which looks for an earlier crop first and
 * otherwise reads, crops and saves. The asynchronous one runs that part on a worker and leaves
 * only the style change for afterwards. The file's folder decides where its crop is stored, and
 * the same folder test decides which local paths count as the program's own.
 */
#include "utility/widget/imageutil.h"

#include "utility/hashutil.h"
#include "utility/offthread.h"
#include "utility/pathutil.h"
#include "utility/widget/stylesheetutil.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QWidget>
#include <QtDebug>

namespace {

// The url(...) of a style sheet; quoted only when the path holds characters that end a bare url.
QString styleUrl(const QString& path)
{
    static const QString special = QStringLiteral(" \t()'\"\\;");
    for (const QChar c : path) {
        if (special.contains(c)) {
            // Backslashes are doubled before the quotes are escaped; the other way round, the
            // backslashes added for the quotes would be doubled as well. A path such as
            // C:\pics\a.png becomes url("C:\\pics\\a.png").
            QString quoted = path;
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('"'), QLatin1String("\\\""));
            return QStringLiteral("url(\"%1\")").arg(quoted);
        }
    }
    return QStringLiteral("url(%1)").arg(path);
}

} // namespace

namespace {

// The crop rule for QPixmap and QImage alike.
template <typename Picture> Picture cropMiddle(const Picture& picture, int width, int height)
{
    qInfo("centerCrop, dest width:%d, dest height:%d", width, height);
    // Height and width are divisors further down, so zero must not get past here. The caller gets
    // a null picture.
    if (picture.isNull() || width <= 0 || height <= 0) {
        qCritical("centerCrop: nothing to crop, pixmap null:%d", picture.isNull());
        return Picture();
    }
    // Expanding makes the picture cover the target, with one side possibly longer: 400 x 300 for a
    // target of 100 x 100 becomes 133 x 100.
    const Picture scaled
        = picture.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    const int scaledWidth = scaled.width();
    const int scaledHeight = scaled.height();
    qInfo("scaled, width:%d, height:%d", scaledWidth, scaledHeight);
    QRect rect;
    if (scaledWidth > scaledHeight) {
        const int cropWidth = scaledHeight * width / height;
        rect = QRect((scaledWidth - cropWidth) / 2, 0, cropWidth, scaledHeight);
    } else {
        const int cropHeight = scaledWidth * height / width;
        rect = QRect(0, (scaledHeight - cropHeight) / 2, scaledWidth, cropHeight);
    }
    return scaled.copy(rect);
}

} // namespace

QPixmap ImageUtil::centerCrop(const QPixmap& pixmap, int width, int height)
{
    return cropMiddle(pixmap, width, height);
}

QImage ImageUtil::centerCrop(const QImage& image, int width, int height)
{
    // The overload for worker threads: QImage may be used off the GUI thread, which QPixmap in
    // general may not.
    return cropMiddle(image, width, height);
}

QSize ImageUtil::pictureSize(const QString& imageFilePath)
{
    QImageReader reader(imageFilePath);
    // The content and not the file extension picks the decoder, so a wrongly named picture still
    // reads.
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QImage ImageUtil::readBounded(const QString& imageFilePath, const QSize& fit)
{
    QImageReader reader(imageFilePath);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        qCritical("picture refused, its size is unknown: %s (%s)", qUtf8Printable(imageFilePath),
            qUtf8Printable(reader.errorString()));
        return QImage();
    }
    // The product is taken in 64 bits, since 60000 x 60000 would already overflow an int and could
    // slip under the limit.
    if (qint64(size.width()) * size.height() > kMaxImagePixels) {
        qCritical("picture refused, %d x %d is more than %lld pixels: %s", size.width(), size.height(),
            kMaxImagePixels, qUtf8Printable(imageFilePath));
        return QImage();
    }
    if (fit.isValid() && !fit.isEmpty()) {
        // Example: 4000 x 3000 with a fit of 400 x 400 gives a cover of 533 x 400, and the picture
        // is decoded at that size. For a 300 x 200 picture the cover would be 600 x 400, so the
        // condition below keeps its own size: decoding never enlarges.
        const QSize cover = size.scaled(fit, Qt::KeepAspectRatioByExpanding);
        if (cover.width() < size.width() && cover.height() < size.height())
            reader.setScaledSize(cover);
    }
    const QImage image = reader.read();
    if (image.isNull())
        qCritical("load imageFilePath:%s failed: %s", qUtf8Printable(imageFilePath),
            qUtf8Printable(reader.errorString()));
    return image;
}

QString ImageUtil::cropToCache(const QString& imageFilePath, int width, int height)
{
    // Also catches a widget that has no size yet, before any path is built or folder prepared.
    if (width <= 0 || height <= 0) {
        qCritical("crop to %dx%d: nothing to crop to", width, height);
        return QString();
    }
    const QString croppedPath = croppedCacheFilePath(imageFilePath, width, height);
    qInfo("cropped image file path:%s", qUtf8Printable(croppedPath));
    // A hit depends only on the path and the size in the name; the source picture is neither
    // opened nor compared.
    if (QFileInfo::exists(croppedPath)) {
        qInfo("file exists");
        return croppedPath;
    }
    const QImage image = readBounded(imageFilePath, QSize(width, height));
    if (image.isNull())
        return QString();
    const QImage cropped = centerCrop(image, width, height);
    if (cropped.isNull()) {
        qCritical("crop to %dx%d failed", width, height);
        return QString();
    }
    QSaveFile file(croppedPath); // appears under its name only when completely written
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical("file open failed");
        return QString();
    }
    // The format is named because the cached file's name ends in the size and not in an image
    // extension. Returning before commit discards the temporary file, so a failed save leaves no
    // partial crop to be found by the next call.
    if (!cropped.save(&file, "PNG") || !file.commit()) {
        qCritical("save filePath failed");
        return QString();
    }
    return croppedPath;
}

QString ImageUtil::croppedImageFilePath(const QString& imageFilePath, int cropWidth, int cropHeight)
{
    qInfo("croppedImageFilePath imageFilePath:%s, crop_width:%d, crop_height:%d",
        qUtf8Printable(imageFilePath), cropWidth, cropHeight);
    // Example: cat.png at 320 x 200 becomes cat.png.320_200, so each size has its own file.
    return imageFilePath + QStringLiteral(".%1_%2").arg(cropWidth).arg(cropHeight);
}

QString ImageUtil::croppedCacheFilePath(const QString& imageFilePath, int cropWidth, int cropHeight)
{
    if (isInsideFolder(imageFilePath, PathUtil::getBaseDir()))
        return croppedImageFilePath(imageFilePath, cropWidth, cropHeight);
    // A compiled-in resource or a picture elsewhere: never write beside it.
    const QString cacheDir = PathUtil::joinPath(PathUtil::getDownloadImageDir(), QStringLiteral("cropped"));
    PathUtil::ensureDir(cacheDir);
    // A relative path is made absolute first, so that it shares one cache entry with the absolute
    // spelling. Resource paths are already unique and stay as they are.
    const QString source = imageFilePath.startsWith(QLatin1String(":/"))
        ? imageFilePath
        : QFileInfo(imageFilePath).absoluteFilePath();
    // Hashing the whole path gives a flat file name and keeps pictures of the same name from
    // different folders apart.
    return croppedImageFilePath(
        PathUtil::joinPath(cacheDir, HashUtil::md5Hex(source)), cropWidth, cropHeight);
}

bool ImageUtil::setBackgroundImage(
    QWidget* widget, const QString& styleSheetSectionName, const QString& imageFilePath, bool asBackground)
{
    qInfo("styleSheetSectionName:%s, imageFilePath:%s", qUtf8Printable(styleSheetSectionName),
        qUtf8Printable(imageFilePath));
    if (!widget) {
        qCritical("label is null");
        return false;
    }
    if (styleSheetSectionName.isEmpty()) {
        qCritical("styleSheetSectionName is empty");
        return false;
    }
    // Reads and crops on the calling thread, so a large picture not yet cached holds the caller
    // up; setBackgroundImageAsync avoids that.
    const QString croppedPath = cropToCache(imageFilePath, widget->width(), widget->height());
    if (croppedPath.isEmpty())
        return false;
    const QString property
        = asBackground ? QStringLiteral("background-image") : QStringLiteral("border-image");
    StyleSheetUtil().changeStyle(widget, styleSheetSectionName, property, styleUrl(croppedPath));
    return true;
}

void ImageUtil::setBackgroundImageAsync(QWidget* widget, const QString& styleSheetSectionName,
    const QString& imageFilePath, bool asBackground, const std::function<void(bool)>& done)
{
    qInfo("styleSheetSectionName:%s, imageFilePath:%s (in the background)",
        qUtf8Printable(styleSheetSectionName), qUtf8Printable(imageFilePath));
    if (!widget || styleSheetSectionName.isEmpty()) {
        qCritical("no widget or selector for the picture");
        // Here done runs before this function returns, unlike the call after the crop, so callers
        // must be ready for both.
        if (done)
            done(false);
        return;
    }
    // Widgets may be touched only on the GUI thread, so the size is read here and the worker gets
    // plain copies. A later resize does not change the crop under way.
    const int width = widget->width();
    const int height = widget->height();
    OffThread::run<QString>(
        widget, [imageFilePath, width, height] { return cropToCache(imageFilePath, width, height); },
        [widget, styleSheetSectionName, asBackground, done](const QString& croppedPath) {
            if (!croppedPath.isEmpty()) {
                const QString property
                    = asBackground ? QStringLiteral("background-image") : QStringLiteral("border-image");
                StyleSheetUtil().changeStyle(widget, styleSheetSectionName, property, styleUrl(croppedPath));
            }
            if (done)
                done(!croppedPath.isEmpty());
        });
}

bool ImageUtil::isInsideFolder(const QString& path, const QString& folder)
{
    // The canonical path is empty for a file that does not exist, which makes the answer false.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || dir.isEmpty())
        return false;
    // The added slash stops a mere name prefix from matching: /data must not accept
    // /database/a.png. The folder itself is not inside either.
    return file.startsWith(dir + QLatin1Char('/'));
}

bool ImageUtil::isOwnImagePath(const QString& path)
{
    // Resources are tested for existence as well, so a path accepted by any of the three checks
    // exists.
    if (path.startsWith(QLatin1String(":/")))
        return QFileInfo::exists(path);
    return isInsideFolder(path, PathUtil::getBaseDir())
        || isInsideFolder(path, PathUtil::joinPath(PathUtil::getAppDir(), QStringLiteral("resources")));
}

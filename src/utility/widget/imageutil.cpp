#include "utility/widget/imageutil.h"

#include "utility/hashutil.h"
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
            QString quoted = path;
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('"'), QLatin1String("\\\""));
            return QStringLiteral("url(\"%1\")").arg(quoted);
        }
    }
    return QStringLiteral("url(%1)").arg(path);
}

} // namespace

QPixmap ImageUtil::centerCrop(const QPixmap& pixmap, int width, int height)
{
    qInfo("centerCrop, dest width:%d, dest height:%d", width, height);
    if (pixmap.isNull() || width <= 0 || height <= 0) {
        qCritical("centerCrop: nothing to crop, pixmap null:%d", pixmap.isNull());
        return QPixmap();
    }
    const QPixmap scaled
        = pixmap.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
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

QString ImageUtil::croppedImageFilePath(const QString& imageFilePath, int cropWidth, int cropHeight)
{
    qInfo("croppedImageFilePath imageFilePath:%s, crop_width:%d, crop_height:%d",
        qUtf8Printable(imageFilePath), cropWidth, cropHeight);
    return imageFilePath + QStringLiteral(".%1_%2").arg(cropWidth).arg(cropHeight);
}

QString ImageUtil::croppedCacheFilePath(const QString& imageFilePath, int cropWidth, int cropHeight)
{
    if (isInsideFolder(imageFilePath, PathUtil::getBaseDir()))
        return croppedImageFilePath(imageFilePath, cropWidth, cropHeight);
    // A compiled-in resource or a picture elsewhere: never write beside it.
    const QString cacheDir = PathUtil::joinPath(PathUtil::getDownloadImageDir(), QStringLiteral("cropped"));
    PathUtil::ensureDir(cacheDir);
    const QString source = imageFilePath.startsWith(QLatin1String(":/"))
        ? imageFilePath
        : QFileInfo(imageFilePath).absoluteFilePath();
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
    QImageReader reader(imageFilePath);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        qCritical("load imageFilePath:%s failed", qUtf8Printable(imageFilePath));
        return false;
    }
    const int width = widget->width();
    const int height = widget->height();
    const QPixmap cropped = centerCrop(QPixmap::fromImage(image), width, height);
    if (cropped.isNull()) {
        qCritical("crop to %dx%d failed", width, height);
        return false;
    }
    const QString croppedPath = croppedCacheFilePath(imageFilePath, width, height);
    qInfo("cropped image file path:%s", qUtf8Printable(croppedPath));
    if (!QFileInfo::exists(croppedPath)) {
        qInfo("file not exist");
        QSaveFile file(croppedPath); // appears under its name only when completely written
        if (!file.open(QIODevice::WriteOnly)) {
            qCritical("file open failed");
            return false;
        }
        if (!cropped.save(&file, "PNG") || !file.commit()) {
            qCritical("save filePath failed");
            return false;
        }
    } else {
        qInfo("file exists");
    }
    const QString property
        = asBackground ? QStringLiteral("background-image") : QStringLiteral("border-image");
    StyleSheetUtil().changeStyle(widget, styleSheetSectionName, property, styleUrl(croppedPath));
    return true;
}

bool ImageUtil::isInsideFolder(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || dir.isEmpty())
        return false;
    return file.startsWith(dir + QLatin1Char('/'));
}

bool ImageUtil::isOwnImagePath(const QString& path)
{
    if (path.startsWith(QLatin1String(":/")))
        return QFileInfo::exists(path);
    return isInsideFolder(path, PathUtil::getBaseDir())
        || isInsideFolder(path, PathUtil::joinPath(PathUtil::getAppDir(), QStringLiteral("resources")));
}

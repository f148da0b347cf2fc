#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

// Pictures as widget backgrounds: the picture is centre-cropped to the widget's size, the crop is
// cached as a PNG file and shown through the widget's style sheet.
class ImageUtil
{
public:
    // A picture of more pixels than this (50 megapixels) is never decoded: its size is read first.
    static constexpr qint64 kMaxImagePixels = 50 * 1000 * 1000;

    // The part of pixmap, scaled to cover width x height, that lies in the middle.
    static QPixmap centerCrop(const QPixmap& pixmap, int width, int height);
    static QImage centerCrop(const QImage& image, int width, int height);
    // The size of the picture file as its header gives it, without decoding; invalid when the file
    // is no picture or does not say.
    static QSize pictureSize(const QString& imageFilePath);
    // Reads the picture only after its header said its size: one of more than kMaxImagePixels (or
    // of unknown size) is refused, null and logged. A valid `fit` has the picture decoded at most
    // at the size that covers fit (the format's own scaled decoding where it has one), never at
    // its full size. Any thread.
    static QImage readBounded(const QString& imageFilePath, const QSize& fit = QSize());
    // The centre crop of the picture for width x height, read with readBounded and cached as a PNG
    // file (croppedCacheFilePath); returns the cached file, empty (logged) when the picture is
    // refused or unreadable or the file cannot be written. Any thread.
    static QString cropToCache(const QString& imageFilePath, int width, int height);
    // imageFilePath followed by ".<width>_<height>".
    static QString croppedImageFilePath(const QString& imageFilePath, int cropWidth, int cropHeight);
    // Where the crop of imageFilePath for this size is cached: beside the picture when it lies in
    // the program's data folder, else in the image cache folder.
    static QString croppedCacheFilePath(const QString& imageFilePath, int cropWidth, int cropHeight);
    // Shows the picture, cropped to the widget, in the rule of styleSheetSectionName: as
    // "background-image" when asBackground, else as "border-image". False (the widget unchanged)
    // when the widget is null, the selector empty, or the picture unreadable or not cacheable.
    static bool setBackgroundImage(QWidget* widget, const QString& styleSheetSectionName,
        const QString& imageFilePath, bool asBackground);
    // The same with the reading and cropping on a worker thread (a picture from outside may be
    // large): the style is set when the crop is ready, then done(shown) is called; nothing happens
    // when the widget is gone by then. The widget's size is taken now.
    static void setBackgroundImageAsync(QWidget* widget, const QString& styleSheetSectionName,
        const QString& imageFilePath, bool asBackground, const std::function<void(bool)>& done = {});

    // True for a compiled-in resource (":/...") and for an existing file inside the program's data
    // folder or its resources folder: the only local pictures that an address received from
    // outside may name.
    static bool isOwnImagePath(const QString& path);
    // True when path names an existing file inside folder (after resolving links and "..").
    static bool isInsideFolder(const QString& path, const QString& folder);
};

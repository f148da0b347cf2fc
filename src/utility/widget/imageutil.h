#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// Pictures as widget backgrounds: the picture is centre-cropped to the widget's size, the crop is
// cached as a PNG file and shown through the widget's style sheet.
class ImageUtil
{
public:
    // The part of pixmap, scaled to cover width x height, that lies in the middle.
    static QPixmap centerCrop(const QPixmap& pixmap, int width, int height);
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

    // True for a compiled-in resource (":/...") and for an existing file inside the program's data
    // folder or its resources folder: the only local pictures that an address received from
    // outside may name.
    static bool isOwnImagePath(const QString& path);
    // True when path names an existing file inside folder (after resolving links and "..").
    static bool isInsideFolder(const QString& path, const QString& folder);
};

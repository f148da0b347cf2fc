#pragma once

#include <QString>
#include <functional>

class QObject;
class QWidget;
class NetWorkDownloadReplyHolder;
class NetworkImageReplyHolder;

// One download entry per kind of file, each choosing its folder of the data directory. Every
// returned handle is a child of receiver. Part of the widget kit (it shows pictures on widgets); code
// below it downloads with HttpMgr::download (the lesson's courseware: CoursewareDownload).
class DownloadUtil
{
public:
    // Shows the picture at url on widget. An http(s) address is downloaded into the image folder
    // (at most http/max_image_bytes; a cached picture is shown on the next pass of the event loop)
    // and the returned handle shows it, read and cropped on a worker thread within the picture
    // limits of ImageUtil::readBounded; shown(ok) follows once the widget has it (or it was
    // refused). Any other address is shown at once, and null returned, only when it names a
    // compiled-in resource or a file inside the program's own folders; other local paths are
    // refused (the failure picture is shown instead).
    static NetworkImageReplyHolder* downloadImage(QObject* receiver, const QString& url, QWidget* widget,
        const QString& styleSheetSectionName, bool crop, const QString& failedImage,
        const QString& loadingImage, const std::function<void(bool)>& shown = {});
    static NetWorkDownloadReplyHolder* downloadInstaller(QObject* receiver, const QString& url);
    static NetWorkDownloadReplyHolder* downloadTeacherAudio(
        QObject* receiver, const QString& url, const QString& materialId);
};

/*
 * Sorts requests for pictures, installers and teacher audio into HttpMgr::download calls, each
 * with the folder for its kind of file, and hands a handle back to the caller. Pictures take a
 * longer way: the address is first classed as web, the program's own file or refused, and the
 * download handle of a web picture is then wrapped in a second handle that shows the result on a
 * widget. The functions keep no state between calls, and each logs the address only in its masked
 * form.
 */
#include "utility/download/downloadutil.h"

#include "mgr/http/httplimits.h"
#include "mgr/http/httplogmask.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/http/networkimagereplyholder.h"
#include "utility/pathutil.h"
#include "utility/widget/imageutil.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QtDebug>

namespace {
// The scheme alone decides. "HTTP" in capitals counts as http, while a plain path such as
// "/a/b.png" has an empty scheme and goes on to the own-file check in downloadImage.
bool isWebAddress(const QString& url)
{
    const QString scheme = QUrl(url, QUrl::TolerantMode).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
} // namespace

NetworkImageReplyHolder* DownloadUtil::downloadImage(QObject* receiver, const QString& url, QWidget* widget,
    const QString& styleSheetSectionName, bool crop, const QString& failedImage, const QString& loadingImage,
    const std::function<void(bool)>& shown)
{
    qInfo("NetworkImageReplyHolder downloadImage url:%s", qUtf8Printable(HttpLogMask::maskUrl(url)));
    if (!isWebAddress(url)) {
        if (ImageUtil::isOwnImagePath(url)) {
            qInfo("it's a local file");
            ImageUtil::setBackgroundImage(widget, styleSheetSectionName, url, crop);
        } else {
            qCritical("picture address refused: neither http(s) nor one of the program's own files");
            if (!failedImage.isEmpty() && QFileInfo::exists(failedImage))
                ImageUtil::setBackgroundImage(widget, styleSheetSectionName, failedImage, crop);
        }
        // Neither branch above calls shown, so a caller that waits for that callback must also
        // handle the null return.
        return nullptr;
    }
    NetWorkDownloadReplyHolder* holder
        = HttpMgr::instance()->download(receiver, url, PathUtil::getDownloadImageDir());
    // The size cap belongs to this one handle; the installer and audio downloads below set none.
    holder->setMaxBytes(HttpLimits::maxImageBytes());
    ImageTarget target;
    // The widget may go away before the picture arrives; nothing is shown then. A picture from
    // outside is read off the GUI thread; setBackgroundImageAsync logs its own failures.
    target.show
        = [widget = QPointer<QWidget>(widget), styleSheetSectionName, crop, shown](const QString& path) {
              if (!widget)
                  return false;
              ImageUtil::setBackgroundImageAsync(widget, styleSheetSectionName, path, crop, shown);
              // True means only that showing has begun; whether the picture could be used is
              // reported later through shown.
              return true;
          };
    target.loadingImage = loadingImage;
    target.failedImage = failedImage;
    return new NetworkImageReplyHolder(receiver, holder, target);
}

NetWorkDownloadReplyHolder* DownloadUtil::downloadInstaller(QObject* receiver, const QString& url)
{
    qInfo("downloadInstaller url:%s", qUtf8Printable(HttpLogMask::maskUrl(url)));
    return HttpMgr::instance()->download(receiver, url, PathUtil::getDownloadInstallerDir());
}

// The folder depends on materialId, whereas pictures and installers each share a single folder.
NetWorkDownloadReplyHolder* DownloadUtil::downloadTeacherAudio(
    QObject* receiver, const QString& url, const QString& materialId)
{
    qInfo("downloadTeacherAudio url:%s", qUtf8Printable(HttpLogMask::maskUrl(url)));
    return HttpMgr::instance()->download(receiver, url, PathUtil::getTeacherMaterialDir(materialId));
}

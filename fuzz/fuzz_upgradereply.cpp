// The reply of the version check. One input is one reply body, read as the upgrade manager reads
// it; the installer's address in it then names the local file the download is written to, which
// must stay a plain name inside the installer folder whatever the address holds.
#include "biz/httpapi/entity/checkupgradeentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "fuzzsupport.h"
#include "mgr/http/httplogmask.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "utility/jsonutil.h"
#include "utility/pathutil.h"

#include <QRegularExpression>

namespace {
const QString kInstallerDir = QStringLiteral("/nonexistent/norvale/download/installer");
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    HttpEntity<CheckUpgradeEntity> reply;
    if (!fromJson(text, reply))
        return 0;
    const CheckUpgradeEntity& offer = reply.data;
    (void)(offer.needupdate == QLatin1String("1"));
    (void)HttpLogMask::maskUrl(offer.download);

    static const QRegularExpression plainName(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}(\\.[A-Za-z0-9]{1,10})?")));
    const QString name = PathUtil::getDownloadFileName(offer.download);
    FuzzSupport::check(plainName.match(name).hasMatch(), "an installer address named no plain file", name);
    FuzzSupport::check(NetWorkDownloadReplyHolder::getFinalFilePath(offer.download, kInstallerDir)
            == kInstallerDir + QLatin1Char('/') + name,
        "an installer address led out of the installer folder", offer.download);
    return 0;
}

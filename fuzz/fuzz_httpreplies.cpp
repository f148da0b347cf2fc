// The HTTP reply records. One input is one reply body of the operator's API, read as the result
// header every reply handle reads, as each reply record, and masked for the log. The masked text
// must hold no value of a secret member at any depth.
#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/lobbyentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "fuzzsupport.h"
#include "mgr/http/baseentity.h"
#include "mgr/http/httplogmask.h"
#include "utility/jsonutil.h"
#include "utility/logtext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The result of the parse is ignored on purpose: most inputs fit few of the records, and a refused
// text is as good a test as an accepted one.
template <typename T> void readAs(const QString& text)
{
    HttpEntity<T> reply;
    fromJson(text, reply);
}

template <typename... T> void readAsEach(const QString& text)
{
    (readAs<T>(text), ...);
}

// True when every member of value with a secret name holds the placeholder (or null).
bool secretsMasked(const QJsonValue& value)
{
    // Walks the whole tree, so a secret is found however deeply objects and arrays are nested.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& item : array) {
            if (!secretsMasked(item))
                return false;
        }
        return true;
    }
    // A plain value has no name of its own; it was judged by its key one level up.
    if (!value.isObject())
        return true;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Under a secret name the whole value must be null or exactly the placeholder. An object
        // or array there fails without being searched, even if its own members are masked.
        if (HttpLogMask::isSecretName(it.key())) {
            if (!it.value().isNull() && it.value() != QJsonValue(HttpLogMask::placeholder()))
                return false;
        } else if (!secretsMasked(it.value())) {
            return false;
        }
    }
    return true;
}

void checkMasking(const QString& text)
{
    // With the flag set, the text must be hidden as a whole, whatever it holds.
    FuzzSupport::check(HttpLogMask::maskResponseText(text, true).startsWith(QLatin1String("<hidden")),
        "a secret reply reached the log text");
    const QString masked = HttpLogMask::maskResponseJson(text);
    const QString logged = HttpLogMask::maskResponseText(text, false);
    // The 40 characters leave room for what may be added to a text that was cut.
    FuzzSupport::check(
        logged.size() <= LogText::kMaxLoggedChars + 40, "a reply reached the log text uncut", logged);
    // Either nothing was cut and both texts agree, or the logged one must begin with the same
    // kMaxLoggedChars characters as the masked reply.
    FuzzSupport::check(logged == masked || masked.startsWith(logged.left(LogText::kMaxLoggedChars)),
        "the log text is not the masked reply", logged);
    QJsonParseError error {};
    const QJsonDocument input = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Member names can only be checked in a reply that is JSON; for other inputs the checks above
    // are all there is.
    if (error.error != QJsonParseError::NoError || input.isNull() || input.isEmpty())
        return;
    const QJsonDocument output = QJsonDocument::fromJson(masked.toUtf8(), &error);
    FuzzSupport::check(error.error == QJsonParseError::NoError, "a masked JSON reply is no JSON", masked);
    const QJsonValue root = output.isObject() ? QJsonValue(output.object()) : QJsonValue(output.array());
    // Looks at the full masked reply and not at the logged text, which may be cut in the middle
    // and no longer parse.
    FuzzSupport::check(secretsMasked(root), "a secret member of a reply reached the log text", masked);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once, before the first input, so the application object is there for
    // every run.
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);

    BaseEntity header;
    fromJson(text, header);
    (void)header.toString();

    readAsEach<StudentLoginDataEntity, TeacherLoginDataEntity, TencentInfo, QList<BriefBookedClassEntity>,
        QList<BookedCourseDetail>, AgoraInfo, QList<BannerEntity>, QList<NoticeEntity>,
        QList<TeacherClassListEntity>, TeacherClassDetailsEntity, WebUrlEntity, chatPicUrlInfo,
        ReveiveAwardInfo, memoUrlInfo, LogEventEntity>(text);

    // The class information, and what the classroom asks of it.
    HttpEntity<ClassInfoEntity> classInfo;
    // Parsed again because readAs() drops its records. The getters run only on a record that was
    // read, and their results do not matter, only that they cope with any values.
    if (fromJson(text, classInfo)) {
        for (const VideoMaterial& video : qAsConst(classInfo.data.material.videos))
            (void)(video.getVideoUrl() + video.toString());
    }
    HttpEntity<TeacherClassDetailsEntity> details;
    if (fromJson(text, details)) {
        for (const studentDetailsInfoEntity& student : qAsConst(details.data.students))
            (void)(student.getGender() + student.getGrade());
    }

    checkMasking(text);
    return 0;
}

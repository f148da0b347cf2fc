/*
 * Reads the lesson records from JSON, each through a static table that readFields walks row by
 * row. ClassInfoEntity is the root: its nested records and lists call the readJson of their own
 * types, down to the videos inside the material. An absent key leaves its member untouched, so
 * reading into a used record keeps old values. Only VideoMaterial changes its data after reading.
 */
#include "biz/httpapi/entity/classinfoentity.h"

#include "biz/httpapi/entity/jsonfieldtable.h"

namespace {
void upgradeToHttps(QString& url)
{
    url.replace(QStringLiteral("http://"), QStringLiteral("https://"), Qt::CaseSensitive);
}
} // namespace

QString VideoMaterial::getVideoUrl() const
{
    return video_sm.isEmpty() ? video : video_sm;
}

QString VideoMaterial::toString() const
{
    // The single arg call with all values fills the markers in one pass. Chained calls would take
    // a "%20" inside an address for another marker.
    return QStringLiteral("VideoMaterial:id:%1, video:%2, video_sm:%3, pic:%4, name:%5, voice:%6")
        .arg(id, video, video_sm, pic, name, voice);
}

void VideoMaterial::readJson(const QJsonObject& json)
{
    using Self = VideoMaterial;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(video),
        ENTITY_FIELD(video_sm),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(name),
        ENTITY_FIELD(voice),
    };
    EntityJson::readFields(json, *this, fields);
    // Runs after readFields because it works on the values just read. The fields video and pic
    // keep their scheme as received, so the fallback in getVideoUrl may return a plain http
    // address.
    upgradeToHttps(video_sm);
    upgradeToHttps(voice);
}

void VoiceMaterial::readJson(const QJsonObject& json)
{
    using Self = VoiceMaterial;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(voice),
        ENTITY_FIELD(sort),
        ENTITY_FIELD(voice_md5),
        ENTITY_FIELD(name),
    };
    EntityJson::readFields(json, *this, fields);
}

// The two voice lists are emptied and refilled when their keys are present. Each element of videos
// is read into a fresh VideoMaterial and so gets its https rewrite there.
void ClassMaterialInfo::readJson(const QJsonObject& json)
{
    using Self = ClassMaterialInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(mid),
        ENTITY_FIELD(pdf),
        ENTITY_FIELD(md5),
        ENTITY_FIELD(pdf_tch),
        ENTITY_FIELD(tch_md5),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(mainurl),
        ENTITY_FIELD(backurl),
        ENTITY_FIELD(tch_mainurl),
        ENTITY_FIELD(tch_backurl),
        ENTITY_FIELD(voice),
        ENTITY_FIELD(voice_name),
        ENTITY_FIELD(videos),
    };
    EntityJson::readFields(json, *this, fields);
}

void ClassTeacherInfo::readJson(const QJsonObject& json)
{
    using Self = ClassTeacherInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(tid),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(txid),
    };
    EntityJson::readFields(json, *this, fields);
}

void LastAwardsInfo::readJson(const QJsonObject& json)
{
    using Self = LastAwardsInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(sid),
        ENTITY_FIELD(award_id),
        ENTITY_FIELD(award_time),
    };
    EntityJson::readFields(json, *this, fields);
}

// If lastAwardsInfo is present but not an object, it is read as an empty object, which leaves the
// nested members unchanged.
void ClassStudentInfo::readJson(const QJsonObject& json)
{
    using Self = ClassStudentInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(like_num),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(age),
        ENTITY_FIELD(grd_level),
        ENTITY_FIELD(txid),
        ENTITY_FIELD(lastAwardsInfo),
    };
    EntityJson::readFields(json, *this, fields);
}

void AgoraInfo::readJson(const QJsonObject& json)
{
    using Self = AgoraInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(sig_key),
        ENTITY_FIELD(media_key),
        ENTITY_FIELD(record_key),
        ENTITY_FIELD(expired_time),
    };
    EntityJson::readFields(json, *this, fields);
}

// These members are doubles because epoch milliseconds such as 1700000000000 exceed a 32-bit int,
// while a double holds them exactly.
void CsTsInfo::readJson(const QJsonObject& json)
{
    using Self = CsTsInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(client_local_ts),
        ENTITY_FIELD(server_local_ts),
        ENTITY_FIELD(server_delay),
    };
    EntityJson::readFields(json, *this, fields);
}

// The row order has no effect, since each row looks up its own key. A member without a row still
// compiles but keeps its initial value.
void ClassInfoEntity::readJson(const QJsonObject& json)
{
    using Self = ClassInfoEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(class_id),
        ENTITY_FIELD(room_id),
        ENTITY_FIELD(begin_time),
        ENTITY_FIELD(class_time),
        ENTITY_FIELD(free_try),
        ENTITY_FIELD(class_type),
        ENTITY_FIELD(type),
        ENTITY_FIELD(status),
        ENTITY_FIELD(cls_max_num),
        ENTITY_FIELD(cls_app_num),
        ENTITY_FIELD(tch_plan_url),
        ENTITY_FIELD(material),
        ENTITY_FIELD(teacher),
        ENTITY_FIELD(students),
        ENTITY_FIELD(agorainfo),
        ENTITY_FIELD(cs_ts),
        ENTITY_FIELD(is_commented),
    };
    EntityJson::readFields(json, *this, fields);
}

/*
 * Reads the records for booked lessons, banners and notices from JSON. Each readJson holds a
 * static table of its members and hands it to EntityJson::readFields, which looks up every key and
 * converts the value by the type of the member. BookedCourseDetail is the largest record and takes
 * in materials, teacher, students and channel keys. Nothing is checked or reported here: an absent
 * key simply leaves its member as it was.
 */
#include "biz/httpapi/entity/lobbyentity.h"

#include "biz/httpapi/entity/jsonfieldtable.h"

void BriefBookedClassEntity::readJson(const QJsonObject& json)
{
    using Self = BriefBookedClassEntity;
    // Self must be declared before the table, because ENTITY_FIELD expands to a pointer to a
    // member of Self.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(date_time),
        ENTITY_FIELD(class_num),
    };
    EntityJson::readFields(json, *this, fields);
}

void BookedMaterialInfo::readJson(const QJsonObject& json)
{
    using Self = BookedMaterialInfo;
    // The table is built on the first call and shared by all later ones; it holds keys and
    // functions, no record data.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(cname),
        ENTITY_FIELD(tname),
        ENTITY_FIELD(mname),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(mdl),
        ENTITY_FIELD(bdl),
        ENTITY_FIELD(pdf_md5),
        ENTITY_FIELD(voices),
        ENTITY_FIELD(videos),
    };
    EntityJson::readFields(json, *this, fields);
}

void BookedTeacherInfo::readJson(const QJsonObject& json)
{
    using Self = BookedTeacherInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(tid),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(skype),
        ENTITY_FIELD(qq),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(is_tester),
        ENTITY_FIELD(catalog),
    };
    EntityJson::readFields(json, *this, fields);
}

void BookedStudentInfo::readJson(const QJsonObject& json)
{
    using Self = BookedStudentInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(sid),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(skype),
        ENTITY_FIELD(qq),
        ENTITY_FIELD(pic),
    };
    EntityJson::readFields(json, *this, fields);
}

// The key here is class_key, whereas AgoraInfo uses sig_key, so the two tables are not
// interchangeable.
void BookedAgoraInfo::readJson(const QJsonObject& json)
{
    using Self = BookedAgoraInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(class_key),
        ENTITY_FIELD(media_key),
        ENTITY_FIELD(expired_time),
    };
    EntityJson::readFields(json, *this, fields);
}

void BookedCourseDetail::readJson(const QJsonObject& json)
{
    using Self = BookedCourseDetail;
    // A new member needs a row here and a type that some readValue overload accepts; the array
    // size is deduced, so no count has to be adjusted.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(begin_time),
        ENTITY_FIELD(use_tool),
        ENTITY_FIELD(status),
        ENTITY_FIELD(free_try),
        ENTITY_FIELD(class_type),
        ENTITY_FIELD(type),
        ENTITY_FIELD(cls_max_num),
        ENTITY_FIELD(cls_app_num),
        ENTITY_FIELD(materials),
        ENTITY_FIELD(teacher),
        ENTITY_FIELD(students),
        ENTITY_FIELD(agorainfo),
    };
    EntityJson::readFields(json, *this, fields);
}

void BannerEntity::readJson(const QJsonObject& json)
{
    using Self = BannerEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(link),
        ENTITY_FIELD(title),
        ENTITY_FIELD(src),
    };
    EntityJson::readFields(json, *this, fields);
}

void NoticeEntity::readJson(const QJsonObject& json)
{
    using Self = NoticeEntity;
    // Keys in the reply that have no row are ignored.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(content),
        ENTITY_FIELD(title),
        ENTITY_FIELD(id),
        ENTITY_FIELD(create_time),
        ENTITY_FIELD(begin_time),
        ENTITY_FIELD(status),
    };
    EntityJson::readFields(json, *this, fields);
}

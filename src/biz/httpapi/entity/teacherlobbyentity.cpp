/*
 * Fills the teacher lobby's records from JSON and turns a student's gender code into display text.
 * Each readJson keeps a static table of its members and passes it to EntityJson::readFields. The
 * lesson details sit at the top: their table lists teacher, materials, students and resource,
 * whose types have their own readJson here. A member left out of its table keeps its default, so
 * struct and table must change together.
 */
#include "biz/httpapi/entity/teacherlobbyentity.h"

#include "biz/httpapi/entity/jsonfieldtable.h"

void listStudentInfoEntity::readJson(const QJsonObject& json)
{
    using Self = listStudentInfoEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(like_num),
        ENTITY_FIELD(txid),
    };
    EntityJson::readFields(json, *this, fields);
}

void TeacherClassListEntity::readJson(const QJsonObject& json)
{
    using Self = TeacherClassListEntity;
    // students is a list of listStudentInfoEntity, a shorter record than the
    // studentDetailsInfoEntity used by the lesson details. A field added to one does not appear in
    // the other.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(begin_time),
        ENTITY_FIELD(class_type),
        ENTITY_FIELD(today),
        ENTITY_FIELD(status),
        ENTITY_FIELD(students),
        ENTITY_FIELD(attendance_status),
    };
    EntityJson::readFields(json, *this, fields);
}

void teacherDetailsInfoEntity::readJson(const QJsonObject& json)
{
    using Self = teacherDetailsInfoEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(email),
        ENTITY_FIELD(skype),
        ENTITY_FIELD(qq),
        ENTITY_FIELD(avatar),
        ENTITY_FIELD(tx_identifier),
    };
    EntityJson::readFields(json, *this, fields);
}

void materialDetailsInfoEntity::readJson(const QJsonObject& json)
{
    using Self = materialDetailsInfoEntity;
    // The three counts are fields of their own: count_voice is not worked out from the length of
    // voice, so code that walks the list should go by the list's size.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(cid),
        ENTITY_FIELD(cname),
        ENTITY_FIELD(c_en_name),
        ENTITY_FIELD(stype),
        ENTITY_FIELD(pdf),
        ENTITY_FIELD(stu_back_pdf),
        ENTITY_FIELD(pdf_tch),
        ENTITY_FIELD(tea_back_pdf),
        ENTITY_FIELD(stype_cname),
        ENTITY_FIELD(stype_ename),
        ENTITY_FIELD(ename),
        ENTITY_FIELD(name),
        ENTITY_FIELD(pdf_md5),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(count_pdf),
        ENTITY_FIELD(count_voice),
        ENTITY_FIELD(count_video),
        ENTITY_FIELD(voice),
    };
    EntityJson::readFields(json, *this, fields);
}

void resourceDetailsInfoEntity::readJson(const QJsonObject& json)
{
    using Self = resourceDetailsInfoEntity;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(mid),
        ENTITY_FIELD(name),
        ENTITY_FIELD(type),
        ENTITY_FIELD(path),
        ENTITY_FIELD(voice),
        ENTITY_FIELD(md5),
    };
    EntityJson::readFields(json, *this, fields);
}

// Parses the stored text on each call, so gender itself stays as the server sent it. "2" and "02"
// give "Boy"; "1", an empty text and "abc" give "Girl", because a failed parse falls into the same
// branch as other numbers.
QString studentDetailsInfoEntity::getGender() const
{
    bool ok = false;
    const int value = gender.toInt(&ok, 10);
    return ok && value == 2 ? QStringLiteral("Boy") : QStringLiteral("Girl");
}

void studentDetailsInfoEntity::readJson(const QJsonObject& json)
{
    using Self = studentDetailsInfoEntity;
    // gender, level and sub_level are kept raw and combined only in the getters: level "3" with
    // sub_level "A" makes getGrade return "3A".
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(nickname),
        ENTITY_FIELD(email),
        ENTITY_FIELD(gender),
        ENTITY_FIELD(age),
        ENTITY_FIELD(pic),
        ENTITY_FIELD(level),
        ENTITY_FIELD(sub_level),
        ENTITY_FIELD(skype),
        ENTITY_FIELD(qq),
        ENTITY_FIELD(std_for_what),
    };
    EntityJson::readFields(json, *this, fields);
}

void TeacherClassDetailsEntity::readJson(const QJsonObject& json)
{
    using Self = TeacherClassDetailsEntity;
    // The four nested rows rely on the member types declared in the struct: teacher and materials
    // are single records, students and resource are lists.
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(id),
        ENTITY_FIELD(begin_time),
        ENTITY_FIELD(class_time),
        ENTITY_FIELD(status),
        ENTITY_FIELD(use_tool),
        ENTITY_FIELD(free_try),
        ENTITY_FIELD(zoom_id),
        ENTITY_FIELD(teacher),
        ENTITY_FIELD(materials),
        ENTITY_FIELD(students),
        ENTITY_FIELD(resource),
    };
    EntityJson::readFields(json, *this, fields);
}

void memoUrlInfo::readJson(const QJsonObject& json)
{
    using Self = memoUrlInfo;
    static const EntityJson::Field<Self> fields[] = {
        ENTITY_FIELD(url),
    };
    EntityJson::readFields(json, *this, fields);
}

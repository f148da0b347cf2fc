#pragma once

#include "biz/httpapi/entity/studentsinfoitemif.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The records of the teacher lobby: day schedule, lesson details, memo page.

struct listStudentInfoEntity
{
    QString id;
    QString nickname;
    QString like_num;
    QString txid;

    void readJson(const QJsonObject& json);
};

// One lesson of the teacher's day ("/PcTeacher/getScheduleByDay").
struct TeacherClassListEntity
{
    QString id;
    int begin_time = 0;
    int class_type = 0;
    int today = 0;
    int status = 0;
    QList<listStudentInfoEntity> students;
    int attendance_status = 0;

    void readJson(const QJsonObject& json);
};

struct teacherDetailsInfoEntity
{
    QString id;
    QString nickname;
    QString email;
    QString skype;
    QString qq;
    QString avatar;
    QString tx_identifier;

    void readJson(const QJsonObject& json);
};

// The lesson's courseware for the teacher.
struct materialDetailsInfoEntity
{
    QString id;
    QString cid;
    QString cname;
    QString c_en_name;
    QString stype;
    QString pdf;
    QString stu_back_pdf;
    QString pdf_tch;
    QString tea_back_pdf;
    QString stype_cname;
    QString stype_ename;
    QString ename;
    QString name;
    QString pdf_md5;
    QString pic;
    int count_pdf = 0;
    int count_voice = 0;
    int count_video = 0;
    QStringList voice;

    void readJson(const QJsonObject& json);
};

// One teaching resource of a lesson.
struct resourceDetailsInfoEntity
{
    int mid = 0;
    QString name;
    int type = 0;
    QString path;
    QString voice;
    QString md5;

    void readJson(const QJsonObject& json);
};

// One student of a lesson, as the teacher lobby's student row shows it.
struct studentDetailsInfoEntity : public StudentsInfoItemIf
{
    QString id;
    QString nickname;
    QString email;
    QString gender;
    QString age;
    QString pic;
    QString sub_level;
    QString level;
    QString skype;
    QString qq;
    QString std_for_what;

    QString getName() const override { return nickname; }
    QString getAge() const override { return age; }
    QString getGrade() const override { return level + sub_level; }
    QString getUid() const override { return id; }
    // "Boy" when gender reads as the integer 2, else "Girl".
    QString getGender() const override;
    QString getHeadUrl() const override { return pic; }
    QString getSkype() const override { return skype; }
    QString getQQ() const override { return qq; }
    QString getIntention() const override { return std_for_what; }

    void readJson(const QJsonObject& json);
};

// One lesson's details ("/PcTeacher/getClassInfo").
struct TeacherClassDetailsEntity
{
    QString id;
    int begin_time = 0;
    int class_time = 0;
    int status = 0;
    int use_tool = 0;
    QString free_try;
    QString zoom_id;
    teacherDetailsInfoEntity teacher;
    materialDetailsInfoEntity materials;
    QList<studentDetailsInfoEntity> students;
    QList<resourceDetailsInfoEntity> resource;

    void readJson(const QJsonObject& json);
};

// The lesson memo page ("/Public/webUrl").
struct memoUrlInfo
{
    QString url;

    void readJson(const QJsonObject& json);
};

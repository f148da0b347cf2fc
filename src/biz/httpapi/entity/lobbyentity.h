#pragma once

#include "biz/httpapi/entity/classinfoentity.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The records of the student lobby: booked lessons, banners and notices.

// One day of the booked-class summary ("/PcStudents/getBookedClassListNew").
struct BriefBookedClassEntity
{
    int date_time = 0; // the day in the server's own form; passed back as "date"
    int class_num = 0; // lessons booked that day

    void readJson(const QJsonObject& json);
};

struct BookedMaterialInfo
{
    QString cname;
    QString tname;
    QString mname;
    QString pic;
    QString mdl;
    QString bdl;
    QString pdf_md5;
    QList<VoiceMaterial> voices;
    QList<VideoMaterial> videos;

    void readJson(const QJsonObject& json);
};

struct BookedTeacherInfo
{
    QString tid;
    QString nickname;
    QString skype;
    QString qq;
    QString pic;
    QString is_tester;
    QString catalog;

    void readJson(const QJsonObject& json);
};

struct BookedStudentInfo
{
    QString sid;
    QString nickname;
    QString skype;
    QString qq;
    QString pic;

    void readJson(const QJsonObject& json);
};

// Both keys are credentials: never log them.
struct BookedAgoraInfo
{
    QString class_key;
    QString media_key;
    int expired_time = 0;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("BookedAgoraInfo"); }
    void readJson(const QJsonObject& json);
};

// One booked lesson of a day ("/PcStudents/getBookedClass").
struct BookedCourseDetail
{
    QString id; // the class id
    QString begin_time;
    QString use_tool;
    QString status;
    QString free_try;
    QString class_type;
    QString type;
    QString cls_max_num;
    QString cls_app_num;
    BookedMaterialInfo materials;
    BookedTeacherInfo teacher;
    QList<BookedStudentInfo> students;
    BookedAgoraInfo agorainfo;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("BookedCourseDetail"); }
    void readJson(const QJsonObject& json);
};

// One lobby banner ("/Public/bannerList").
struct BannerEntity
{
    QString src; // picture address
    QString title;
    QString link; // page opened on click

    void readJson(const QJsonObject& json);
};

// One notice ("/Public/norvaleNotice", "/Public/allNotice"); id goes back in "/Public/readNotice".
struct NoticeEntity
{
    QString content;
    QString title;
    QString id;
    QString create_time;
    QString begin_time;
    QString status;

    void readJson(const QJsonObject& json);
};

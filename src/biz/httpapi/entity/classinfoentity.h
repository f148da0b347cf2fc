#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The records of the class information reply ("/PcClass/classInfo") and of the key renewal reply
// ("/PcClass/updateSdkSig"). Plain values; readJson reads them with the rules of jsonfieldtable.h.

// One teaching video. After reading, video_sm and voice always use "https://".
struct VideoMaterial
{
    QString id;
    QString video;
    QString video_sm;
    QString pic;
    QString name;
    QString voice;

    // video_sm when it is not empty, else video.
    QString getVideoUrl() const;
    QString toString() const;
    void readJson(const QJsonObject& json);
};

// One teaching audio file of a lesson's material.
struct VoiceMaterial
{
    QString id;
    QString voice; // address of the audio file
    QString sort;
    QString voice_md5;
    QString name;

    void readJson(const QJsonObject& json);
};

// The lesson's courseware.
struct ClassMaterialInfo
{
    QString mid;
    QString pdf;
    QString md5;
    QString pdf_tch;
    QString tch_md5;
    QString pic;
    QString mainurl;
    QString backurl;
    QString tch_mainurl;
    QString tch_backurl;
    QStringList voice;
    QStringList voice_name;
    QList<VideoMaterial> videos;

    void readJson(const QJsonObject& json);
};

struct ClassTeacherInfo
{
    QString tid;
    QString nickname;
    QString pic;
    QString txid; // the teacher's id in the live engine

    void readJson(const QJsonObject& json);
};

struct LastAwardsInfo
{
    QString sid;
    QString award_id;
    QString award_time;

    void readJson(const QJsonObject& json);
};

struct ClassStudentInfo
{
    QString id;
    QString nickname;
    QString like_num; // praise count, as text
    QString pic;
    QString age;
    QString grd_level;
    QString txid;
    LastAwardsInfo lastAwardsInfo;

    void readJson(const QJsonObject& json);
};

// The lesson's channel keys. All three keys are credentials: never log them.
struct AgoraInfo
{
    QString sig_key; // signalling login
    QString media_key; // live media channel join
    QString record_key; // recording channel
    int expired_time = 0;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("AgoraInfo"); }
    void readJson(const QJsonObject& json);
};

// Clock comparison of the class information request, all in milliseconds.
struct CsTsInfo
{
    double client_local_ts = 0;
    double server_local_ts = 0;
    double server_delay = 0;

    void readJson(const QJsonObject& json);
};

// Everything about one lesson that the classroom needs.
struct ClassInfoEntity
{
    QString class_id;
    QString room_id;
    QString begin_time; // seconds since the epoch, as text
    int class_time = 0; // minutes
    QString free_try;
    QString class_type;
    QString type;
    QString status;
    QString cls_max_num;
    QString cls_app_num;
    QString tch_plan_url;
    ClassMaterialInfo material;
    ClassTeacherInfo teacher;
    QList<ClassStudentInfo> students;
    AgoraInfo agorainfo;
    CsTsInfo cs_ts;
    int is_commented = 0; // 1: this student has reviewed the lesson

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("ClassInfoEntity"); }
    void readJson(const QJsonObject& json);
};

/*
 * Compile-time descriptions of the server calls, with no code of their own. The path is in the
 * form that BaseApis::getApiUrl takes, which puts the base and "/NV1" in front: on the main line
 * kStudentLogin becomes the main API origin plus "/new/NV1/PcStudents/login". The other fields say
 * how the arguments travel, how long to wait and whether the reply may be logged.
 */
#pragma once

// The endpoints of the operator's API that the client calls: method, path under "<line base>/NV1"
// and time-out in milliseconds (0: none, the request waits for the transport). A reply marked
// secret is a credential as a whole and never reaches a log.
enum class ApiMethod
{
    Get, // query parameters
    Post, // form body
    Multipart, // file part plus text parts
};

// The rows below are initialised by position, so the order of these fields is part of every row.
// Swapping or inserting a field means changing all of them.
struct ApiEndpoint
{
    ApiMethod method;
    // Starts with a slash, because getApiUrl joins its parts without adding a separator.
    const char* path;
    int timeoutMs;
    bool secretReply;
};

namespace ApiEndpoints {
inline constexpr ApiEndpoint kStudentLogin {ApiMethod::Post, "/PcStudents/login", 15000, true};
inline constexpr ApiEndpoint kTeacherLogin {ApiMethod::Post, "/PcTeacher/login", 15000, true};
inline constexpr ApiEndpoint kBookedClassList {ApiMethod::Get, "/PcStudents/getBookedClassListNew", 0, false};
inline constexpr ApiEndpoint kBookedCourseDetails {ApiMethod::Get, "/PcStudents/getBookedClass", 0, true};
// Secret because the reply includes AgoraInfo, whose channel keys are credentials.
inline constexpr ApiEndpoint kClassInfo {ApiMethod::Get, "/PcClass/classInfo", 10000, true};
inline constexpr ApiEndpoint kClassIo {ApiMethod::Post, "/PcClass/classIo", 0, false};
// A key renewal returns fresh channel keys, so it is as secret as the class information itself.
inline constexpr ApiEndpoint kUpdateSdkSig {ApiMethod::Post, "/PcClass/updateSdkSig", 0, true};
inline constexpr ApiEndpoint kStudentFastLandToken {ApiMethod::Get, "/PcStudents/fastLandToken", 10000, true};
inline constexpr ApiEndpoint kTeacherFastLandToken {ApiMethod::Get, "/PcTeacher/fastLandToken", 15000, true};
inline constexpr ApiEndpoint kBannerList {ApiMethod::Get, "/Public/bannerList", 0, false};
inline constexpr ApiEndpoint kStudentNotice {ApiMethod::Get, "/Public/norvaleNotice", 0, false};
inline constexpr ApiEndpoint kAllNotice {ApiMethod::Get, "/Public/allNotice", 0, false};
inline constexpr ApiEndpoint kReadNotice {ApiMethod::Post, "/Public/readNotice", 0, false};
inline constexpr ApiEndpoint kHasPermissionSupervise {
    ApiMethod::Get, "/Supervise/hasPermissionSupervise", 0, false};
inline constexpr ApiEndpoint kClickLike {ApiMethod::Post, "/ClassRecords/clickLike", 0, false};
inline constexpr ApiEndpoint kSaveChatContents {ApiMethod::Post, "/Public/saveChatContents", 0, false};
inline constexpr ApiEndpoint kChatPic {ApiMethod::Multipart, "/Public/chatPic", 0, false};
inline constexpr ApiEndpoint kTranslate {ApiMethod::Get, "/Message/translate", 10000, false};
inline constexpr ApiEndpoint kLogEvent {ApiMethod::Post, "/Public/kv", 0, false};
// With 0 there is no limit of its own, so a large file on a slow connection is not cut off by this
// value.
inline constexpr ApiEndpoint kLogUpload {ApiMethod::Multipart, "/Public/pcLogUpload", 0, false};
inline constexpr ApiEndpoint kCheckUpgrade {ApiMethod::Get, "/Public/norvaleVersion", 0, false};
inline constexpr ApiEndpoint kCheckChangeClass {ApiMethod::Get, "/PcTeacher/checkChangeClass", 10000, false};
inline constexpr ApiEndpoint kTeacherClassInfo {ApiMethod::Get, "/PcTeacher/getClassInfo", 0, false};
inline constexpr ApiEndpoint kScheduleByDay {ApiMethod::Get, "/PcTeacher/getScheduleByDay", 0, false};
inline constexpr ApiEndpoint kWebUrl {ApiMethod::Get, "/Public/webUrl", 0, false};
inline constexpr ApiEndpoint kSaveAwardRecord {ApiMethod::Post, "/PKV1/Awards/saveAwardRecord", 0, false};
} // namespace ApiEndpoints

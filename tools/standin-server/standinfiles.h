#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// Small media files that the stand-in operator API makes itself, so it needs no sample files: a
// courseware PDF with one text line per page, a tone as WAV, and drawn pictures for banners, lesson
// covers and avatars (shapes only, no text, so they
// need no fonts). Each is a fixed function of its arguments.
namespace StandInFiles {
QByteArray coursewarePdf(const QString& title, int pageCount);
QByteArray toneWav(int milliseconds, int frequencyHz);
// A banner: a diagonal gradient between the two colours with soft circles and a row of stars.
QByteArray bannerPng(const QColor& from, const QColor& to, int width, int height);
// A lesson's cover: a gradient from top to bottom with an open book and a ribbon under it.
QByteArray coverPng(const QColor& from, const QColor& to, int width, int height);
// A round portrait: a head and shoulders in white on a disc of the colour, transparent around it.
QByteArray avatarPng(const QColor& colour, int size);

// The lessons' teaching media, made at build time by scripts/make-media: a WebM video with sound
// (colour bars moving one step a second, a tone) and an Ogg Vorbis tune, with their lengths in
// seconds as text (what "?avinfo" answers).
struct LessonMedia
{
    QByteArray video;
    QString videoSeconds;
    QByteArray song;
    QString songSeconds;
};
LessonMedia lessonMedia();
} // namespace StandInFiles

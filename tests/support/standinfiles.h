#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// Small media files that the stand-in operator API makes itself, so it needs no sample files: a
// courseware PDF with one text line per page, a tone as WAV, a picture as PNG and a short
// Motion-JPEG AVI video. Each is a fixed function of its arguments.
namespace StandInFiles {
QByteArray coursewarePdf(const QString& title, int pageCount);
QByteArray toneWav(int milliseconds, int frequencyHz);
QByteArray picturePng(const QColor& colour, int width, int height);
QByteArray colourBarsAvi(int frameCount, int framesPerSecond, int width, int height);
} // namespace StandInFiles

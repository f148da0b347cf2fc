#pragma once

class QMediaPlayer;
class QObject;

// Makes the toolkit's media players (Qt Multimedia over GStreamer) of the teaching media and the
// short sounds; a player is made only when something is about to play.
//
// Before the first player the video output is settled. Each new player looks for a sink that draws
// into a window (for its video widget and its video window) and, where the X sinks are missing or
// do not work, tries every installed sink that can draw into a window: the console's kmssink among
// them waits in libdrm about 1.3 s per try on a machine without a DRM device (no /dev/dri), which
// froze the interface for about 2.75 s per player. kmssink draws on the bare console and never
// into a desktop's window, so it is kept out of that choice: a player draws through an X sink
// where one works and otherwise through Qt's own renderer inside the video widget.
namespace MediaPlayerFactory {

QMediaPlayer* create(QObject* parent);

// Starts the media library off the interface thread, for a lesson's start: settles the video
// output and loads what a first player needs (its playback elements, the desktop's audio output),
// so that the first player made on the interface thread costs no more than a later one. Returns at
// once; a player made meanwhile waits only for the settling.
void prepareInBackground();

} // namespace MediaPlayerFactory

#pragma once

class MediaPlayer;
class QObject;

// Makes the media players of the teaching media and the short sounds (MediaPlayer, from the media
// module libnorvale-media.so on Qt Multimedia); a player is made only when something is about to
// play. The module loads with the first player or preparation: a missing module is logged once
// with the reason, and then no player is made (the lesson goes on without its sounds and videos).
namespace MediaPlayerFactory {

// A new player owned by parent; null when the media module cannot be loaded.
MediaPlayer* create(QObject* parent);

// Loads the media module and starts the media library off the interface thread, for a lesson's
// start: settles the video output and loads what a first player needs (its playback elements, the
// desktop's audio output), so that the first player made on the interface thread costs no more
// than a later one. Returns at once.
void prepareInBackground();

} // namespace MediaPlayerFactory

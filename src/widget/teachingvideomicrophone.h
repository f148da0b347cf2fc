#pragma once

// The own microphone while a teaching video plays: held back (the others do not hear the room over
// the video) and given back as it was. The hold is apart from the microphone's mute, so releasing
// it never opens a microphone that the user or the teacher closed before or during the video. Each
// change also tells the classroom whether a course video plays (SignalQueueMgr::signalplayingVideo).
namespace TeachingVideoMicrophone {
void muteSelfAudio();
void unmuteSelfAudio();
} // namespace TeachingVideoMicrophone

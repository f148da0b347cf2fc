#pragma once

#include <QString>
#include <optional>

// Which parts of a video tile's tool bar show. A part without a value keeps its current state.
struct VideoToolButtonsState
{
    std::optional<bool> background; // "widget_bg": the speaking level with the audio button in it
    std::optional<bool> drawButton; // "btnDraw" (student tool bar)
    std::optional<bool> praiseButton; // "btnPraise" (student tool bar)
    std::optional<bool> spacer; // "widget_spacer" (student tool bar)
    std::optional<bool> videoButton; // "btnVideo" (teacher tool bar)
    std::optional<bool> audioEnabled; // "btnAudio" enabled

    // "bg:1 draw:0 praise:- ..." in field order, '-' for a part left as it is; for logs and tests.
    QString describe() const;
    bool operator==(const VideoToolButtonsState& other) const;
};

// The tool bar a tile carries: a student's tile the student tool bar, the teacher's tile the
// teacher tool bar.
enum class VideoToolKind
{
    Student,
    Teacher,
};

namespace VideoToolButtons {
// The tool bar of a member who is (or is not) in the channel, in the student or the teacher build,
// shown big or not, with the buttons asked visible (mouse over the tile) or not. Outside the channel
// only the level indicator and the member's buttons are hidden. In the student build the bars show
// only the speaking level, with the audio button disabled. In the teacher build the student bar
// offers drawing and praise while visible (nothing while big); the teacher bar the camera button.
VideoToolButtonsState compute(VideoToolKind kind, bool studentBuild, bool big, bool visible, bool inChannel);
} // namespace VideoToolButtons

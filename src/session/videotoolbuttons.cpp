/*
 * Works out which parts of a tile's tool bar to show, hide or leave alone, from facts about the
 * tile and its member. The rules depend on their arguments alone and share no state. compute
 * starts with every part unset and assigns just those it decides on; describe then turns such a
 * result into text, and the equality operator compares two of them.
 */
#include "session/videotoolbuttons.h"

#include <QStringList>

namespace {
// Three outcomes: true gives "draw:1", false "draw:0" and no value "draw:-". The value is tested
// before it is read, since reading an unset optional is undefined.
QString part(const char* name, const std::optional<bool>& value)
{
    return QLatin1String(name) + QLatin1Char(':')
        + (value ? QLatin1Char(*value ? '1' : '0') : QLatin1Char('-'));
}
} // namespace

QString VideoToolButtonsState::describe() const
{
    return QStringList {part("bg", background), part("draw", drawButton), part("praise", praiseButton),
        part("spacer", spacer), part("video", videoButton), part("audio", audioEnabled)}
        .join(QLatin1Char(' '));
}

bool VideoToolButtonsState::operator==(const VideoToolButtonsState& other) const
{
    // Comparing the optionals themselves keeps unset apart from false: hiding a button is not
    // equal to leaving it as it is.
    return background == other.background && drawButton == other.drawButton
        && praiseButton == other.praiseButton && spacer == other.spacer && videoButton == other.videoButton
        && audioEnabled == other.audioEnabled;
}

VideoToolButtonsState VideoToolButtons::compute(
    VideoToolKind kind, bool studentBuild, bool big, bool visible, bool inChannel)
{
    VideoToolButtonsState state;
    if (kind == VideoToolKind::Student) {
        // spacer and audioEnabled stay unset on this path, so leaving the channel does not reset
        // them.
        if (!inChannel) {
            state.drawButton = false;
            state.praiseButton = false;
            state.background = false;
            return state;
        }
        state.background = true;
        if (studentBuild) {
            state.drawButton = false;
            state.praiseButton = false;
            state.audioEnabled = false;
            state.spacer = false;
        } else if (big) {
            // Replaces the true set above, so a big tile gives "bg:0 draw:0 praise:0 spacer:1
            // video:- audio:-". The student build is tested first, so there the size makes no
            // difference.
            state.background = false;
            state.drawButton = false;
            state.praiseButton = false;
            state.spacer = true;
        } else {
            state.drawButton = visible;
            state.praiseButton = visible;
            state.spacer = false;
        }
        return state;
    }
    if (!inChannel) {
        state.videoButton = false;
        state.background = false;
        return state;
    }
    state.background = true;
    if (studentBuild) {
        state.videoButton = false;
        state.audioEnabled = false;
    } else {
        state.videoButton = visible;
    }
    return state;
}

/*
 * Compares Control with the mode: equal sends, different starts a new line, and other keys pass
 * through.
 */
#include "session/chatsendkeys.h"

ChatSendKeys::Action ChatSendKeys::actionFor(bool ctrlEnterMode, int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Enter && key != Qt::Key_Return)
        return Action::Pass;
    const bool withControl = modifiers.testFlag(Qt::ControlModifier);
    return withControl == ctrlEnterMode ? Action::Send : Action::NewLine;
}

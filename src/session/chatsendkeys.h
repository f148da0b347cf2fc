#pragma once

#include <Qt>

// What Enter does in the chat's text box. In Enter mode Enter (with or without Shift or any other
// modifier but Control) sends and Ctrl+Enter starts a new line; in Ctrl+Enter mode the two swap.
class ChatSendKeys
{
public:
    enum class Action
    {
        Pass, // not Enter: the text box handles the key
        Send,
        NewLine,
    };

    static Action actionFor(bool ctrlEnterMode, int key, Qt::KeyboardModifiers modifiers);
};

#pragma once

#include "session/lessoncontext.h"

// What a mode page asks of the classroom window that shows it. The window hands itself over as
// this when a page is entered or starts the lesson; a page needs nothing else of the window.
class ClassModeHost
{
public:
    virtual ~ClassModeHost() = default;
    // The running lesson; null before the start and after the close.
    virtual const LessonPtr& lesson() const = 0;
};

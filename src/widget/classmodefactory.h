#pragma once

class ClassModePage;
class WidgetClassMode;
class WidgetClassRoom;

// Makes the classroom window's three mode pages, each with the window as parent. The one place
// that decides which page class serves which mode and role; a page that does not exist (yet) is
// null, and the window then runs without that mode.
class ClassModeFactory
{
public:
    virtual ~ClassModeFactory() = default;
    // The class page (mode 0) of the build role (and of a supervision start).
    virtual ClassModePage* createClassWidget(WidgetClassRoom* room) = 0;
    // The prize page (mode 1) of the build role.
    virtual WidgetClassMode* createPrizeMode(WidgetClassRoom* room) = 0;
    // The full-video page (mode 2).
    virtual WidgetClassMode* createFullMode(WidgetClassRoom* room) = 0;
};

// The pages of this program.
class DefaultClassModeFactory : public ClassModeFactory
{
public:
    ClassModePage* createClassWidget(WidgetClassRoom* room) override;
    WidgetClassMode* createPrizeMode(WidgetClassRoom* room) override;
    WidgetClassMode* createFullMode(WidgetClassRoom* room) override;
};

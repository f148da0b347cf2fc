/*
 * Picks the page and mode widgets of a classroom window by role: isStudentApp() equal to 1 gives
 * the student versions, any other value the teacher's, while the full mode is the same for both.
 * Each call makes a new widget and passes it the room.
 */
#include "widget/classmodefactory.h"

#include "role/buildrole.h"
#include "widget/fullmodelwidget.h"
#include "widget/student/prizemodelwidgetstu.h"
#include "widget/student/studentclasswidget.h"
#include "widget/student/supervisionclass.h"
#include "widget/student/supervisionclasswidget.h"
#include "widget/teacher/prizemodelwidget.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/widgetclassroom.h"

ClassModePage* DefaultClassModeFactory::createClassWidget(WidgetClassRoom* room)
{
    if (isStudentApp() == 1) {
        // The supervision flag is asked only for the student role, so it has no effect on a
        // teacher's page.
        if (SupervisionClass::getSupervisionClassFlag())
            return new SupervisionClassWidget(room);
        return new StudentClassWidget(room);
    }
    return new TeacherClassWidget(room);
}

WidgetClassMode* DefaultClassModeFactory::createPrizeMode(WidgetClassRoom* room)
{
    if (isStudentApp() == 1)
        return new PrizemodelwidgetStu(room);
    return new PrizeModelWidget(room);
}

WidgetClassMode* DefaultClassModeFactory::createFullMode(WidgetClassRoom* room)
{
    return new FullModelWidget(room);
}

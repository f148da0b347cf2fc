#pragma once

#include "session/lessoncontext.h"
#include "widget/widgetclassmode.h"

#include <QString>
#include <QVector>

struct ClassInfoEntity;

// What the classroom window asks of its class page (mode 0) beyond the mode-page operations: the
// page is built in two steps (constructor, init), starts the lesson (signalling, MQTT and media
// joins) in StartClass, keeps the day's class ids, and says whether it holds a lesson. The class
// page of each role derives from this.
class ClassModePage : public WidgetClassMode
{
    Q_OBJECT
public:
    explicit ClassModePage(QWidget* parent = nullptr);
    ~ClassModePage() override;

    // Builds the page's parts after construction.
    virtual void init() = 0;
    // Starts the lesson of info in the page, which keeps lesson (the window's context) until the
    // lesson ends; isSwitch when it follows the previous lesson at once.
    virtual void StartClass(ClassModeHost* host, LessonPtr lesson, const ClassInfoEntity& info, bool isSwitch)
        = 0;
    virtual void setClassIdList(const QVector<QString>& classIds) = 0;
    // The lesson the page holds; empty when none.
    virtual QString getClassId() const = 0;
    // True from StartClass until destoryMode.
    virtual bool isInClass() const = 0;

signals:
    // The classroom window minimises / toggles maximised and normal on these.
    void signal_minWindow();
    void signal_normalWindow();
};

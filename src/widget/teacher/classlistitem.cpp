/*
 * Shows one lesson's time and state, taking the words, colours and badge style from
 * TeacherLobbyRules. setClassInfo must come before setSelected has a meaning, because the colours
 * depend on the stored m_state.
 */
#include "widget/teacher/classlistitem.h"

#include "session/teacher/teacherlobbyrules.h"
#include "ui_classlistitem.h"

#include <QDateTime>
#include <QtDebug>

ClassListItem::ClassListItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ClassListItem)
{
    ui->setupUi(this);
}

ClassListItem::~ClassListItem()
{
    delete ui;
}

int ClassListItem::classState(int status, bool started)
{
    return TeacherLobbyRules::classState(status, started);
}

QString ClassListItem::stateText(int state)
{
    return TeacherLobbyRules::stateText(state);
}

void ClassListItem::setClassInfo(const TeacherClassListEntity& lesson)
{
    setClassInfo(lesson, QDateTime::currentSecsSinceEpoch());
}

void ClassListItem::setClassInfo(const TeacherClassListEntity& lesson, qint64 nowSecs)
{
    // Both are epoch seconds: with a begin_time of 1000, 999 is not started and 1000 is.
    const bool started = nowSecs >= lesson.begin_time;
    m_state = classState(lesson.status, started);
    ui->labelTime->setText(TeacherLobbyRules::beijingTimeText(lesson.begin_time));
    m_beginTime = lesson.begin_time;
    ui->labelEmtey->hide();
    ui->labelClassState->setText(stateText(m_state));
    // Must follow the new m_state, or a refilled row would keep the colours of its old state.
    setSelected(false);
    m_classId = lesson.id;
    qInfo("setClassInfo classId:%s", qUtf8Printable(m_classId));
}

void ClassListItem::setSelected(bool selected)
{
    // Selecting changes only the badge here; the text colour is written on deselecting.
    if (!selected)
        setStyleSheet(QStringLiteral("color: %1;").arg(TeacherLobbyRules::rowTextColor(m_state)));
    ui->labelClassState->setStyleSheet(TeacherLobbyRules::badgeStyle(m_state, selected));
}

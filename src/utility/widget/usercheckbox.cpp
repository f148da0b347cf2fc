/*
 * Relays each state change of the box together with the uid held at that moment, empty until
 * setUid.
 */
#include "utility/widget/usercheckbox.h"

#include <QtDebug>

UserCheckBox::UserCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::stateChanged, this, &UserCheckBox::slot_stateChanged);
}

void UserCheckBox::slot_stateChanged(int arg)
{
    qInfo() << "stateChanged arg:" << arg;
    emit signal_stateChanged(m_uid, arg != 0);
}

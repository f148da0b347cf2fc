#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// The devices of one class (speakers, microphones or cameras) as the live engine reports them:
// each entry is {name, id}; then the name and id of the device in use (empty until one is chosen).
struct ZoLiveDeviceList
{
    QVector<QPair<QString, QString>> devices;
    QString selectedName;
    QString selectedId;
};

#pragma once

#include <QJsonObject>
#include <QString>

// The "data" of the version check ("/Public/norvaleVersion"). Every field is read leniently as text
// (a number becomes its decimal text); an absent key leaves it empty.
struct CheckUpgradeEntity
{
    QString needupdate; // "1" when a newer version exists
    QString isforce; // kept; nothing depends on it
    QString updateInfo; // release notes shown to the user
    QString download; // address of the installer

    static QString jsonTypeName() { return QStringLiteral("CheckUpgradeEntity"); }
    void readJson(const QJsonObject& json);
};

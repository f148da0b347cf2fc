#pragma once

#include "appversion.h"

#include <QAtomicPointer>
#include <QColor>
#include <QMutex>
#include <QObject>
#include <QString>
#include <array>

// APP_VERSION (appversion.h, generated from the project version): the client version as the
// server, the logs and the stored files know it.

// Keys of the per-user settings store; each stored value is a compact JSON text.
extern const QString LOGIN_INFO_KEY; // "login/info", the login window's saved form
extern const QString QUIT_INFO_KEY; // "quit/info", the close-button choice
extern const QString ENHANCE_MULTIPLE_KEY; // "enhance/multiple", the playback volume multiple

// Appended, with a fresh UUID, to the final path of a file while it downloads.
extern const QString TEMP_DOWNLOAD_PREFIX;

// Guards the creation of the UI text table (Translatelanguage::instance); not recursive.
extern QMutex g_textTableMutex;
// Where the UI text table keeps its one instance. An exit handler registered with the constants
// deletes the object stored here, if any, when the process ends.
extern QAtomicPointer<QObject> g_textTableInstance;

// The twelve pen colours. An index means the same colour in the colour table and in the three image
// tables, whose entries are file names under ":/image/class/".
constexpr int PEN_COLOR_COUNT = 12;
extern const std::array<QColor, PEN_COLOR_COUNT> PenColorTable;
extern const std::array<QString, PEN_COLOR_COUNT> PenColorImageTable; // palette buttons
extern const std::array<QString, PEN_COLOR_COUNT> ColorBtnImageTable; // student tool strip
extern const std::array<QString, PEN_COLOR_COUNT> ColorBtnImageTableTeacher; // teacher tool strip

// A flower picture with the size of the image itself, in pixels.
struct FlowerImageInfo
{
    QString imagePath;
    int width;
    int height;
};
extern const std::array<FlowerImageInfo, 7> FlowerImageTable; // praise effect
extern const std::array<FlowerImageInfo, 14> PrizeFlowerImageTable; // prize mode; starts with the 7 above

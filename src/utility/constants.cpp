/*
 * Defines the constants shared across the program, along with the lock and the pointer used by the
 * UI text table. Within this file the objects are initialised from top to bottom, and two places
 * depend on it: the exit handler is registered before the tables are made, and the praise flowers
 * are copied from the finished prize flowers. Static initialisers in other source files cannot
 * count on these objects being ready.
 */
#include "utility/constants.h"

#include <cstdlib>

const QString LOGIN_INFO_KEY = QStringLiteral("login/info");
const QString QUIT_INFO_KEY = QStringLiteral("quit/info");
const QString ENHANCE_MULTIPLE_KEY = QStringLiteral("enhance/multiple");

const QString TEMP_DOWNLOAD_PREFIX = QStringLiteral(".mirelo");

QMutex g_textTableMutex;
// Held as a plain QObject, so the table's own class need not be known here; QObject's virtual
// destructor makes deleting through this pointer work.
QAtomicPointer<QObject> g_textTableInstance(nullptr);

namespace {
void deleteTextTable()
{
    // The pointer is swapped for null before the object is deleted, so code that looks during the
    // destruction finds null, and a second call deletes nothing.
    delete g_textTableInstance.fetchAndStoreOrdered(nullptr);
}

// Registered while the constants are made, so it runs after every handler registered later.
struct TextTableCleanup
{
    // Exit handlers and the destructors of static objects run in reverse order of registration and
    // construction. The tables below are therefore gone when the handler runs, while the keys and
    // the mutex above still exist; the text table's destructor must not use those tables.
    TextTableCleanup() { std::atexit(&deleteTextTable); }
} g_textTableCleanup;
} // namespace

// The row order ties four tables together: index 5 is this blue, "blue.png", "btnBlue.png" and
// "btnBlue_t.png". Move a colour in all four at once. A row left out still compiles, because the
// array fills up with default values: an invalid colour here, an empty name in the image tables.
const std::array<QColor, PEN_COLOR_COUNT> PenColorTable = {
    QColor(0xF5, 0x43, 0x30), // red
    QColor(0xBE, 0x46, 0x14), // brown
    QColor(0xFF, 0x78, 0x12), // orange
    QColor(0xFF, 0xDE, 0x16), // yellow
    QColor(0xBE, 0x6E, 0xE6), // purple
    QColor(0x1E, 0x65, 0xF2), // blue
    QColor(0x1E, 0xDA, 0xB4), // cyan
    QColor(0x67, 0xE8, 0x1F), // lime
    QColor(0xFA, 0x8C, 0xBE), // pink
    QColor(0x00, 0x00, 0x00), // black
    QColor(0x77, 0x77, 0x77), // gray
    QColor(0xFF, 0xFF, 0xFF), // white
};

const std::array<QString, PEN_COLOR_COUNT> PenColorImageTable = {
    QStringLiteral("red.png"),
    QStringLiteral("brown.png"),
    QStringLiteral("orange.png"),
    QStringLiteral("yellow.png"),
    QStringLiteral("purple.png"),
    QStringLiteral("blue.png"),
    QStringLiteral("cyan.png"),
    QStringLiteral("lime.png"),
    QStringLiteral("pink.png"),
    QStringLiteral("black.png"),
    QStringLiteral("gray.png"),
    QStringLiteral("white.png"),
};

const std::array<QString, PEN_COLOR_COUNT> ColorBtnImageTable = {
    QStringLiteral("btnRed.png"),
    QStringLiteral("btnBrown.png"),
    QStringLiteral("btnOrange.png"),
    QStringLiteral("btnYellow.png"),
    QStringLiteral("btnPurple.png"),
    QStringLiteral("btnBlue.png"),
    QStringLiteral("btnCyan.png"),
    QStringLiteral("btnLime.png"),
    QStringLiteral("btnPink.png"),
    QStringLiteral("btnBlack.png"),
    QStringLiteral("btnGray.png"),
    QStringLiteral("btnWhite.png"),
};

// These are the student strip's names with "_t" before the extension, so both sets can lie in the
// same folder.
const std::array<QString, PEN_COLOR_COUNT> ColorBtnImageTableTeacher = {
    QStringLiteral("btnRed_t.png"),
    QStringLiteral("btnBrown_t.png"),
    QStringLiteral("btnOrange_t.png"),
    QStringLiteral("btnYellow_t.png"),
    QStringLiteral("btnPurple_t.png"),
    QStringLiteral("btnBlue_t.png"),
    QStringLiteral("btnCyan_t.png"),
    QStringLiteral("btnLime_t.png"),
    QStringLiteral("btnPink_t.png"),
    QStringLiteral("btnBlack_t.png"),
    QStringLiteral("btnGray_t.png"),
    QStringLiteral("btnWhite_t.png"),
};

// Unlike the colour tables, these rows hold full resource paths. The sizes are stored, not read
// from the images, so a replaced picture needs its row updated. Reordering the first seven rows
// changes the praise flowers too.
const std::array<FlowerImageInfo, 14> PrizeFlowerImageTable = {{
    {QStringLiteral(":/image/class/flower1.png"), 18, 10},
    {QStringLiteral(":/image/class/flower2.png"), 28, 41},
    {QStringLiteral(":/image/class/flower3.png"), 28, 41},
    {QStringLiteral(":/image/class/flower4.png"), 11, 39},
    {QStringLiteral(":/image/class/flower5.png"), 18, 60},
    {QStringLiteral(":/image/class/flower6.png"), 42, 47},
    {QStringLiteral(":/image/class/flower7.png"), 64, 71},
    {QStringLiteral(":/image/class/flower8.png"), 29, 16},
    {QStringLiteral(":/image/class/flower9.png"), 36, 18},
    {QStringLiteral(":/image/class/flower10.png"), 21, 21},
    {QStringLiteral(":/image/class/flower11.png"), 33, 32},
    {QStringLiteral(":/image/class/flower12.png"), 34, 33},
    {QStringLiteral(":/image/class/flower13.png"), 22, 21},
    {QStringLiteral(":/image/class/flower14.png"), 41, 39},
}};

namespace {
// The praise flowers are the first seven prize flowers (defined above, so already made).
std::array<FlowerImageInfo, 7> firstSevenPrizeFlowers()
{
    std::array<FlowerImageInfo, 7> rows;
    // The smaller array sets the limit, so rows 0 to 6 are copied and the last seven prize flowers
    // are left out.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = PrizeFlowerImageTable[i];
    return rows;
}
} // namespace

// Must stay below PrizeFlowerImageTable: placed above it, the copy would read strings that are not
// constructed yet.
const std::array<FlowerImageInfo, 7> FlowerImageTable = firstSevenPrizeFlowers();

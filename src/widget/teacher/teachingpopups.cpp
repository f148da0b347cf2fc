/*
 * Opens, closes and positions one pop-up per teaching kind and keeps the tool strip's buttons in
 * step with them. A press goes through toggle, which either closes the open pop-up or asks the
 * factory for a new one, wires its close signal and places it. Each close signal ends in closed,
 * which forgets the pop-up and resets the strip. The geometry is worked out by static functions
 * from plain sizes, and place feeds them the page's current measures.
 */
#include "widget/teacher/teachingpopups.h"

#include "utility/widget/basemainwidget.h"
#include "widget/teacher/widgetinteractionteacher.h"

#include <QPushButton>
#include <QtDebug>

namespace {
constexpr int kGapAboveToolRow = 24;
constexpr int kGapBesidePalette = 5;

// Indexed by Kind, so the order must stay plan, video, audio, as in the tables below.
const char* const kClickLogs[]
    = {"slot_plan_btn_clicked", "slot_video_btn_clicked", "slot_audio_btn_clicked"};
const char* const kCloseLogs[] = {"slot_close_plan", "slot_close_video", "slot_close_audio"};

int heightOf(const QWidget* page, const char* name)
{
    const QWidget* child = page->findChild<QWidget*>(QLatin1String(name));
    return child ? child->height() : 0;
}

// Without the named child the full page width stands in, so centring still works; heightOf falls
// back to 0 instead.
int widthOf(const QWidget* page, const char* name)
{
    const QWidget* child = page->findChild<QWidget*>(QLatin1String(name));
    return child ? child->width() : page->width();
}
} // namespace

QPoint TeachingPopups::aboveToolRow(const QSize& size, int boardWidth, int toolHeight, int pageHeight)
{
    return QPoint(
        (boardWidth - size.width()) / 2, pageHeight - toolHeight - size.height() - kGapAboveToolRow);
}

TeachingPopups::Placement TeachingPopups::placement(
    const QSize& popupSize, const QSize* palette, int boardWidth, int toolHeight, int pageHeight)
{
    Placement result;
    if (!palette) {
        result.popup = aboveToolRow(popupSize, boardWidth, toolHeight, pageHeight);
        return result;
    }
    result.movesPalette = true;
    result.palette = aboveToolRow(*palette, boardWidth, toolHeight, pageHeight);
    // With a board 1000 wide, a page 800 high, a tool row of 60, a 200x100 palette and a 400x300
    // pop-up, the palette goes to (400, 616) and the pop-up to (605, 416); both end at 716.
    result.popup = QPoint(result.palette.x() + palette->width() + kGapBesidePalette,
        result.palette.y() + palette->height() - popupSize.height());
    return result;
}

TeachingPopups::TeachingPopups(
    QWidget* page, WidgetInteractionTeacher* strip, QWidget* palette, Factory factory, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_strip(strip)
    , m_palette(palette)
    , m_factory(std::move(factory))
{
}

TeachingPopups::~TeachingPopups() = default;

void TeachingPopups::toggle(Kind kind, QPushButton* button)
{
    qInfo("%s", kClickLogs[kind]);
    if (m_strip)
        m_strip->enableOnlyTeachingBtn(button);
    if (BaseMainWidget* open = m_popups[size_t(kind)]) {
        open->close(); // its close signal resets the strip
        return;
    }
    BaseMainWidget* popup = m_factory ? m_factory(kind, m_page) : nullptr;
    if (!popup) {
        qWarning("%s: this pop-up is not available", kClickLogs[kind]);
        if (m_strip)
            m_strip->resetTeachingBtns();
        return;
    }
    popup->setAttribute(Qt::WA_DeleteOnClose);
    m_popups[size_t(kind)] = popup;
    static constexpr void (TeachingPopups::*kCloseSlots[])() = {&TeachingPopups::slot_close_plan,
        &TeachingPopups::slot_close_video, &TeachingPopups::slot_close_audio};
    connect(popup, &BaseMainWidget::signal_close, this, kCloseSlots[kind]);
    place(popup);
}

void TeachingPopups::placeOpenPopups()
{
    for (const QPointer<BaseMainWidget>& popup : m_popups) {
        if (popup)
            place(popup);
    }
}

void TeachingPopups::slot_close_plan()
{
    closed(Plan);
}

void TeachingPopups::slot_close_video()
{
    closed(Video);
}

void TeachingPopups::slot_close_audio()
{
    closed(Audio);
}

void TeachingPopups::closed(Kind kind)
{
    qInfo("%s", kCloseLogs[kind]);
    // Cleared by hand because delete-on-close destroys the widget later; until then the pointer
    // would still count as an open pop-up.
    m_popups[size_t(kind)].clear();
    if (m_strip)
        m_strip->resetTeachingBtns();
}

void TeachingPopups::place(BaseMainWidget* popup)
{
    // Visibility is asked relative to the page, so a palette that is not hidden itself counts even
    // while the page is not on screen.
    const bool paletteShows = m_palette && m_palette->isVisibleTo(m_page);
    const QSize paletteSize = paletteShows ? m_palette->size() : QSize();
    const Placement where = placement(popup->size(), paletteShows ? &paletteSize : nullptr,
        widthOf(m_page, "widget_wb"), heightOf(m_page, "widget_tool"), m_page->height());
    if (where.movesPalette)
        m_palette->move(where.palette);
    popup->move(where.popup);
    popup->show();
    popup->raise();
}

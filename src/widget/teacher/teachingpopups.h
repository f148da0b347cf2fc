#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>

class BaseMainWidget;
class QPushButton;
class WidgetInteractionTeacher;

// The teacher's three teaching pop-ups on the class page: the lesson plan, the teaching videos and
// the teaching audio. A button of the tool strip opens its pop-up (the other two buttons are
// disabled meanwhile) and a second press closes it; whenever a pop-up closes, by its own close
// button or by the strip, the strip's teaching buttons are enabled and unchecked again. An open
// pop-up sits above the tool row in the middle of the board, or beside the colour palette while the
// palette shows. GUI thread only.
class TeachingPopups : public QObject
{
    Q_OBJECT
public:
    enum Kind
    {
        Plan = 0,
        Video = 1,
        Audio = 2,
    };
    // Makes the pop-up of kind with parent and gives it its data; null when that pop-up cannot be
    // shown.
    using Factory = std::function<BaseMainWidget*(Kind kind, QWidget* parent)>;

    // Where a pop-up goes: popup, and palette when the palette is moved with it.
    struct Placement
    {
        QPoint popup;
        bool movesPalette = false;
        QPoint palette;
    };
    // The class page's rule for its palette, applied to a widget of size: centred on the board
    // (boardWidth wide), its bottom 24 pixels above the tool row (toolHeight high) at the bottom of
    // the page (pageHeight high).
    static QPoint aboveToolRow(const QSize& size, int boardWidth, int toolHeight, int pageHeight);
    // A pop-up of popupSize: by the palette rule when no palette shows (palette null); otherwise the
    // palette goes by the rule and the pop-up to its right, 5 pixels apart, bottoms aligned.
    static Placement placement(
        const QSize& popupSize, const QSize* palette, int boardWidth, int toolHeight, int pageHeight);

    // page: the class page (parent of the pop-ups; its "widget_wb" and "widget_tool" give the
    // measures); strip: its teacher strip; palette: its colour palette (either may be null).
    TeachingPopups(QWidget* page, WidgetInteractionTeacher* strip, QWidget* palette, Factory factory,
        QObject* parent = nullptr);
    ~TeachingPopups() override;

    // A press of the teaching button of kind: closes its pop-up when open, else opens it.
    void toggle(Kind kind, QPushButton* button);
    BaseMainWidget* popup(Kind kind) const { return m_popups[size_t(kind)]; }
    // Places the open pop-ups again (the page was resized, the palette showed or hid).
    void placeOpenPopups();

public slots:
    void slot_close_plan();
    void slot_close_video();
    void slot_close_audio();

private:
    void closed(Kind kind);
    void place(BaseMainWidget* popup);

    QWidget* m_page;
    QPointer<WidgetInteractionTeacher> m_strip;
    QPointer<QWidget> m_palette;
    Factory m_factory;
    std::array<QPointer<BaseMainWidget>, 3> m_popups;
};

/*
 * Fills a grid with colour buttons and moves one selection among them. A click arrives in
 * onSelecteColor and a colour set from code in setPenColor; both end in selectColor, which
 * restyles the buttons and emits the colour, then its index. The selection lives in the buttons'
 * own flags, so selectedIndex searches for it.
 */
#include "widget/widgetcolorpallet.h"

#include "mgr/actionlog.h"
#include "ui_widgetcolorpallet.h"
#include "utility/constants.h"

#include <QtDebug>

namespace {
// Rows times columns is 12, so PenColorTable and PenColorImageTable must both cover indexes 0 to
// 11.
constexpr int kRows = 3;
constexpr int kColumns = 4;
} // namespace

ColorButton::ColorButton(int index, const QString& styleSheet, const QColor& color)
    : QPushButton(nullptr)
    , m_index(index)
    , m_color(color)
{
    setStyleSheet(styleSheet);
}

WidgetColorPallet::WidgetColorPallet(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetColorPallet)
{
    ui->setupUi(this);
    // A panel of the class page, not a window of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Row 2, column 1 gives 2 * 4 + 1 = 9. Buttons are appended in the same order, so an
            // index is also a position in m_buttons, as button() expects.
            const int index = row * kColumns + column;
            auto* button = new ColorButton(
                index, index == 0 ? selectedStyle(index) : normalStyle(index), PenColorTable[size_t(index)]);
            // The first entry starts selected without a signal; listeners learn of it only through
            // selectedIndex().
            button->setSelected(index == 0);
            button->setObjectName(QStringLiteral("colorButton%1").arg(index));
            button->setCursor(Qt::PointingHandCursor);
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            connect(button, SIGNAL(clicked()), this, SLOT(onSelecteColor()));
            ui->gridLayout->addWidget(button, row, column);
            m_buttons.append(button);
        }
    }
}

WidgetColorPallet::~WidgetColorPallet()
{
    delete ui;
}

QString WidgetColorPallet::normalStyle(int index)
{
    return QStringLiteral("border-image: url(:/image/class/%1) 0 0 0 0 repeat")
        .arg(PenColorImageTable[size_t(index)]);
}

QString WidgetColorPallet::selectedStyle(int index)
{
    // Same image as normalStyle, but with a left slice of 80 instead of 0.
    return QStringLiteral("border-image: url(:/image/class/%1) 0 0 0 80 repeat")
        .arg(PenColorImageTable[size_t(index)]);
}

QString WidgetColorPallet::colorValueText(const QColor& color)
{
    // Padding to two digits keeps the length fixed: opaque red gives ffff0000.
    return QStringLiteral("%1%2%3%4")
        .arg(color.alpha(), 2, 16, QLatin1Char('0'))
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

ColorButton* WidgetColorPallet::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

int WidgetColorPallet::selectedIndex() const
{
    for (const ColorButton* entry : m_buttons) {
        if (entry->isSelected())
            return entry->index();
    }
    return -1;
}

void WidgetColorPallet::selectColor(int index)
{
    ColorButton* chosen = button(index);
    if (!chosen) {
        qWarning("selectColor: no colour of index %d, ignored", index);
        return;
    }
    // Clearing every entry first means the old selection need not be known. Choosing the selected
    // entry again still emits both signals.
    for (ColorButton* entry : qAsConst(m_buttons)) {
        entry->setStyleSheet(normalStyle(entry->index()));
        entry->setSelected(false);
    }
    chosen->setStyleSheet(selectedStyle(index));
    chosen->setSelected(true);
    // Flags and styles are already updated here, so a slot that calls selectedIndex() sees the new
    // choice.
    emit getColor(chosen->color());
    emit signal_getColorIndex(index);
}

void WidgetColorPallet::onSelecteColor()
{
    // ColorButton has no Q_OBJECT, hence dynamic_cast; a direct call has no sender and does
    // nothing.
    auto* chosen = dynamic_cast<ColorButton*>(sender());
    if (!chosen)
        return;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_select_color"),
        QStringLiteral("{value:%1}").arg(colorValueText(chosen->color())));
    selectColor(chosen->index());
    hide();
}

void WidgetColorPallet::setPenColor(QColor color)
{
    // Without a match, -1 reaches selectColor, which warns and keeps the current selection. Alpha
    // counts in the comparison.
    int index = -1;
    for (const ColorButton* entry : qAsConst(m_buttons)) {
        if (entry->color() == color) {
            index = entry->index();
            break;
        }
    }
    qInfo("set_default_color, value:%s, color index:%d", qUtf8Printable(colorValueText(color)), index);
    selectColor(index);
}

void WidgetColorPallet::on_pushButtonClose_clicked()
{
    close();
}

void WidgetColorPallet::mouseIn()
{
    qDebug("mouseIn");
    setCursor(Qt::PointingHandCursor);
}

void WidgetColorPallet::mouseOut()
{
    qDebug("mouseOut");
    hide();
}

void WidgetColorPallet::showEvent(QShowEvent* event)
{
    BaseMainWidget::showEvent(event);
    qInfo("signalColorPalletShowed");
    emit signal_ColorPalletShowed();
}

void WidgetColorPallet::hideEvent(QHideEvent* event)
{
    BaseMainWidget::hideEvent(event);
    qInfo("signalColorPalletHidden");
    emit signal_ColorPalletHidden();
}

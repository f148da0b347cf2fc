#pragma once

#include "utility/widget/basemainwidget.h"

#include <QColor>
#include <QPushButton>
#include <QVector>

namespace Ui {
class WidgetColorPallet;
}

// One entry of the colour palette: a round swatch that shows its selected look when chosen.
class ColorButton : public QPushButton
{
public:
    ColorButton(int index, const QString& styleSheet, const QColor& color);

    QColor color() const { return m_color; }
    int index() const { return m_index; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }

private:
    int m_index;
    QColor m_color;
    bool m_selected = false;
};

// The pen colour chooser of a class page: a panel with a title row and twelve colours in three
// rows of four. Choosing one selects it, tells the board the colour and the tool strip its index,
// and hides the panel. The class page keeps it hidden and shows it from the strip's colour button.
class WidgetColorPallet : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetColorPallet(QWidget* parent = nullptr);
    ~WidgetColorPallet() override;

    // Selects the entry of that colour; a colour that is not in the palette is ignored.
    void setPenColor(QColor color);
    // Selects an entry; an index out of range is ignored.
    void selectColor(int index);

    int selectedIndex() const;
    ColorButton* button(int index) const;
    // The normal and the selected style of entry index.
    static QString normalStyle(int index);
    static QString selectedStyle(int index);
    // Alpha, red, green and blue as eight lower-case hexadecimal digits.
    static QString colorValueText(const QColor& color);

signals:
    void getColor(const QColor& color);
    void signal_getColorIndex(int index);
    void signal_ColorPalletShowed();
    void signal_ColorPalletHidden();

public slots:
    void on_pushButtonClose_clicked();
    void onSelecteColor();
    virtual void mouseIn();
    virtual void mouseOut();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Ui::WidgetColorPallet* ui;
    QVector<ColorButton*> m_buttons;
};

#pragma once

#include <QWidget>

class QBoxLayout;

namespace Ui {
class loadingWidget;
}

// Overlay shown in place of a content widget while it loads: "Loading...", "There is nothing" or
// "The network is busy" with a retry button. Inside a box layout it swaps with the layout's first
// widget; without one it shows and hides itself.
class LoadingWidget : public QWidget
{
    Q_OBJECT
public:
    enum State
    {
        StateLoading = 0,
        StateFailed = 1,
        StateNoData = 2,
        StateContent = 3,
        StateContentLoaded = 4, // shown like StateContent
    };

    // Adds itself to layout (normally after the content widget).
    LoadingWidget(QBoxLayout* layout, QWidget* parent);
    // Without a layout; window-modal.
    explicit LoadingWidget(QWidget* parent);
    ~LoadingWidget() override;

    void setState(int state);
    int getState() const;
    // The text of state 0, 1 or 2; other states are ignored.
    void setStateText(int state, const QString& text);
    void setColors(const QString& textColor, const QString& panelColor, const QString& backdropColor);

signals:
    void signal_reload();

private slots:
    void on_pushButtonReload_clicked();

private:
    void applyVisibility();

    Ui::loadingWidget* ui;
    QBoxLayout* m_layout = nullptr;
    int m_state = StateContent;
};

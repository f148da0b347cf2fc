#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class SwitchModeCombobox;
}

// The classroom's layout-mode chooser: "Class mode" (0), "Award mode" (1), "Full mode" (2). Every
// change of the chosen item, by the user or by setCurrentIndex, is logged and passed to the window
// event hub (SignalQueueMgr::signalSwitchMode); the box keeps no mode of its own.
class SwitchModeCombobox : public QWidget
{
    Q_OBJECT
public:
    explicit SwitchModeCombobox(QWidget* parent = nullptr);
    ~SwitchModeCombobox() override;

    // Selects the item; a change is announced like a user's choice, the same index does nothing.
    void setCurrentIndex(int index);
    int currentIndex() const;

private slots:
    void on_comboBoxMode_currentIndexChanged(int index);
    void on_comboBoxMode_currentIndexChanged(const QString& text);

private:
    Ui::SwitchModeCombobox* ui;
};

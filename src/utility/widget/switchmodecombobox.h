#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class SwitchModeCombobox;
}

// The classroom's layout-mode chooser: "Class mode" (0), "Award mode" (1), "Full mode" (2). Every
// change of the chosen item, by the user or by setCurrentIndex, is logged and passed to the window
// event hub (SignalQueueMgr::signalSwitchMode); the box keeps no mode of its own. A mode whose page
// the classroom does not have is not offered: it is left out of the list and cannot be chosen.
class SwitchModeCombobox : public QWidget
{
    Q_OBJECT
public:
    explicit SwitchModeCombobox(QWidget* parent = nullptr);
    ~SwitchModeCombobox() override;

    // Selects the item; a change is announced like a user's choice, the same index does nothing.
    void setCurrentIndex(int index);
    int currentIndex() const;
    // Offers the mode in the list or leaves it out; every mode is offered at first.
    void setModeOffered(int mode, bool offered);
    bool isModeOffered(int mode) const;

private slots:
    void on_comboBoxMode_currentIndexChanged(int index);
    void on_comboBoxMode_currentIndexChanged(const QString& text);

private:
    Ui::SwitchModeCombobox* ui;
};

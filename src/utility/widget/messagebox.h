#pragma once

#include <QMessageBox>

class QProgressDialog;

// The program's message and progress boxes: the toolkit's boxes in the frame of the program's own
// dialogs (DialogFrame: header with the title, close button, border, no system frame), with the
// buttons in the interface language, the default button coloured and the others plain, and no
// stock icon. A box belongs to `over` (transient for its window, placed in its middle); null puts
// it in the middle of the screen.
namespace MessageBox {

// A box that is not shown yet; the caller picks open(), exec() or show().
QMessageBox* create(QWidget* over, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Adds a button of the caller's own text to a box made by create(); the first button a box gets is
// its default one unless another was named.
QPushButton* addButton(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role);

// Shows a box that deletes itself once answered and does not block; window-modal over `over`.
QMessageBox* open(QWidget* over, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Asks and waits for the answer (a close of the box answers with its escape button, else NoButton).
QMessageBox::StandardButton ask(QWidget* over, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A progress box over `over` with no cancel button unless cancelText is given; not shown yet.
QProgressDialog* createProgress(QWidget* over, const QString& title, const QString& label, int maximum,
    const QString& cancelText = QString());

// The text of a standard button in the interface language.
QString buttonText(QMessageBox::StandardButton button);

} // namespace MessageBox

#include "utility/widget/messagebox.h"

#include "utility/translatelanguage.h"
#include "utility/widget/dialogframe.h"

#include <QAbstractButton>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QtDebug>

namespace {

// The toolkit's progress box lays its label out from its top edge; this one keeps the label below
// the frame's header and asks for the header's room.
class FramedProgressDialog : public QProgressDialog
{
public:
    explicit FramedProgressDialog(QWidget* parent)
        : QProgressDialog(parent)
    {
    }

    QSize sizeHint() const override
    {
        const QSize plain = QProgressDialog::sizeHint();
        return QSize(qMax(plain.width(), 320), plain.height() + headerRoom());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QProgressDialog::resizeEvent(event);
        for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            QRect area = label->geometry();
            area.setTop(area.top() + headerRoom());
            label->setGeometry(area);
        }
    }

private:
    static int headerRoom() { return DialogFrame::kHeaderHeight + DialogFrame::kBorder; }
};

// The toolkit's box without its stock picture: the box puts the picture back whenever its style
// changes, so it is taken away again then and before the box takes its size.
class FramedMessageBox : public QMessageBox
{
public:
    FramedMessageBox(
        Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, title, text, buttons, parent)
    {
        hideStockPicture();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        hideStockPicture();
    }

    void showEvent(QShowEvent* event) override
    {
        hideStockPicture();
        QMessageBox::showEvent(event);
        // A short text still gets a box of a dialog's width (the box has sized itself to its text).
        if (width() < kMinWidth)
            setFixedWidth(kMinWidth);
    }

private:
    static constexpr int kMinWidth = 300;

    void hideStockPicture()
    {
        if (QLabel* picture = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
            picture->hide();
        // The text takes the room the picture leaves, from the left edge.
        auto* grid = qobject_cast<QGridLayout*>(layout());
        QLabel* text = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const int index = grid && text ? grid->indexOf(text) : -1;
        if (index < 0)
            return;
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->setColumnStretch(column, 1);
    }
};

// The boxes' own look, set on each box: a style sheet of the window a box belongs to (a rule for
// every push button of a dialog, say) would otherwise win over the application's.
const QString& boxStyle()
{
    static const QString sheet = [] {
        QFile file(QStringLiteral(":/style/messagebox.qss"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("the message box style :/style/messagebox.qss could not be read");
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return sheet;
}

QString tableText(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key), Translatelanguage::ByRole);
}

// Plain buttons look apart from the default one (the style sheet colours the default button).
void markButtons(QMessageBox* box)
{
    for (QAbstractButton* button : box->buttons()) {
        button->setProperty("secondary", button != static_cast<QAbstractButton*>(box->defaultButton()));
        button->setCursor(Qt::PointingHandCursor);
    }
}

} // namespace

namespace MessageBox {

QString buttonText(QMessageBox::StandardButton button)
{
    QString text;
    switch (button) {
    case QMessageBox::Ok:
    case QMessageBox::Yes:
        text = tableText("Ok");
        break;
    case QMessageBox::Cancel:
    case QMessageBox::No:
        text = tableText("Cancel");
        break;
    default:
        break;
    }
    return text;
}

QMessageBox* create(QWidget* over, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The icon's kind stays known (icon()); its stock picture is not shown.
    QMessageBox* box = new FramedMessageBox(icon, title, text, buttons, over);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setStyleSheet(boxStyle());
    box->setTextFormat(Qt::PlainText);
    box->setCursor(Qt::ArrowCursor);
    for (QAbstractButton* button : box->buttons()) {
        const QString translated = buttonText(box->standardButton(button));
        if (!translated.isEmpty())
            button->setText(translated);
    }
    if (defaultButton != QMessageBox::NoButton && box->button(defaultButton))
        box->setDefaultButton(defaultButton);
    else if (!box->buttons().isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(box->buttons().constFirst()));
    markButtons(box);
    DialogFrame::install(box);
    return box;
}

QPushButton* addButton(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role)
{
    QPushButton* button = box->addButton(text, role);
    if (!box->defaultButton())
        box->setDefaultButton(button);
    markButtons(box);
    return button;
}

QMessageBox* open(QWidget* over, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox* box = create(over, icon, title, text, buttons, defaultButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

QMessageBox::StandardButton ask(QWidget* over, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox* box = create(over, icon, title, text, buttons, defaultButton);
    const int answer = box->exec();
    delete box;
    return static_cast<QMessageBox::StandardButton>(answer);
}

QProgressDialog* createProgress(
    QWidget* over, const QString& title, const QString& label, int maximum, const QString& cancelText)
{
    auto* dialog = new FramedProgressDialog(over);
    dialog->setStyleSheet(boxStyle());
    DialogFrame::install(dialog);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    if (cancelText.isEmpty()) {
        // Nothing to cancel: no way to close it either.
        dialog->setCancelButton(nullptr);
        DialogFrame::of(dialog)->closeButton()->hide();
    } else
        dialog->setCancelButtonText(cancelText);
    dialog->setRange(0, maximum);
    dialog->setCursor(Qt::ArrowCursor);
    return dialog;
}

} // namespace MessageBox

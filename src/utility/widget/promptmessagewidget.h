#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace Ui {
class promptMessageWidget;
}

// A short notice (toast) centred in its parent, or on an area of it, (also after the parent's
// resizes) that closes itself after a number of seconds, optionally showing the seconds left after
// its text.
class promptMessageWidget : public QWidget
{
    Q_OBJECT
public:
    promptMessageWidget(const QString& text, QWidget* parent, int seconds, bool showCountdown);
    ~promptMessageWidget() override;

    // Shows a toast that deletes itself when it closes.
    static void showPrompt(const QString& text, QWidget* parent, int seconds, bool showCountdown);
    // The same, centred on the area the widgets inside the parent cover together (following them
    // when they move), so that it leaves the rest of the parent in sight; kept inside the parent.
    static promptMessageWidget* showPromptOver(
        const QString& text, QWidget* parent, const QList<QWidget*>& area, int seconds);

    // Where a toast of size lies when centred on area, kept inside a parent of parentSize.
    static QPoint placeOver(const QSize& size, const QRect& area, const QSize& parentSize);

    QString text() const;

public slots:
    void slot_countdown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The parent's resizes and its area's moves: the prompt stays in their middle.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString displayText() const;
    void centreInParent();

    Ui::promptMessageWidget* ui;
    QString m_text;
    int m_seconds;
    bool m_showCountdown;
    QRect area() const;

    QList<QPointer<QWidget>> m_area; // the widgets to centre on; none: the whole parent
};

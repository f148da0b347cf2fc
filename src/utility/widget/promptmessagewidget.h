#pragma once

#include <QWidget>

namespace Ui {
class promptMessageWidget;
}

// A short notice (toast) centred in its parent (also after the parent's resizes) that closes itself
// after a number of seconds, optionally showing the seconds left after its text.
class promptMessageWidget : public QWidget
{
    Q_OBJECT
public:
    promptMessageWidget(const QString& text, QWidget* parent, int seconds, bool showCountdown);
    ~promptMessageWidget() override;

    // Shows a toast that deletes itself when it closes.
    static void showPrompt(const QString& text, QWidget* parent, int seconds, bool showCountdown);

    QString text() const;

public slots:
    void slot_countdown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The parent's resizes: the prompt stays in its middle.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString displayText() const;
    void centreInParent();

    Ui::promptMessageWidget* ui;
    QString m_text;
    int m_seconds;
    bool m_showCountdown;
};

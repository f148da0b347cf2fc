#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QTimer;
class WidgetWhiteBoard;

namespace Ui {
class ClassTimeProgress;
}

// The lesson clock on the whiteboard: once a second it says when the lesson will begin, how long
// it has been running, or that it is over, on the server's clock (the client's clock corrected by
// the lesson context's offset). The lesson's times come from the lesson context (AppContext), which
// the classroom window fills when a lesson starts. The text fits the clock's width: it is made
// smaller (down to 9 points) and only then cut with an ellipsis, the whole text in its tooltip.
class ClassTimeProgress : public QWidget
{
    Q_OBJECT
public:
    explicit ClassTimeProgress(QWidget* parent = nullptr);
    ~ClassTimeProgress() override;

    void setWhiteBoard(WidgetWhiteBoard* board) { m_whiteBoard = board; }
    WidgetWhiteBoard* whiteBoard() const { return m_whiteBoard; }
    // The whole text of the clock (the label may show it smaller or cut).
    QString text() const;

    // The clock's text at clientSecs (the client's clock) with the server-client offset in ms, for a
    // lesson that begins at beginSecs and lasts durationSecs. role: 1 student (begin shown in local
    // time), 0 teacher (begin shown at UTC+8), anything else shows no begin time.
    static QString progressText(
        qint64 clientSecs, qint64 offsetMs, qint64 beginSecs, qint64 durationSecs, int role);
    // font, made smaller a point at a time (not below 9 points) until text fits width pixels.
    static QFont fittingFont(QFont font, const QString& text, int width);

public slots:
    void slot_updateTime();

protected:
    // The classroom window shows itself once its lesson is known: the clock says that lesson's time
    // from the first frame, not what it said before the lesson was set.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showText(const QString& text);

    Ui::ClassTimeProgress* ui;
    WidgetWhiteBoard* m_whiteBoard = nullptr;
    QTimer* m_timer = nullptr;
    QFont m_font; // the form's font of the text, before any fitting
    QString m_text;
};

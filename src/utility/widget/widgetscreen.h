#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

class QTemporaryFile;

namespace Ui {
class WidgetScreen;
}

// The first window of a screen capture: a frozen snapshot of the primary screen over the whole
// desktop under a dark veil, on which the user drags a rectangle that is shown undimmed. Releasing
// the button (any but the right one) opens the crop tool (WidgetCut) over the rectangle and waits
// for it. The capture ends with signal_quit(path of the picture to send, or an empty text).
//
// A caller creates it without parent, marks it application-modal, calls grabScreen(), connects
// signal_quit to its handler and to a local event loop's quit, and runs that loop.
//
// The snapshot is kept in a private temporary file (readable by the user alone, with a name of its
// own) that is removed when the window is destroyed.
class WidgetScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetScreen(QWidget* parent = nullptr);
    ~WidgetScreen() override;

    // Takes the snapshot of the primary screen and shows the window. A snapshot that cannot be
    // taken or written ends the capture with an empty text once the caller's loop runs.
    void grabScreen();
    // Shows the picture file as the window's background.
    void setScreenImage(const QString& path);
    // The cutting cursor (true) or the arrow (false).
    void setCutCursor(bool cut);
    // The file holding the snapshot of this capture; empty before grabScreen.
    QString snapshotFilePath() const { return m_snapshotPath; }

signals:
    void signal_quit(QString strFile);

public slots:
    void slot_cutMove(QPoint topLeft, QPoint bottomRight);
    void slot_cutQuit(QString strFile);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool writeSnapshot(const QPixmap& snapshot);
    void endWithoutPicture();
    // Shows the undimmed selection between the press point and the current point.
    void showSelection();

    Ui::WidgetScreen* ui;
    QTemporaryFile* m_snapshotFile = nullptr;
    QString m_snapshotPath;
    QPixmap m_snapshot; // the snapshot as written, read back once
    QPoint m_pressPoint;
    QPoint m_currentPoint;
};

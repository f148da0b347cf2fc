#pragma once

#include "utility/widget/basemainwidget.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

namespace Ui {
class WidgetCut;
}

// The crop tool of a screen capture: it stands over the selection with the selection's size above
// it and a tool bar below (save, cancel, send). It can be dragged but not resized. Save writes the
// crop where the user chooses; send writes it as a time-stamped PNG into the cut-image folder and
// reports its path; both, and cancel or Escape, end with signal_quit.
class WidgetCut : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetCut(QWidget* parent = nullptr);
    ~WidgetCut() override;

    // The snapshot the selection is cut from; the tool also shows it under itself (the selection
    // clear, its size label and tool bar rows under the capture's veil), so that it looks the same
    // with or without a compositing window manager.
    void setSnapshotFile(const QString& path);
    // Shows "width * height" and sizes the tool around a selection of that size.
    void setCutSize(int width, int height);
    // The part of the snapshot under the tool (its selection area); null when the snapshot cannot
    // be read.
    QPixmap crop() const;
    // Writes the crop as PNG into the cut-image folder under a time-stamped name; the file's
    // absolute path, or an empty text when nothing could be written.
    QString writeCropToCutImageDir() const;

signals:
    void signal_move(QPoint topLeft, QPoint bottomRight);
    void signal_quit(QString strFile);

public slots:
    void slot_Save();
    void slot_Send();
    void slot_close();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::WidgetCut* ui;
    QString m_snapshotFile;
    QPixmap m_snapshot;
};

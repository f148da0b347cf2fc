#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace Ui {
class ShowEnlargeImage;
}

// A chat picture shown enlarged in a frameless tool window: a dark rounded panel with a close
// button and zoom buttons; the mouse wheel zooms too, and a click anywhere outside the buttons
// closes it. A file that cannot be read as a picture leaves the panel empty (and is logged).
class ShowEnlargeImage : public QWidget
{
    Q_OBJECT
public:
    explicit ShowEnlargeImage(QWidget* parent = nullptr);
    ~ShowEnlargeImage() override;

    // Shows the picture fitted to the window's width (never enlarged).
    void setImage(const QString& path);
    double scale() const { return m_scale; }

private slots:
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_pushButton_clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Opens in the middle of the window it comes over; only the rounded panel is the window (without
    // a compositing manager the translucent rest would show black).
    void showEvent(QShowEvent* event) override;

private:
    // Reads the picture at the kept path; null (logged) when it cannot be read.
    QImage readImage() const;
    void showScaled(const QImage& image);
    void zoom(bool in);

    Ui::ShowEnlargeImage* ui;
    QString m_path;
    QImage m_image; // the picture read by setImage; zooming scales it without reading it again
    double m_scale = 1.0;
};

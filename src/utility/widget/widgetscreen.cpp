/*
 * Freezes the primary screen into a temporary PNG and lets the user mark a rectangle on it. Press
 * and drag record two global points, which are used directly as snapshot positions. Releasing the
 * button opens the crop tool in a nested event loop. While that runs, the tool's moves come back
 * through slot_cutMove and replace both points, so the bright area follows the tool. Its
 * signal_quit is passed on as this window's own.
 */
#include "utility/widget/widgetscreen.h"

#include "ui_widgetscreen.h"
#include "utility/widget/screencapturegeometry.h"
#include "utility/widget/widgetcut.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QtDebug>

WidgetScreen::WidgetScreen(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetScreen)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Spans all the screens of the virtual desktop, while grabScreen pictures the primary one;
    // without a screen the size is empty.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 0, 0);
    resize(desktop.width(), desktop.height());
    move(0, 0);
    ui->labelCutImage->hide();
    setCutCursor(true);
}

WidgetScreen::~WidgetScreen()
{
    delete ui;
    delete m_snapshotFile; // removes the snapshot
}

void WidgetScreen::grabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap snapshot = screen
        ? screen->grabWindow(0, 0, 0, screen->geometry().width(), screen->geometry().height())
        : QPixmap();
    if (snapshot.isNull() || !writeSnapshot(snapshot)) {
        qCritical("grabScreen: the screen snapshot could not be taken or written");
        // Put off until the event loop runs, because the caller connects signal_quit only after
        // grabScreen returns. Emitted right here, the signal would be missed and the caller's loop
        // would go on waiting.
        QTimer::singleShot(0, this, &WidgetScreen::endWithoutPicture);
        return;
    }
    setScreenImage(m_snapshotPath);
    show();
}

bool WidgetScreen::writeSnapshot(const QPixmap& snapshot)
{
    // Deleting the object also removes the file of an earlier grab. The pointer is cleared at
    // once, since the return below would otherwise leave the destructor deleting it a second time.
    delete m_snapshotFile;
    m_snapshotFile = nullptr;
    // The temporary folder is empty when it does not exist (a wrong TMPDIR): never fall back to "/".
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qCritical("grabScreen: no temporary folder for the snapshot");
        return false;
    }
    // A name of its own, created exclusively and readable by the user alone.
    m_snapshotFile = new QTemporaryFile(folder + QStringLiteral("/norvale-screen-XXXXXX.png"));
    if (!m_snapshotFile->open()) {
        qCritical(
            "grabScreen: cannot create the snapshot file: %s", qUtf8Printable(m_snapshotFile->errorString()));
        return false;
    }
    // The flush matters because the file stays open and is read back by name just below; data
    // still buffered would be missing from that read.
    if (!snapshot.save(m_snapshotFile, "PNG") || !m_snapshotFile->flush()) {
        qCritical(
            "grabScreen: cannot write the snapshot file %s", qUtf8Printable(m_snapshotFile->fileName()));
        return false;
    }
    m_snapshotPath = m_snapshotFile->fileName();
    m_snapshot = QPixmap(m_snapshotPath, "PNG");
    qInfo("grabScreen: snapshot %dx%d in %s", snapshot.width(), snapshot.height(),
        qUtf8Printable(m_snapshotPath));
    return !m_snapshot.isNull();
}

void WidgetScreen::endWithoutPicture()
{
    emit signal_quit(QString());
    close();
}

void WidgetScreen::setScreenImage(const QString& path)
{
    // The id in the selector keeps the picture off child widgets, which would inherit a plain
    // declaration.
    ui->widget->setStyleSheet(QStringLiteral("QWidget#widget{ border-image: url(%1);}").arg(path));
}

void WidgetScreen::setCutCursor(bool cut)
{
    if (cut)
        setCursor(QCursor(QPixmap(QStringLiteral(":/image/class/cutCursor.png"))));
    else
        setCursor(Qt::ArrowCursor);
}

void WidgetScreen::mousePressEvent(QMouseEvent* event)
{
    m_pressPoint = event->globalPos();
}

void WidgetScreen::mouseMoveEvent(QMouseEvent* event)
{
    // Movement counts only with a button held and after a press.
    if (event->buttons() == Qt::NoButton || m_pressPoint.isNull())
        return;
    ui->labelCutImage->show();
    m_currentPoint = event->globalPos();
    showSelection();
}

void WidgetScreen::showSelection()
{
    const QRect selection = ScreenCaptureGeometry::selection(m_pressPoint, m_currentPoint);
    // The label's 2-pixel border covers the selection's edge.
    ui->labelCutImage->setPixmap(
        m_snapshot.copy(selection.left() + 2, selection.top(), selection.width(), selection.height()));
    ui->labelCutImage->setFixedSize(selection.width(), selection.height());
    ui->labelCutImage->move(selection.left(), selection.top());
    repaint();
}

void WidgetScreen::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_currentPoint.isNull())
        return; // a click without a drag
    setCutCursor(false);
    // A right-button release after a drag cancels the capture.
    if (event->button() == Qt::RightButton) {
        emit signal_quit(QString());
        close();
        qDebug("cut image click RightButton Quit!");
        return;
    }

    const QRect selection = ScreenCaptureGeometry::selection(m_pressPoint, m_currentPoint);
    // Lives on the stack, so the loop below has to keep this method from returning while the tool
    // is in use.
    WidgetCut cut(nullptr);
    cut.setAttribute(Qt::WA_ShowModal);
    cut.setSnapshotFile(m_snapshotPath);
    cut.setCutSize(selection.width(), selection.height());
    cut.move(ScreenCaptureGeometry::toolGeometry(selection).topLeft());
    repaint();
    cut.show();
    // Connected after the tool is placed and shown, so moves signalled earlier do not change the
    // selection.
    connect(&cut, &WidgetCut::signal_move, this, &WidgetScreen::slot_cutMove);
    connect(&cut, &WidgetCut::signal_quit, this, &WidgetScreen::slot_cutQuit);
    QEventLoop loop;
    // Connected after slot_cutQuit, and slots run in the order of connection: the result is passed
    // on and this window closed before the loop is told to end.
    connect(&cut, &WidgetCut::signal_quit, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
}

void WidgetScreen::keyReleaseEvent(QKeyEvent* event)
{
    qDebug("keyReleaseEvent!");
    if (event->key() == Qt::Key_Escape) {
        emit signal_quit(QString());
        close();
    }
}

void WidgetScreen::slot_cutMove(QPoint topLeft, QPoint bottomRight)
{
    // Takes off the rows that setCutSize added, leaving the selection's corners: a tool whose top
    // is at 100 gives a selection starting at 100 + kToolTop. The x values need no change.
    m_pressPoint = QPoint(topLeft.x(), topLeft.y() + ScreenCaptureGeometry::kToolTop);
    m_currentPoint = QPoint(bottomRight.x(), bottomRight.y() - ScreenCaptureGeometry::kToolBottom);
    showSelection();
}

void WidgetScreen::slot_cutQuit(QString strFile)
{
    emit signal_quit(strFile);
    close();
}

/*
 * Cuts the selected part out of a capture's snapshot and either saves it or passes its path on.
 * setSnapshotFile has to come first, since painting and cropping both read the pixmap it loads.
 * The tool's global frame position is used directly as a position in the snapshot, so wherever the
 * tool stands decides what is cut. Moves are announced with signal_move so that a listener can
 * follow, and the buttons and Escape emit signal_quit before closing.
 */
#include "utility/widget/widgetcut.h"

#include "ui_widgetcut.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/widget/screencapturegeometry.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

WidgetCut::WidgetCut(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetCut)
{
    setResizable(false);
    setAutoFillBackground(false); // paintEvent draws the snapshot under the tool
    ui->setupUi(this);
    connect(ui->btnCancel, &QPushButton::clicked, this, &WidgetCut::slot_close);
    connect(ui->btnSave, &QPushButton::clicked, this, &WidgetCut::slot_Save);
    connect(ui->btnSend, &QPushButton::clicked, this, &WidgetCut::slot_Send);
}

WidgetCut::~WidgetCut()
{
    delete ui;
}

void WidgetCut::setCutSize(int width, int height)
{
    ui->label->setText(QString::number(width) + QStringLiteral(" * ") + QString::number(height));
    // The selection keeps its full height and the tool's own rows are added to it: 300 high
    // becomes 300 + kToolTop + kToolBottom.
    resize(width, height + ScreenCaptureGeometry::kToolTop + ScreenCaptureGeometry::kToolBottom);
    ui->widget->resize(width, height);
}

void WidgetCut::setSnapshotFile(const QString& path)
{
    m_snapshotFile = path;
    m_snapshot = QPixmap(path, "PNG");
    if (m_snapshot.isNull())
        qCritical("cut image: cannot read the snapshot %s", qUtf8Printable(path));
    update();
}

QPixmap WidgetCut::crop() const
{
    if (m_snapshot.isNull()) {
        qCritical("cut image: no snapshot to cut from (%s)", qUtf8Printable(m_snapshotFile));
        return QPixmap();
    }
    const QRect frame = frameGeometry();
    return m_snapshot.copy(ScreenCaptureGeometry::selectionUnderTool(frame.topLeft(), frame.bottomRight()));
}

QString WidgetCut::writeCropToCutImageDir() const
{
    // A null crop ends here, before the folder or a file is touched; callers get the empty text.
    const QPixmap picture = crop();
    if (picture.isNull())
        return QString();
    const QString folder = PathUtil::getCutImageDir();
    // The folder also needs the owner's execute bit, without which the files inside could not be
    // reached.
    QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    // Seventeen digits down to the millisecond, so that names sort by time of writing.
    const QString path = PathUtil::joinPath(folder,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCritical(
            "cut image: cannot create %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return QString();
    }
    // Narrowed before any picture data is written.
    file.setPermissions(kOwnerOnly);
    if (!picture.save(&file, "PNG")) {
        qCritical("cut image: cannot write %s", qUtf8Printable(path));
        // Leaves no half-written picture behind under a valid name.
        file.remove();
        return QString();
    }
    return path;
}

void WidgetCut::slot_Save()
{
    // Cut before the file dialog opens, so the picture is the one under the tool when the button
    // was pressed. Cancelling that dialog still ends the capture, as the code after the check runs
    // either way.
    const QPixmap picture = crop();
    const Translatelanguage* texts = Translatelanguage::instance();
    const QString fileName = QFileDialog::getSaveFileName(this, texts->getText(QStringLiteral("Openfile")),
        QString(), texts->getText(QStringLiteral("ConfigFiles")));
    if (!fileName.isEmpty()) {
        qDebug() << "fileName:" << fileName;
        if (picture.isNull() || !picture.save(fileName, "PNG"))
            qCritical("cut image: cannot save %s", qUtf8Printable(fileName));
    }
    // A saved picture is not passed on.
    emit signal_quit(QString());
    close();
}

void WidgetCut::slot_Send()
{
    const QString path = writeCropToCutImageDir();
    // After a failed write the path is empty, which a receiver sees just like a cancel.
    emit signal_quit(path);
    close();
}

void WidgetCut::slot_close()
{
    emit signal_quit(QString());
    close();
}

void WidgetCut::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit signal_quit(QString());
        close();
        return;
    }
    BaseMainWidget::keyReleaseEvent(event);
}

void WidgetCut::paintEvent(QPaintEvent* event)
{
    if (!m_snapshot.isNull()) {
        QPainter painter(this);
        const QRect frame = frameGeometry();
        painter.drawPixmap(rect(), m_snapshot, frame);
        painter.fillRect(rect(), QColor(51, 51, 51, 100)); // the capture's veil
        const QRect selection
            = ScreenCaptureGeometry::selectionUnderTool(frame.topLeft(), frame.bottomRight());
        // Subtracting the frame's corner turns snapshot positions into the widget's own: with the
        // frame at (100, 50), the point (120, 90) is drawn at (20, 40).
        painter.drawPixmap(selection.translated(-frame.topLeft()), m_snapshot, selection);
    }
    BaseMainWidget::paintEvent(event);
}

void WidgetCut::moveEvent(QMoveEvent* event)
{
    BaseMainWidget::moveEvent(event);
    // The painted background depends on the position, so every move needs a repaint.
    update();
    const QRect frame = frameGeometry();
    emit signal_move(frame.topLeft(), frame.bottomRight());
}

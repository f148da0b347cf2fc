/*
 * Shows a courseware page with the drawings on it and turns mouse, key and button input into page
 * turns, zooming, strokes, texts and countdowns. A page turn runs from gotoPage() through the
 * render cache to showRenderedPage(), at once for a cached page and otherwise by way of
 * slot_pageRendered(); until then the former page stays. m_view holds the zoom, offset and scroll
 * state, m_sync the drawings and the messages about them, and paintEvent() brings both together.
 * Own strokes and texts live in m_stroke and m_inputBox until they are finished and handed to
 * m_sync for m_currentPage.
 */
#include "widget/widgetwhiteboard.h"

#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/pagerendercache.h"
#include "mgr/actionlog.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "session/lessoncontext.h"
#include "ui_widgetwhiteboard.h"
#include "utility/translatelanguage.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/textinputbox.h"
#include "widget/widgetvideoitem.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtDebug>
#include <algorithm>
#include <cstdlib>

namespace {
const QColor kBoardColor(70, 68, 68);
const QString kCountStartStyle = QStringLiteral("border-image: url(:/image/class/countStart.png);");
const QString kCountStopStyle = QStringLiteral("border-image: url(:/image/class/countStop.png);");
} // namespace

// The helpers are children of the board. The courseware download gets showDocument() as its
// callback, so a downloaded document takes the same way in as one opened by openPdfFile().
WidgetWhiteBoard::WidgetWhiteBoard(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetWhiteBoard)
    , m_renderCache(new PageRenderCache(this))
    , m_sync(new BoardSync(this))
    , m_courseware(
          new CoursewareDownload([this](MaterialDoc& document) { return showDocument(document); }, this))
{
    ui->setupUi(this);
    ui->widget_timeProgress->setWhiteBoard(this);
    ui->horizontalScrollBar->hide();
    ui->verticalScrollBar->hide();
    ui->pushButtonUpdateClass->hide();
    ui->btnHelpdesk->hide();

    // The board listens to its own signal, so the page label follows each page that is really
    // shown, not each page asked for.
    connect(this, &WidgetWhiteBoard::returnPageNum, this, &WidgetWhiteBoard::showPageNum);
    connect(m_renderCache, &PageRenderCache::signal_pageRendered, this, &WidgetWhiteBoard::slot_pageRendered);

    // The model's changes: the board repaints, turns the page or runs the countdown.
    connect(m_sync, &BoardSync::signal_drawingReceived, this, &WidgetWhiteBoard::showReceivedDrawing);
    connect(m_sync, &BoardSync::signal_drawingsRemoved, this, [this](int) { update(); });
    // A page index outside the document is refused by gotoPage(), whose result is not used here.
    connect(m_sync, &BoardSync::signal_turnToPage, this, &WidgetWhiteBoard::gotoPage);
    connect(m_sync, &BoardSync::signal_countDown, this, &WidgetWhiteBoard::slot_countDownStarted);
    connect(m_sync, &BoardSync::signal_countDownStop, this, &WidgetWhiteBoard::slot_countDownStopped);
    // Keys arrive through the shared signal queue, so they do not depend on the board having the
    // keyboard focus.
    connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_keyEvent, this,
        &WidgetWhiteBoard::slot_keyPressEvent);

    // The overlay takes the place of the page area's filler while a download runs.
    m_loading = new LoadingWidget(ui->layoutLoading, ui->widgetLoading);
    m_loading->setColors(QStringLiteral("rgb(235, 235, 235)"), QStringLiteral("rgba(0, 0, 0, 0)"),
        QStringLiteral("rgba(0, 0, 0, 0)"));
    connect(m_loading, &LoadingWidget::signal_reload, this, &WidgetWhiteBoard::slot_reDownload);
    connect(m_courseware, &CoursewareDownload::signal_loading, this, [this](const QString& text) {
        m_loading->setStateText(LoadingWidget::StateLoading, text);
        m_loading->setState(LoadingWidget::StateLoading);
    });
    // Progress changes only the text; the loading state itself was set by signal_loading.
    connect(m_courseware, &CoursewareDownload::signal_progress, this,
        [this](const QString& text) { m_loading->setStateText(LoadingWidget::StateLoading, text); });
    connect(m_courseware, &CoursewareDownload::signal_loaded, this,
        [this] { m_loading->setState(LoadingWidget::StateContentLoaded); });

    // Outside the teacher build the countdown cannot be started here, and the bar appears only
    // while a received countdown runs.
    if (isStudentApp() != 0) {
        ui->countDownButton->hide();
        ui->timeSelectBox->hide();
        ui->progressBar->hide();
    } else {
        ui->timeSelectBox->addItems({QStringLiteral("60S"), QStringLiteral("30S"), QStringLiteral("11S"),
            QStringLiteral("10S"), QStringLiteral("8S"), QStringLiteral("6S")});
        // Idle, the bar stands full in the countdown's colour (its chunk), without text.
        ui->progressBar->setTextVisible(false);
        ui->progressBar->setValue(100);
    }
    m_countdown = new BoardCountdown(this);
    // The value is kept from falling below the bar's minimum because QProgressBar ignores a value
    // outside its range. It replaces %v with the value, so 12 seconds left reads "12s".
    connect(m_countdown, &BoardCountdown::signal_ticked, this, [this](int secondsLeft) {
        ui->progressBar->setValue(qMax(secondsLeft, ui->progressBar->minimum()));
        ui->progressBar->setFormat(QStringLiteral("%vs"));
    });
    // Reached when the time runs out. The student build hides the bar again, while the teacher
    // build fills it anew from the chosen time, ready for the next start.
    connect(m_countdown, &BoardCountdown::signal_ended, this, [this] {
        setCountDownButtonImage(false);
        showCountDownPrompt(QStringLiteral("countDownEnd"));
        if (isStudentApp() != 0)
            ui->progressBar->hide();
        else
            resetCountDownFromChoice();
    });
}

WidgetWhiteBoard::~WidgetWhiteBoard()
{
    // The download is stopped first because its callback would put a new document into the board
    // being taken down. m_stroke is deleted here since an unfinished stroke has not been handed to
    // m_sync.
    m_courseware->stop();
    m_doc.close();
    m_sync->clear();
    delete m_stroke;
    delete ui;
}

int WidgetWhiteBoard::pageCount() const
{
    return m_doc.pageCount();
}

QString WidgetWhiteBoard::pageLabelText() const
{
    return ui->btnPageNum->text();
}

bool WidgetWhiteBoard::isPageRendered(int page) const
{
    // True only for an image at the present zoom; the same page rendered at another zoom does not
    // count.
    return m_renderCache->contains(page, renderZoom(page));
}

int WidgetWhiteBoard::topBarBottom() const
{
    // The tool bar may sit inside other widgets, so its lower edge is mapped into the board's
    // coordinates.
    return ui->widget_tools->mapTo(this, QPoint(0, ui->widget_tools->height())).y();
}

int WidgetWhiteBoard::pageTop() const
{
    // isHidden() is true for a bar hidden on purpose, not for one whose parents are merely not
    // shown yet. The clamp keeps pageArea() from a negative height: a bar ending at 60 on a board
    // 40 high gives 40, and so an area of height 0.
    return ui->widget_tools->isHidden() ? 0 : std::clamp(topBarBottom(), 0, height());
}

QSize WidgetWhiteBoard::pageArea() const
{
    return QSize(width(), height() - pageTop());
}

float WidgetWhiteBoard::renderZoom(int page) const
{
    // Requests to the render cache and lookups in it both use this bounded zoom. With the plain
    // zoom from m_view, a page whose zoom was bounded would not be found again.
    return MaterialDoc::boundedZoom(m_doc.pageSize(page), m_view.zoom());
}

bool WidgetWhiteBoard::fitZoom(float& fit) const
{
    return PageViewGeometry::fitZoom(m_doc.pageSize(targetPage()), pageArea(), fit);
}

// --- pages -----------------------------------------------------------------------------------

bool WidgetWhiteBoard::gotoPage(int pageIdx)
{
    // True means that the page exists and is shown or on its way, not that it is visible already.
    // m_currentPage changes only in showRenderedPage().
    qInfo().noquote() << QStringLiteral("gotoPage, pageIdx:%1").arg(pageIdx);
    if (!m_doc.isOpen() || pageIdx < 0 || pageIdx >= m_doc.pageCount())
        return false;
    // A page far larger than the board is drawn within the render budget, never at its own size.
    const float zoom = renderZoom(pageIdx);
    QImage image;
    // A cached page is shown at once. Clearing m_pendingPage first makes the board ignore a render
    // still under way for a page asked for earlier, which would otherwise replace this one when it
    // arrives.
    if (m_renderCache->image(pageIdx, zoom, image)) {
        m_pendingPage = -1;
        showRenderedPage(pageIdx, image);
        return true;
    }
    // Noted before the request, so that slot_pageRendered() knows the result however soon it
    // comes. A newer request overwrites these two, so only the last page asked for gets shown.
    m_pendingPage = pageIdx;
    m_pendingZoom = zoom;
    m_renderCache->request(pageIdx, zoom);
    return true;
}

void WidgetWhiteBoard::slot_pageRendered(int page, float zoom, bool ok)
{
    // If pages 3, 4 and 5 are asked for quickly, the results for 3 and 4 end here while the board
    // waits for 5. The zooms are compared exactly, which relies on the cache reporting the very
    // value it was given.
    if (page != m_pendingPage || zoom != m_pendingZoom)
        return; // a neighbour made ready, or a page the board no longer waits for
    // Cleared before the result is checked, so a failed page is no longer waited for and the page
    // shown remains the current one.
    m_pendingPage = -1;
    QImage image;
    if (!ok || !m_renderCache->image(page, zoom, image)) {
        qCritical().noquote() << QStringLiteral("render page failed, pageIdx:%1, stays on pageIdx:%2")
                                     .arg(page)
                                     .arg(m_currentPage);
        return;
    }
    showRenderedPage(page, image);
}

void WidgetWhiteBoard::showRenderedPage(int page, const QImage& image)
{
    // Page index and image change together, since paintEvent() picks the drawings by the index and
    // places them by the image. placeImage() needs the new image's size, so it comes after. The
    // signal counts from 1: index 0 of 12 pages is reported as 1 and 12. Neighbours are requested
    // last, after the page itself is in place.
    m_currentPage = page;
    m_pageImage = image;
    placeImage();
    update();
    emit returnPageNum(m_currentPage + 1, m_doc.pageCount());
    m_renderCache->prefetchAround(m_currentPage, renderZoom(m_currentPage));
}

namespace {
void showAxis(const PageViewport::ScrollAxis& axis, QScrollBar* bar)
{
    // The range is set before the value because a scroll bar cuts a value to its range: moving to
    // 300 with an old maximum of 200 would stop at 200.
    if (axis.shown) {
        bar->setMaximum(axis.maximum);
        bar->setPageStep(axis.pageStep);
        bar->setValue(axis.value);
        bar->show();
    } else {
        bar->hide();
    }
}
} // namespace

void WidgetWhiteBoard::showBars()
{
    showAxis(m_view.horizontal(), ui->horizontalScrollBar);
    showAxis(m_view.vertical(), ui->verticalScrollBar);
}

void WidgetWhiteBoard::placeImage()
{
    // Without an image there is nothing to place, and the view and its bars stay as they are.
    if (m_pageImage.isNull())
        return;
    m_view.place(m_pageImage.size(), width(), pageTop(), pageArea().height());
    showBars();
}

bool WidgetWhiteBoard::openPdfFile(const QString& path)
{
    // Opened into a local document first, so a file that cannot be opened leaves the present
    // document and page untouched.
    MaterialDoc document;
    if (!document.openFile(path, QString()))
        return false;
    m_courseware->cancelOpen(); // this document replaces one still being opened
    return showDocument(document);
}

bool WidgetWhiteBoard::showDocument(MaterialDoc& document)
{
    // The content moves out of the argument into m_doc first, because the calls below read the
    // file name and page count from m_doc. The page state is then reset, so the board shows its
    // plain colour until page 0 is rendered. The zoom must be fitted before gotoPage(), which
    // derives the render zoom from it. The result is false when the document has no pages.
    m_doc.takeFrom(document);
    m_sync->setDocument(m_doc.isOpen(), m_doc.pageCount());
    m_renderCache->setDocument(m_doc.fileName(), m_doc.pageCount());
    m_pendingPage = -1;
    m_currentPage = 0;
    m_pageImage = QImage();
    m_view.hideBars();
    showBars();
    // The zoom fits the new document's first page; a page without size keeps the zoom as it was.
    if (!m_view.fit(m_doc.pageSize(0), pageArea()))
        qWarning().noquote() << QStringLiteral("first page has no size, zoom stays %1").arg(m_view.zoom());
    update();
    return gotoPage(0);
}

void WidgetWhiteBoard::clearBoard()
{
    // Empties the document, the drawings and the unfinished stroke. With m_pendingPage at -1 a
    // render still under way is ignored when it arrives, and m_stroke must become null because
    // painting and mouse handling test it.
    m_doc.close();
    m_sync->setDocument(false, 0);
    m_renderCache->setDocument(QString(), 0);
    m_pendingPage = -1;
    m_pageImage = QImage();
    m_sync->clear();
    delete m_stroke;
    m_stroke = nullptr;
    update();
}

void WidgetWhiteBoard::on_btnNextPage_clicked()
{
    // No check for the last page is needed, since gotoPage() refuses an index past the end and the
    // board stays where it is.
    gotoPage(targetPage() + 1);
    const int page = targetPage() + 1;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_next_page"), QStringLiteral("page:%1").arg(page));
    qInfo().noquote() << QStringLiteral("clicked next page, pageIdx:%1").arg(page);
}

void WidgetWhiteBoard::on_btnPrePage_clicked()
{
    // On the first page the index is -1, which gotoPage() refuses.
    gotoPage(targetPage() - 1);
    const int page = targetPage() - 1;
    ActionLog::instance()->ClickInfo(QStringLiteral("click_pre_page"), QStringLiteral("{page:%1}").arg(page));
    qInfo().noquote() << QStringLiteral("clicked pre page, pageIdx:%1").arg(page);
}

void WidgetWhiteBoard::showPageNum(int pageNum, int totalNum)
{
    // Both numbers are padded to two digits, so page 3 of 12 reads "03/12"; longer numbers are
    // written in full, as in "07/120".
    ui->btnPageNum->setText(
        QStringLiteral("%1/%2").arg(pageNum, 2, 10, QLatin1Char('0')).arg(totalNum, 2, 10, QLatin1Char('0')));
}

// --- zoom and scrolling ----------------------------------------------------------------------

void WidgetWhiteBoard::logZoomClick(const char* action)
{
    // Six significant digits without trailing zeros: 1.5 is logged as "1.5" and 1.2345678 as
    // "1.23457".
    ActionLog::instance()->ClickInfo(
        QString::fromLatin1(action), QStringLiteral("{rate:%1}").arg(QString::number(m_view.zoom(), 'g', 6)));
}

void WidgetWhiteBoard::on_btnZoomIn_clicked()
{
    // Only the zoom changes here. gotoPage() then asks for the same page at that zoom, and the old
    // image stays on the board until the new one is ready.
    m_view.zoomIn(m_doc.pageSize(targetPage()), pageArea());
    gotoPage(targetPage());
    logZoomClick("click_doc_zoom_in");
}

void WidgetWhiteBoard::on_btnZoomOut_clicked()
{
    m_view.zoomOut(m_doc.pageSize(targetPage()), pageArea());
    logZoomClick("click_doc_zoom_out");
    gotoPage(targetPage());
}

void WidgetWhiteBoard::on_btnZoomReset_clicked()
{
    m_view.fit(m_doc.pageSize(targetPage()), pageArea());
    logZoomClick("click_doc_zoom_reset");
    gotoPage(targetPage());
}

void WidgetWhiteBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_doc.isOpen())
        return;
    // A resize fits the page to the new area, so a zoom chosen by hand is given up.
    m_view.fit(m_doc.pageSize(targetPage()), pageArea());
    placeImage(); // the page shown stays in place until its image at the new zoom is ready
    gotoPage(targetPage());
}

void WidgetWhiteBoard::slot_keyPressEvent(QKeyEvent* event)
{
    // Left and right turn pages, up and down zoom. The keys go through the click slots, so they
    // are logged as the button clicks are.
    if (!event)
        return;
    switch (event->key()) {
    case Qt::Key_Left:
        on_btnPrePage_clicked();
        break;
    case Qt::Key_Right:
        on_btnNextPage_clicked();
        break;
    case Qt::Key_Up:
        on_btnZoomIn_clicked();
        break;
    case Qt::Key_Down:
        on_btnZoomOut_clicked();
        break;
    default:
        break;
    }
}

void WidgetWhiteBoard::wheelEvent(QWheelEvent* event)
{
    // Painted at once, and only if the view really moved. The event is accepted either way, so it
    // does not travel on to the parent widget.
    if (m_view.wheel(event->angleDelta(), pageTop())) {
        showBars();
        repaint();
    }
    event->accept();
}

void WidgetWhiteBoard::on_horizontalScrollBar_sliderMoved(int position)
{
    m_view.slideHorizontal(position);
    update();
    qDebug() << "pos:" << position;
}

void WidgetWhiteBoard::on_verticalScrollBar_sliderMoved(int position)
{
    // The vertical position also needs the page area's top, because the page starts below the tool
    // bar and not at the board's upper edge.
    m_view.slideVertical(position, pageTop());
    update();
    qDebug() << "pos:" << position;
}

// --- painting --------------------------------------------------------------------------------

void WidgetWhiteBoard::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Covers both an empty board and a document whose first page is still being rendered.
    if (!m_doc.isOpen() || m_pageImage.isNull()) {
        painter.fillRect(rect(), kBoardColor);
        return;
    }
    // The board colour, the page and its drawings come as one picture that only grows by the
    // drawings added since the last paint; the stroke being drawn goes on top.
    painter.drawImage(0, 0,
        m_canvas.render(size(), devicePixelRatioF(), logicalDpiY(), kBoardColor, m_pageImage, m_view.offset(),
            m_currentPage, m_sync->drawings()));
    // The stroke under the mouse is not among m_sync's drawings until finishStroke() hands it
    // over, so it would be invisible while being drawn without this.
    if (m_stroke)
        m_stroke->paint(
            painter, m_view.offset().x(), m_view.offset().y(), m_pageImage.width(), m_pageImage.height());
    if (m_canvas.isBehind())
        update(); // the rest of the drawings with the next paint, after what else waits
}

// --- the unit store --------------------------------------------------------------------------

void WidgetWhiteBoard::addDrawUnit(int page, DrawLayer* unit)
{
    // The finished drawings belong to the model; the board keeps none of its own and reads them
    // through drawings() when it paints.
    m_sync->addDrawUnit(page, unit);
}

void WidgetWhiteBoard::clearPage(int page)
{
    m_sync->clearPage(page);
}

void WidgetWhiteBoard::removeUserUnits(const QString& uid, int page)
{
    m_sync->removeUserUnits(uid, page);
}

void WidgetWhiteBoard::setHelpdeskVisible(bool visible)
{
    ui->btnHelpdesk->setVisible(visible);
}

void WidgetWhiteBoard::hideTimeProgress()
{
    ui->widget_timeProgress->hide();
}

void WidgetWhiteBoard::setLesson(const LessonPtr& lesson)
{
    m_sync->setLesson(lesson);
}

void WidgetWhiteBoard::setColor(QColor color)
{
    // A stroke takes the colour when it starts and a text when it is committed, so finished
    // drawings keep theirs.
    m_penColor = color;
}

void WidgetWhiteBoard::on_pushButtonUpdateClass_clicked()
{
    qInfo("<reEnterClassroom> clicked refresh classroom btn.");
    emit signal_reEnterClass();
}

void WidgetWhiteBoard::on_btnHelpdesk_clicked() { }

// --- modes and cursors -----------------------------------------------------------------------

void WidgetWhiteBoard::setPenCursor()
{
    const QPixmap pen(QStringLiteral(":/image/class/cursorPen.png"));
    // The hot spot is the lower left corner, where the line starts: an image 32 high gets (0, 31).
    setCursor(QCursor(pen, 0, pen.height() - 1));
}

void WidgetWhiteBoard::mouseIn()
{
    // With neither mode on, the cursor is left as it is.
    if (m_penMode)
        setPenCursor();
    else if (m_textMode)
        setCursor(Qt::IBeamCursor);
}

void WidgetWhiteBoard::mouseOut()
{
    setCursor(Qt::ArrowCursor);
}

void WidgetWhiteBoard::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    mouseIn();
}

void WidgetWhiteBoard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouseOut();
}

void WidgetWhiteBoard::leaveTextMode()
{
    // Text still open in the input box is committed rather than lost when the mode ends.
    m_textMode = false;
    commitTextInput();
    m_textBoxOpen = false;
}

void WidgetWhiteBoard::on_btnPen_clicked()
{
    m_penMode = !m_penMode;
    // Pen and text mode exclude each other, so turning the pen on commits any open text and
    // releases the text button. Turning it off only restores the arrow.
    if (m_penMode) {
        leaveTextMode();
        emit signal_setClickedTextBtn(false);
        setPenCursor();
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void WidgetWhiteBoard::on_btnText_clicked()
{
    m_textMode = !m_textMode;
    // The reverse of the pen button: entering text mode ends pen mode and releases its button.
    // When leaving, m_textMode is already false, and leaveTextMode() is called for the open box.
    if (m_textMode) {
        m_penMode = false;
        emit signal_setClickedPenBtn(false);
        setCursor(Qt::IBeamCursor);
    } else {
        leaveTextMode();
        setCursor(Qt::ArrowCursor);
    }
}

void WidgetWhiteBoard::setEnablePen(bool enable)
{
    // Pen mode ends whether the pen is being allowed or taken away, so the user has to choose it
    // again. Text mode is not touched.
    if (m_penMode) {
        setCursor(Qt::ArrowCursor);
        m_penMode = false;
        emit signal_setClickedPenBtn(false);
    }
    emit signal_setEnablePenBtn(enable);
}

// --- mouse input -----------------------------------------------------------------------------

void WidgetWhiteBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint offset = m_view.offset();
    // Without a page image no point counts as inside, so neither a stroke nor a drag can begin on
    // an empty board.
    const bool inside
        = !m_pageImage.isNull() && PageViewGeometry::isInsideImage(event->pos(), offset, imageSize());
    const QPoint imagePoint = PageViewGeometry::toImagePoint(event->pos(), offset, imageSize());
    if (m_penMode) {
        if (inside) {
            // Drops a stroke whose release never arrived, so that it does not leak when the new
            // one takes its place.
            delete m_stroke;
            m_stroke = new DrawCurveUnit(kPenWidth, m_penColor, localUid());
            m_stroke->setStart(imagePoint.x(), imagePoint.y(), m_pageImage.width(), m_pageImage.height());
            m_lastPoint = imagePoint;
        }
        m_mousePressed = true;
        return;
    }
    qInfo() << "Enter cursor move style " << offset.x() << offset.y();
    // Without the pen a press on the page begins a drag of the view, in text mode too; a press
    // beside the page begins nothing.
    m_mousePressed = inside;
    if (inside)
        m_dragAnchor = imagePoint;
}

void WidgetWhiteBoard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mousePressed || m_pageImage.isNull())
        return;
    const QPoint offset = m_view.offset();
    const QPoint point = PageViewGeometry::toImagePoint(event->pos(), offset, imageSize());
    if (m_penMode && m_stroke) {
        // A point is added only when the mouse has gone further than the step in x or y since the
        // last one, which keeps small jitters from filling the stroke with points.
        if (std::abs(point.x() - m_lastPoint.x()) > kPenStepPixels
            || std::abs(point.y() - m_lastPoint.y()) > kPenStepPixels) {
            m_stroke->appendPoint(point.x(), point.y(), m_pageImage.width(), m_pageImage.height());
            // Only the newest segment is repainted. Its ends are page points, so the offset brings
            // them back to board coordinates; normalized() handles strokes going up or left, and
            // the margin covers the width of the line.
            const int margin = kPenWidth + 2;
            update(QRect(m_lastPoint + offset, point + offset)
                       .normalized()
                       .adjusted(-margin, -margin, margin, margin));
            m_lastPoint = point;
        }
        return;
    }
    // When the view cannot move any further nothing is repainted.
    if (!m_view.drag(m_dragAnchor - point, size(), pageTop()))
        return;
    showBars();
    update();
    m_dragAnchor = point;
}

void WidgetWhiteBoard::mouseReleaseEvent(QMouseEvent* event)
{
    // The right button leaves both modes: open text is committed, and the buttons are told to
    // release.
    if (event->button() == Qt::RightButton) {
        if (m_textMode) {
            leaveTextMode();
            emit signal_setClickedTextBtn(false);
        }
        if (m_penMode) {
            m_penMode = false;
            emit signal_setClickedPenBtn(false);
        }
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_penMode || m_textMode) {
        qInfo().noquote() << QStringLiteral("mouse click: (%1, %2).").arg(event->x()).arg(event->y());
        const QPoint offset = m_view.offset();
        // In pen mode the release ends the stroke. In text mode a click on the page opens an input
        // box, and the next click there commits it without opening another, so placing a second
        // text takes a further click.
        if (m_penMode && m_mousePressed && m_stroke) {
            const QPoint point = PageViewGeometry::toImagePoint(event->pos(), offset, imageSize());
            finishStroke(point.x(), point.y());
        } else if (m_textMode && !m_pageImage.isNull()
            && PageViewGeometry::isInsideImage(event->pos(), offset, imageSize())) {
            if (m_inputBox)
                commitTextInput();
            else
                startTextInput(event->x(), event->y());
            // Read after the branch above: true when a box was just opened, false when it was just
            // committed.
            m_textBoxOpen = m_inputBox != nullptr;
        }
    }
    m_mousePressed = false;
}

// --- strokes ---------------------------------------------------------------------------------

void WidgetWhiteBoard::finishStroke(int x, int y)
{
    if (!m_stroke)
        return;
    m_stroke->setEnd(x, y, m_pageImage.width(), m_pageImage.height());
    DrawCurveUnit* stroke = m_stroke;
    // Ownership passes to the model, so the board's pointer is cleared before the call. Otherwise
    // the destructor or the next press would delete a stroke that the model has taken.
    m_stroke = nullptr;
    m_sync->addOwnStroke(m_currentPage, stroke); // an invalid stroke is dropped there
    update();
}

void WidgetWhiteBoard::showReceivedDrawing(int page, const DrawLayer* unit, bool fromTeacher)
{
    Q_UNUSED(fromTeacher)
    const auto* stroke = dynamic_cast<const DrawCurveUnit*>(unit);
    // Anything but a curve, such as a text, has no narrow area to repaint here, so the whole board
    // is updated.
    if (!stroke) {
        update();
        return;
    }
    // Painted at once, and only where the stroke lands: another member's stroke shows without
    // waiting behind the event queue, and costs no more than the stroke itself (PageCanvas). In a
    // burst, once such paints took their budget, the strokes wait for the next paint instead.
    if (page != m_currentPage || m_pageImage.isNull())
        return;
    const QRect area = stroke->paintedRect(
        m_view.offset().x(), m_view.offset().y(), m_pageImage.width(), m_pageImage.height());
    // A new window starts with the first stroke, or once the last window has run its time, and the
    // paint time spent is counted from zero again.
    if (!m_arrivalWindow.isValid() || m_arrivalWindow.elapsed() >= kArrivalWindowMs) {
        m_arrivalWindow.start();
        m_arrivalPaintNs = 0;
    }
    // The budget is in milliseconds and the count in nanoseconds, so 5 ms would be compared as
    // 5,000,000. The cast to qint64 keeps the product from overflowing an int.
    if (m_arrivalPaintNs >= qint64(kArrivalPaintBudgetMs) * 1000000) {
        update(); // one paint for the whole burst (a region of many strokes' areas costs more)
        return;
    }
    QElapsedTimer painting;
    painting.start();
    // repaint() runs paintEvent() before it returns, so the timer measures the painting itself;
    // update() would only queue it.
    repaint(area);
    m_arrivalPaintNs += painting.nsecsElapsed();
}

int WidgetWhiteBoard::sendPageDrawingsTo(const QString& uid)
{
    // Sends the page that is shown, not one still waiting for its render.
    return m_sync->sendPageDrawingsTo(uid, m_currentPage);
}

// --- text ------------------------------------------------------------------------------------

void WidgetWhiteBoard::startTextInput(int x, int y)
{
    // As large as the courseware's body text at the page's present scale, in the program's own
    // (sans) font.
    const int pixelSize = TextUnit::inputPixelSize(m_pageImage.height());
    // A point is 1/72 inch, so 32 pixels at 96 dpi make 24 points. The lower bound keeps a very
    // small page from giving a font size of 0.
    const int pointSize = qMax(1, qRound(pixelSize * 72.0 / logicalDpiY()));
    m_inputPointSize = pointSize;
    m_inputBox = new TextInputBox(
        this, m_penColor, pointSize, TextUnit::defaultFontFamily(), 0, TextUnit::kDefaultWeight);
    // The box is shifted so that the text line is centred on the click: a click at (100, 50) with
    // a line height of 20 puts it at (96, 40).
    const int left = x - 4;
    const int top = y - m_inputBox->getLineHeight() / 2;
    // The text may reach to the page's right edge: a page 800 wide at offset 50 with the box at 96
    // leaves 754.
    m_inputBox->setBoxMaximumWidth(m_pageImage.width() + m_view.offset().x() - left);
    m_inputBox->move(left, top);
    m_inputBox->show();
    qInfo().noquote()
        << QStringLiteral("pInputBox location: (%1, %2)  fontSize:%3").arg(left).arg(top).arg(pointSize);
}

TextUnit* WidgetWhiteBoard::getTextUnit(TextInputBox* box)
{
    auto* unit = new TextUnit(m_penColor, localUid(), box->getFontFamily());
    // The size from startTextInput() is stored together with the page height, which gives it its
    // scale.
    unit->setFontSize(m_inputPointSize, m_pageImage.height());
    unit->setText(box->getPlainText());
    unit->setWeight(box->getFontWeight());
    unit->setStyle(box->getFontStyle());
    const QRect edit = box->getEditRect();
    qInfo().noquote() << QStringLiteral("EditRect:([x]%1, [y]%2, [w]%3, [h]%4)")
                             .arg(edit.left())
                             .arg(edit.top())
                             .arg(edit.width())
                             .arg(edit.height());
    // The box lies in board coordinates and the unit in page coordinates, so the offset is taken
    // away: a left edge of 150 at offset 50 becomes 100.
    unit->setRect(edit.translated(-m_view.offset()), m_pageImage.width(), m_pageImage.height());
    return unit;
}

void WidgetWhiteBoard::commitTextInput()
{
    TextInputBox* box = m_inputBox;
    // Cleared before anything else, so a further call set off by hiding the box finds no box and
    // cannot commit the same text twice.
    m_inputBox = nullptr;
    if (!box)
        return;
    // Blank text creates no drawing, but the box still closes. Trimming serves only this test; the
    // committed text keeps its spaces.
    if (!box->getPlainText().trimmed().isEmpty() && !m_pageImage.isNull()) {
        m_sync->addOwnText(m_currentPage, getTextUnit(box));
        update();
    }
    // The box may be the widget whose event led here: it goes once that event is over.
    box->hide();
    box->deleteLater();
}

// --- undo, erase, page turns -----------------------------------------------------------------

bool WidgetWhiteBoard::removeDrawUnit(bool own, int page, const QString& senderUid)
{
    return m_sync->removeDrawUnit(own, page, senderUid); // the model's signal repaints
}

void WidgetWhiteBoard::on_btnUndo_clicked()
{
    // Undo works on the page that is visible, even while another page is still being rendered.
    m_sync->undoOwn(m_currentPage);
}

void WidgetWhiteBoard::on_btnErase_clicked()
{
    sendErasureMsg();
}

void WidgetWhiteBoard::sendErasureMsg()
{
    m_sync->sendErasure(m_currentPage);
}

void WidgetWhiteBoard::sendTurnToPage(int page)
{
    m_sync->sendTurnToPage(page);
}

// --- courseware download ---------------------------------------------------------------------

void WidgetWhiteBoard::setMaterial(const QString& courseId, const QString& pdfUrl, const QString& backPdfUrl)
{
    m_courseware->setMaterial(courseId, pdfUrl, backPdfUrl);
    // The model gets the course id as well, besides the download.
    m_sync->setMaterialId(courseId);
}

void WidgetWhiteBoard::downloadMaterial()
{
    m_courseware->start();
}

void WidgetWhiteBoard::downloadPdf(const QString& url)
{
    m_courseware->downloadPdf(url);
}

QString WidgetWhiteBoard::documentPath() const
{
    return m_doc.isOpen() ? m_doc.fileName() : QString();
}

void WidgetWhiteBoard::slot_reDownload()
{
    m_courseware->restart();
}

// --- countdown -------------------------------------------------------------------------------

void WidgetWhiteBoard::showCountDownPrompt(const QString& key, int seconds)
{
    QString text = Translatelanguage::instance()->getText(key);
    // A negative number means that the text has no place for one; arg() on such a text would make
    // Qt log a warning.
    if (seconds >= 0)
        text = text.arg(seconds);
    promptMessageWidget::showPrompt(text, this, kPromptSeconds, false);
}

void WidgetWhiteBoard::setCountDownButtonImage(bool running)
{
    ui->countDownButton->setStyleSheet(running ? kCountStopStyle : kCountStartStyle);
}

void WidgetWhiteBoard::resetCountDownFromChoice()
{
    const QString choice = ui->timeSelectBox->currentText();
    qInfo().noquote() << "current Text " << choice;
    // The maximum is set before the value because QProgressBar ignores a value above it: going
    // from 10 to 60 seconds the other way round would leave the bar at 10.
    m_countdown->setSeconds(secondsFromChoice(choice));
    ui->progressBar->setMaximum(m_countdown->seconds());
    ui->progressBar->setValue(m_countdown->seconds());
}

void WidgetWhiteBoard::on_countDownButton_clicked()
{
    // The choice is read before press(), which needs the seconds for a start. When the press stops
    // a running countdown, this also fills the bar again.
    resetCountDownFromChoice();
    qInfo().noquote() << "progress bar set countdown seconds " << m_countdown->seconds();
    switch (m_countdown->press()) {
    case BoardCountdown::Press::Stopped:
        setCountDownButtonImage(false);
        showCountDownPrompt(QStringLiteral("countDownEnd"));
        // A stop by hand is sent to the others here; a countdown that runs out ends in
        // signal_ended and sends no stop.
        m_sync->sendCountDownStop();
        break;
    case BoardCountdown::Press::NothingChosen:
        qWarning().noquote() << "no countdown seconds chosen, nothing started";
        break;
    case BoardCountdown::Press::Started:
        setCountDownButtonImage(true);
        m_sync->sendCountDown(m_countdown->seconds());
        showCountDownPrompt(QStringLiteral("countDownStart"), m_countdown->seconds());
        break;
    }
}

void WidgetWhiteBoard::slot_countDownTick()
{
    m_countdown->tick();
}

void WidgetWhiteBoard::slot_countDownStarted(int seconds)
{
    // Maximum first, so that the value lies within the range. The bar is shown explicitly because
    // the student build keeps it hidden between countdowns.
    ui->progressBar->setMaximum(seconds);
    ui->progressBar->setValue(seconds);
    ui->progressBar->setTextVisible(true);
    ui->progressBar->setFormat(QStringLiteral("%vs"));
    ui->progressBar->show();
    // Follows a countdown begun elsewhere, so nothing is sent back.
    m_countdown->follow(seconds);
    showCountDownPrompt(QStringLiteral("countDownStart"), seconds);
}

void WidgetWhiteBoard::slot_countDownStopped()
{
    ui->progressBar->hide();
    ui->progressBar->setTextVisible(false);
    // A fixed number replaces %v while the text is hidden; slot_countDownStarted() sets the live
    // format again.
    ui->progressBar->setFormat(QStringLiteral("%1s").arg(m_countdown->seconds()));
    m_countdown->halt();
    showCountDownPrompt(QStringLiteral("countDownEnd"));
}

void WidgetWhiteBoard::slot_StudentLeaveCountDownStop()
{
    // Only a countdown started on this board is reset. If none was running, the button and bar
    // stay as they are.
    if (!m_countdown->stopOwn())
        return;
    setCountDownButtonImage(false);
    resetCountDownFromChoice();
}

void WidgetWhiteBoard::slot_TeacherLeaveCountDownStop()
{
    qInfo("teacher leave count down stop");
    // Ends the countdown quietly, without the prompt that a stop message from the teacher brings
    // up.
    ui->progressBar->hide();
    m_countdown->halt();
}

#pragma once

#include "biz/whiteboard/coursewaredownload.h"
#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/materialdoc.h"
#include "biz/whiteboard/pagecanvas.h"
#include "biz/whiteboard/pageviewport.h"
#include "session/boardcountdown.h"
#include "session/boardsync.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class DrawCurveUnit;
class DrawLayer;

class LoadingWidget;
class PageRenderCache;
class QKeyEvent;
class TextInputBox;
class TextUnit;

namespace Ui {
class WidgetWhiteBoard;
}

// The classroom's shared whiteboard: one page of the lesson's PDF courseware with zoom, scrolling
// and page turns, and every member's pen strokes and text boxes over it. The drawings and their
// travel between the members are BoardSync's: the board shows its drawings, hands it the user's
// strokes, text, undo, erase and page turns, and repaints, turns the page or runs the countdown on
// its signals. Pages are rendered off the GUI thread (PageRenderCache); a page that is already
// rendered, such as a neighbour of the shown page, is shown at once.
//
// The lesson's courseware is fetched by CoursewareDownload (setMaterial, then downloadMaterial),
// which hands the board the document to show; a loading overlay covers the page area while a
// download runs.
//
// The teacher's countdown shows here too (BoardCountdown counts it): the teacher's board starts and
// stops it and tells the lesson; every student's board shows the seconds running down. Where the
// page lies, its zoom and the scroll bars are PageViewport's.
class WidgetWhiteBoard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPenWidth = 3;
    // Received strokes are painted at once while such paints took less than this much of the
    // last kArrivalWindowMs; beyond it (a burst) they wait for the next paint, which the canvas
    // keeps within its own budget.
    static constexpr int kArrivalPaintBudgetMs = 30;
    static constexpr int kArrivalWindowMs = 100;
    static constexpr int kStrokeChunkPoints = BoardSync::kStrokeChunkPoints;
    // A move of the pen adds a point only when it moved more than this many pixels on an axis.
    static constexpr int kPenStepPixels = 3;
    // A downloaded courseware file that does not open as a PDF.
    static constexpr int kErrorNotPdf = CoursewareDownload::kErrorNotPdf;
    static constexpr int kCountDownTickMs = BoardCountdown::kTickMs;
    static constexpr int kPromptSeconds = 2;

    explicit WidgetWhiteBoard(QWidget* parent = nullptr);
    ~WidgetWhiteBoard() override;

    // Shows a page (0-based): at once when its image is rendered already, else when the background
    // render ends (returnPageNum then follows). False without a document or for a page out of range.
    // A page whose render fails is not shown; the board stays on the page it shows.
    bool gotoPage(int pageIdx);
    // Opens a document, fits the zoom to its first page and shows that page. A file that is refused
    // keeps the document, zoom and page shown until then. Reads the file on the calling thread: for
    // the program's own small files; a downloaded document is opened in the background.
    bool openPdfFile(const QString& path);
    // Closes the document and deletes every drawing; page index and zoom stay.
    void clearBoard();
    void addDrawUnit(int page, DrawLayer* unit);
    void clearPage(int page);
    void removeUserUnits(const QString& uid, int page);
    void setHelpdeskVisible(bool visible);

    // The lesson's courseware: stored, nothing started; its download chain starts from the first attempt.
    void setMaterial(const QString& courseId, const QString& pdfUrl, const QString& backPdfUrl);
    // Fetches the courseware from its first address on (attempt counter as it stands).
    void downloadMaterial();
    // Starts one download; an empty address opens the empty document at once. A download still
    // running from an earlier attempt is stopped and never heard of again.
    void downloadPdf(const QString& url);
    // The empty document beside the program: <application dir>/resources/empty.pdf.
    static QString emptyPdfPath() { return CoursewareDownload::emptyPdfPath(); }
    int downloadAttempts() const { return m_courseware->attempts(); }
    const CoursewareFallback& material() const { return m_courseware->material(); }
    CoursewareDownload* courseware() const { return m_courseware; }
    LoadingWidget* loadingWidget() const { return m_loading; }
    QString documentPath() const;

    // The countdown's seconds from a choice such as "60S" (the text without its last character);
    // 0 for a text that is no number.
    static int secondsFromChoice(const QString& choice) { return BoardCountdown::secondsFromChoice(choice); }
    int countDownSeconds() const { return m_countdown->seconds(); }
    bool isCountDownRunning() const { return m_countdown->isRunning(); }
    bool isCountDownTicking() const { return m_countdown->isTicking(); }
    void hideTimeProgress();
    // The open lesson, handed in at lesson start and kept by the caller while it is open.
    virtual void setLesson(const LessonPtr& lesson);
    const LessonContext* lesson() const { return m_sync->lesson(); }
    // The drawings of the lesson and their sync with the other members.
    BoardSync* sync() const { return m_sync; }
    virtual void setEnablePen(bool enable);

    // Undo on a page: own = the local user's newest drawing; otherwise the newest drawing of
    // senderUid with every piece of its split stroke. False when nothing was removed.
    bool removeDrawUnit(bool own, int page, const QString& senderUid = QString());
    void finishStroke(int x, int y);
    void startTextInput(int x, int y);
    void commitTextInput();
    TextUnit* getTextUnit(TextInputBox* box);
    // Tells the lesson to turn to `page` (1-based).
    void sendTurnToPage(int page);
    // The drawings of the page shown, to the member uid alone (one who came back into the lesson
    // with an empty board): first the page cleared on its side, so that a member who kept them
    // does not get them twice, then every stroke (in the pieces it was sent in) and every text,
    // oldest first. Returns how many drawings were sent.
    int sendPageDrawingsTo(const QString& uid);

    // The drawing tools: the tool strips connect their buttons here. Not slots of the form: the
    // buttons live on the strips, so the form's connection by name must not look for them.
    void on_btnPen_clicked();
    void on_btnText_clicked();
    void on_btnUndo_clicked();
    virtual void on_btnErase_clicked();

    int currentPage() const { return m_currentPage; }
    // The page being rendered to be shown next (-1 when none).
    int pendingPage() const { return m_pendingPage; }
    int pageCount() const;
    float zoomRate() const { return m_view.zoom(); }
    // Where the board's top bar (page number, countdown, tools) ends, in board coordinates:
    // overlays of the class page start below it.
    int topBarBottom() const;
    // The page lies below the tools row: the top of the area it is placed in, and that area's size.
    int pageTop() const;
    QSize pageArea() const;
    QPoint imageOffset() const { return m_view.offset(); }
    QImage pageImage() const { return m_pageImage; }
    const DrawPageStore& drawings() const { return m_sync->drawings(); }
    bool isPenMode() const { return m_penMode; }
    bool isTextMode() const { return m_textMode; }
    TextInputBox* inputBox() const { return m_inputBox; }
    QColor penColor() const { return m_penColor; }
    QString pageLabelText() const;
    // True when the page's image at the present zoom is rendered already (a turn to it is instant).
    bool isPageRendered(int page) const;
    // The zoom at which the current page fits the board; false when it cannot be computed.
    bool fitZoom(float& fit) const;
    // The zoom the page is rendered at: the board's zoom, lowered for a page that would take more
    // than MaterialDoc::kMaxRenderPixels at it.
    float renderZoom(int page) const;

signals:
    void returnPageNum(int pageNum, int totalNum);
    void signal_reEnterClass();
    void signal_setClickedTextBtn(bool bChecked);
    void signal_setClickedPenBtn(bool bChecked);
    void signal_setEnablePenBtn(bool bEnable);
    void signal_setEnableTextBtn(bool bEnable);

public slots:
    void slot_keyPressEvent(QKeyEvent* event);
    virtual void on_btnPrePage_clicked();
    virtual void on_btnNextPage_clicked();
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomReset_clicked();
    void setColor(QColor color);
    void showPageNum(int pageNum, int totalNum);
    // Tells the lesson that the page shown was erased.
    void sendErasureMsg();
    void slot_reDownload();

    void slot_StudentLeaveCountDownStop();
    void slot_TeacherLeaveCountDownStop();
    void on_countDownButton_clicked();
    void slot_countDownTick();

    void on_horizontalScrollBar_sliderMoved(int position);
    void on_verticalScrollBar_sliderMoved(int position);
    void on_pushButtonUpdateClass_clicked();
    virtual void on_btnHelpdesk_clicked();

protected slots:
    virtual void mouseIn();
    virtual void mouseOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QString localUid() const { return m_sync->localUid(); }

    // The page the board is on or on its way to.
    int targetPage() const { return m_pendingPage >= 0 ? m_pendingPage : m_currentPage; }

    // Another member's drawing is in the model: the base repaints where it lands.
    virtual void showReceivedDrawing(int page, const DrawLayer* unit, bool fromTeacher);

private:
    void slot_pageRendered(int page, float zoom, bool ok);
    // The teacher's countdown reached this board, or its stop.
    void slot_countDownStarted(int seconds);
    void slot_countDownStopped();
    void showRenderedPage(int page, const QImage& image);
    // Places the page image in the board and sets the scroll bars.
    void placeImage();
    // The scroll bars as the viewport has them.
    void showBars();
    void logZoomClick(const char* action);
    void setPenCursor();
    void leaveTextMode();
    QSize imageSize() const { return m_pageImage.size(); }
    // Takes over an open document and shows its first page at the fitting zoom.
    bool showDocument(MaterialDoc& document);
    void showCountDownPrompt(const QString& key, int seconds = -1);
    void setCountDownButtonImage(bool running);
    // Seconds, maximum and value again from the teacher's choice.
    void resetCountDownFromChoice();

    Ui::WidgetWhiteBoard* ui;
    MaterialDoc m_doc;
    PageRenderCache* m_renderCache = nullptr;
    BoardSync* m_sync = nullptr;
    CoursewareDownload* m_courseware = nullptr;
    int m_currentPage = 0;
    int m_pendingPage = -1;
    float m_pendingZoom = 0.0f;
    PageViewport m_view;
    QImage m_pageImage;
    LoadingWidget* m_loading = nullptr;
    BoardCountdown* m_countdown = nullptr;
    QColor m_penColor = QColor(255, 0, 0, 255);
    bool m_mousePressed = false;
    bool m_penMode = false;
    bool m_textMode = false;
    bool m_textBoxOpen = false;
    PageCanvas m_canvas;
    QElapsedTimer m_arrivalWindow; // since the window of received strokes' paints began
    qint64 m_arrivalPaintNs = 0; // spent on them in it
    DrawCurveUnit* m_stroke = nullptr;
    QPoint m_lastPoint;
    QPoint m_dragAnchor;
    TextInputBox* m_inputBox = nullptr;
    int m_inputPointSize = 0; // the open text box's point size
};

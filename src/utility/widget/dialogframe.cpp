/*
 * Draws a title bar and border inside a window in place of the system frame, by adding child
 * widgets and widening the window's contents margins. The frame object is a child of its window
 * and is found again through a dynamic property. After construction it is driven by an event
 * filter: window events keep the parts' geometry, title and stacking up to date and centre the
 * window, while mouse events on the header move it. Once the user has dragged the window, it is no
 * longer centred.
 */
#include "utility/widget/dialogframe.h"

#include "utility/widget/windowplacement.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace {
// The window property that holds the pointer to its DialogFrame; the constructor writes it and
// of() reads it.
const char* const kFrameProperty = "norvaleDialogFrame";

// The look of the frame's parts; the window's own style sheet keeps the rest.
const char* const kFrameStyle
    = "QFrame#dialogFrameBorder { border: 1px solid #c9d6e4; background: transparent; }"
      "QWidget#dialogFrameHeader { border-image: url(:/image/background/head-line.png); }"
      "QLabel#dialogFrameTitle { color: #333333; font-size: 14px; font-weight: bold; background: "
      "transparent; }"
      "QPushButton#dialogFrameClose { border: none; outline: none; padding: 0px; background: transparent;"
      " min-width: 20px; max-width: 20px; min-height: 20px; max-height: 20px;"
      " border-image: url(:/image/class/close.png) 0 0 0 0 repeat; }"
      "QPushButton#dialogFrameClose:hover {"
      " border-image: url(:/image/class/close.png) 0 0 0 20 repeat; }"
      "QPushButton#dialogFrameClose:pressed {"
      " border-image: url(:/image/class/close.png) 0 0 0 40 repeat; }";
} // namespace

DialogFrame* DialogFrame::install(QWidget* window)
{
    // A second frame would widen the margins again and stack another header on the first, so a
    // repeated call returns the one already there.
    if (DialogFrame* existing = of(window))
        return existing;
    return new DialogFrame(window);
}

DialogFrame* DialogFrame::of(const QWidget* window)
{
    if (!window)
        return nullptr;
    // A window without the property yields a null pointer, which qobject_cast passes through as
    // null.
    return qobject_cast<DialogFrame*>(window->property(kFrameProperty).value<QObject*>());
}

// The window owns the frame, the border and the header, and the header owns its label and button.
// Since the last two take m_header as parent, m_header must be declared before them in the class:
// members are initialised in declaration order.
DialogFrame::DialogFrame(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_border(new QFrame(window))
    , m_header(new QWidget(window))
    , m_title(new QLabel(m_header))
    , m_close(new QPushButton(m_header))
{
    window->setProperty(kFrameProperty, QVariant::fromValue<QObject*>(this));
    // The window type (dialog, tool) stays, so that the window manager keeps it above its parent.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    // Lets a plain QWidget paint the background from its style sheet.
    window->setAttribute(Qt::WA_StyledBackground, true);

    m_border->setObjectName(QStringLiteral("dialogFrameBorder"));
    // The border covers the whole window; clicks on it must go through to the widgets it overlaps.
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_header->setObjectName(QStringLiteral("dialogFrameHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground, true);
    m_title->setObjectName(QStringLiteral("dialogFrameTitle"));
    m_title->setText(window->windowTitle());
    m_close->setObjectName(QStringLiteral("dialogFrameClose"));
    m_close->setFixedSize(20, 20);
    // Keeps the button out of the tab order and keeps a click from taking the focus from the
    // window's own fields.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAccessibleName(tr("Close"));
    m_close->setToolTip(tr("Close"));
    // Set on the two parts rather than on the window, whose own style sheet would be replaced
    // otherwise.
    m_border->setStyleSheet(QString::fromLatin1(kFrameStyle));
    m_header->setStyleSheet(QString::fromLatin1(kFrameStyle));

    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 10, 0);
    row->addWidget(m_title, 1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Goes through close(), so the window's closeEvent runs and can still refuse.
    connect(m_close, &QPushButton::clicked, window, &QWidget::close);

    const QMargins margins = window->contentsMargins();
    // Adds to the margins the window already had, so that its layout keeps clear of the frame: the
    // border on each side, and the header's height on top as well.
    window->setContentsMargins(margins.left() + kBorder, margins.top() + kBorder + kHeaderHeight,
        margins.right() + kBorder, margins.bottom() + kBorder);
    m_header->installEventFilter(this);
    window->installEventFilter(this);
    // The filter has seen no resize yet, so the parts get their first geometry here.
    arrange();
}

void DialogFrame::arrange()
{
    m_border->setGeometry(m_window->rect());
    m_header->setGeometry(kBorder, kBorder, m_window->width() - 2 * kBorder, kHeaderHeight);
    // The border goes below the contents and the header above them, so the title bar stays
    // reachable.
    m_border->lower();
    m_header->raise();
}

void DialogFrame::place()
{
    // Without this, a later resize or a new show would pull the window back from where the user
    // put it.
    if (m_userMoved)
        return;
    WindowPlacement::centre(m_window, m_window->parentWidget());
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            arrange();
            // A box that takes its size while it is being shown (message boxes do) is placed again.
            if (m_window->isVisible())
                place();
            break;
        case QEvent::Show:
            place();
            break;
        case QEvent::ParentChange:
            // A message box that is given a modality sets plain dialog flags again.
            if (!m_window->windowFlags().testFlag(Qt::FramelessWindowHint))
                m_window->setWindowFlags(m_window->windowFlags() | Qt::FramelessWindowHint);
            break;
        case QEvent::WindowTitleChange:
            m_title->setText(m_window->windowTitle());
            break;
        case QEvent::ChildAdded:
            // Children a form adds later must not end up under the border or over the header.
            m_border->lower();
            m_header->raise();
            break;
        default:
            break;
        }
        // The window's events are observed and not consumed, so its own handlers still run.
        return false;
    }
    if (watched == m_header) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                // The distance from the window's corner to the cursor stays fixed during a drag.
                // Pressed at (500, 300) with the corner at (400, 280), it is (100, 20); with the
                // cursor at (520, 310) the window moves to (420, 290).
                m_dragOffset = mouse->globalPos() - m_window->frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                m_window->move(static_cast<QMouseEvent*>(event)->globalPos() - m_dragOffset);
                // Set on the first move and not on the press, so a mere click on the header leaves
                // the centring active.
                m_userMoved = true;
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

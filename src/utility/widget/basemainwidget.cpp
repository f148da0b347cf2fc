#include "utility/widget/basemainwidget.h"

#include "role/buildrole.h"
#include "utility/widget/accessiblenames.h"
#include "utility/widget/frameless.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QtDebug>

namespace {
// The pixels of a window that always stay on the desktop while it is dragged.
constexpr int kScreenMargin = 50;
} // namespace

BaseMainWidget::BaseMainWidget(QWidget* parent)
    : QFrame(parent)
    , m_frameLess(new FrameLess(this))
{
    qInfo("BaseMainWidget created:0x%llx", static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    // Every button of the program gets a name for screen readers.
    AccessibleNames::install();
    setAutoFillBackground(true);
    setWindowIcon(QIcon(isStudentApp() ? QStringLiteral(":/image/login/icon-desktop.png")
                                       : QStringLiteral(":/image/login/icon-desktop-blue.png")));
    // The whole virtual desktop, taken once: a later change of screens is not seen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    m_frameLess->setBounds(desktop.width(), desktop.height(), kScreenMargin);
}

BaseMainWidget::~BaseMainWidget()
{
    qInfo("BaseMainWidget destructed:0x%llx",
        static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    delete m_frameLess;
}

void BaseMainWidget::setResizable(bool resizable)
{
    m_frameLess->setResizable(resizable);
}

void BaseMainWidget::closeEvent(QCloseEvent* event)
{
    qInfo("BaseMainWidget closeEvent:0x%llx",
        static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    emit signal_close();
    event->accept();
}

/*
 * Puts the questions, notices and loading cover of entering a lesson over the lobby window. The
 * cover is the state kept between calls: showing it twice or closing it when there is none does
 * nothing. Its reload signal leads back to the controller, so setController must have been called
 * for a reload to have an effect.
 */
#include "widget/lobbyclassentry.h"

#include "utility/translatelanguage.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/messagebox.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/basecoursemainwidget.h"
#include "widget/widgetclassroom.h"

#include <QMessageBox>

namespace {
QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}
// The server's own message for a lesson that cannot be entered (410) shows this long.
constexpr int kRefusalSeconds = 2;
} // namespace

LobbyClassEntry::LobbyClassEntry(BaseCourseMainWidget* lobby)
    : m_lobby(lobby)
{
}

LobbyClassEntry::~LobbyClassEntry()
{
    // The QPointer is null if the cover has already been deleted, so it cannot be deleted twice.
    delete m_cover;
}

WidgetClassRoom* LobbyClassEntry::createClassRoom()
{
    return m_lobby->createClassRoom();
}

bool LobbyClassEntry::askSwitchClass(const QString& runningBeginTime, const QString& classId)
{
    Q_UNUSED(runningBeginTime)
    Q_UNUSED(classId)
    const QMessageBox::StandardButton answer = MessageBox::ask(m_lobby, QMessageBox::Information,
        text("Norvale"), text("switchclass"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Any answer other than Yes counts as a refusal.
    return answer == QMessageBox::Yes;
}

void LobbyClassEntry::showNotToday()
{
    MessageBox::ask(m_lobby, QMessageBox::Information, text("Norvale"), text("notToday"), QMessageBox::Ok);
}

void LobbyClassEntry::showEntryFailure(const BaseEntity& result)
{
    if (result.errorCode == 410) {
        promptMessageWidget::showPrompt(result.errorMsg, m_lobby, kRefusalSeconds, false);
        return;
    }
    // Any other failure, say 500, gets the general text with "[500]" on a line of its own.
    MessageBox::ask(m_lobby, QMessageBox::Information, text("mirelo"),
        text("startclassfailedchecknetwork") + QStringLiteral("\n[%1]").arg(result.errorCode),
        QMessageBox::Ok);
}

void LobbyClassEntry::showLoadingCover()
{
    if (m_cover)
        return;
    m_cover = new LoadingWidget(m_lobby);
    m_cover->setColors(QStringLiteral("#ffffff"), QStringLiteral(" rgb(70, 68, 68)"),
        QStringLiteral("rgba(70, 68, 68, 0.2)"));
    // The size is taken once, from the lobby as it is now.
    m_cover->setGeometry(m_lobby->rect());
    // This class is not the context object here, so the lambda relies on the destructor, which
    // deletes an open cover and with it the connection. The lesson id is read when the signal
    // comes, not when the cover is made.
    QObject::connect(m_cover, &LoadingWidget::signal_reload, m_lobby, [this] {
        if (m_controller)
            m_controller->getClassInfo(m_controller->currentClassId());
    });
    m_cover->setState(LoadingWidget::StateLoading);
}

void LobbyClassEntry::closeLoadingCover()
{
    if (!m_cover)
        return;
    m_cover->setState(LoadingWidget::StateContentLoaded);
    // Deletion is deferred, so a close reached from the cover's own signal does not destroy it in
    // the middle of that call. The pointer is cleared at once, or a showLoadingCover before the
    // deletion would find the old cover and return.
    m_cover->deleteLater();
    m_cover = nullptr;
}

void LobbyClassEntry::minimiseForLesson(bool hide)
{
    m_lobby->showMinimized();
    if (hide)
        m_lobby->hide();
}

void LobbyClassEntry::showAfterLesson()
{
    // Undoes both steps of minimiseForLesson; a plain show would leave the window minimised.
    m_lobby->showNormal();
}

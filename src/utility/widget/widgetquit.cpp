/*
 * Asks how to leave the program and carries out the answer. OK first stores the choice if the
 * check box is ticked, then either emits minToTray and hides, or releases the live engine and
 * quits the application. The other two buttons just close the dialog, writing nothing and emitting
 * none of its signals.
 */
#include "utility/widget/widgetquit.h"

#include "live/liveengine.h"
#include "mgr/zostrovamgr.h"
#include "ui_widgetquit.h"
#include "utility/translatelanguage.h"
#include "utility/widget/quitinfo.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QtDebug>

WidgetQuit::WidgetQuit(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::WidgetQuit)
{
    ui->setupUi(this);
    // The header shows the dialog's title in the interface language.
    ui->label->setText(QStringLiteral("  ") + windowTitle());
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);

    // The texts of the build role's language; a text the table lacks keeps the form's.
    const Translatelanguage* texts = Translatelanguage::instance();
    const auto setText = [texts](QAbstractButton* button, const char* key) {
        const QString text = texts->getText(QLatin1String(key));
        if (text.isEmpty())
            qWarning("widgetquit: no text for %s", key);
        else
            button->setText(text);
    };
    setText(ui->checkBox, "noMoreNotice");
    setText(ui->pushButton, "Ok");
    setText(ui->pushButton_2, "Cancel");
    setText(ui->radioButton_2, "exitApp");
    // Without a tray, keeping the program running minimises it to the task bar: say so.
    setText(ui->radioButton, QSystemTrayIcon::isSystemTrayAvailable() ? "minTray" : "minTaskbar");
}

WidgetQuit::~WidgetQuit()
{
    delete ui;
}

void WidgetQuit::releaseLiveEngine()
{
    // The manager holds the one pointer looked at here; clearing it after the release makes a
    // second call take the early return.
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    if (!engine) {
        qInfo("widgetquit: no live engine to release");
        return;
    }
    engine->release();
    ZoStrovaMgr::instance()->setEngine(nullptr);
}

void WidgetQuit::on_pushButton_clicked()
{
    // Runs before the choice is acted on, so both answers can be remembered: quit is 1 for leaving
    // the program, 0 for keeping it running.
    if (ui->checkBox->checkState() == Qt::Checked) {
        qInfo("writeQuitInfo");
        QuitInfo info;
        info.remember = 1;
        info.quit = ui->radioButton_2->isChecked() ? 1 : 0;
        QuitInfoStore::write(info);
        emit quitInfoChange();
    }

    // Only this button is tested; any other state of the form goes on to quitting.
    if (ui->radioButton->isChecked()) {
        qInfo("widgetquit: mintoTray");
        emit minToTray();
        hide();
        return;
    }

    qInfo("widgetquit: application quit");
    // quit() only asks the event loop to end, so the engine is released first, while the
    // application still runs.
    releaseLiveEngine();
    hide();
    QCoreApplication::quit();
}

void WidgetQuit::on_pushButton_2_clicked()
{
    close();
}

void WidgetQuit::on_pushButton_3_clicked()
{
    close();
}

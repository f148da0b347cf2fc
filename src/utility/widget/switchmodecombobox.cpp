#include "utility/widget/switchmodecombobox.h"

#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "ui_switchmodecombobox.h"

#include <QListView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QtDebug>

SwitchModeCombobox::SwitchModeCombobox(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SwitchModeCombobox)
{
    ui->setupUi(this);
    // A plain list view as the popup, so that the item rules of the style sheet apply.
    ui->comboBoxMode->setView(new QListView(ui->comboBoxMode));
    ui->comboBoxMode->setItemDelegate(new QStyledItemDelegate(ui->comboBoxMode));
    // Filling the empty box selects its first item; that is no switch of the classroom's mode.
    const QSignalBlocker blocker(ui->comboBoxMode);
    ui->comboBoxMode->addItem(QStringLiteral("Class mode"));
    ui->comboBoxMode->addItem(QStringLiteral("Award mode"));
    ui->comboBoxMode->addItem(QStringLiteral("Full mode"));
}

SwitchModeCombobox::~SwitchModeCombobox()
{
    delete ui;
}

void SwitchModeCombobox::setCurrentIndex(int index)
{
    if (!isModeOffered(index)) {
        qWarning("mode %d is not offered: the chooser stays on %d", index, currentIndex());
        return;
    }
    ui->comboBoxMode->setCurrentIndex(index);
}

void SwitchModeCombobox::setModeOffered(int mode, bool offered)
{
    auto* model = qobject_cast<QStandardItemModel*>(ui->comboBoxMode->model());
    QStandardItem* item = model ? model->item(mode) : nullptr;
    if (!item)
        return;
    // Disabled items are skipped by the wheel and the keys; the hidden row keeps it off the list.
    item->setEnabled(offered);
    if (auto* list = qobject_cast<QListView*>(ui->comboBoxMode->view()))
        list->setRowHidden(mode, !offered);
}

bool SwitchModeCombobox::isModeOffered(int mode) const
{
    auto* model = qobject_cast<QStandardItemModel*>(ui->comboBoxMode->model());
    QStandardItem* item = model ? model->item(mode) : nullptr;
    return item && item->isEnabled();
}

int SwitchModeCombobox::currentIndex() const
{
    return ui->comboBoxMode->currentIndex();
}

void SwitchModeCombobox::on_comboBoxMode_currentIndexChanged(int index)
{
    qInfo().noquote() << QStringLiteral("selected %1 item").arg(index);
    Singleton<SignalQueueMgr>::instance()->signalSwitchMode(index);
}

void SwitchModeCombobox::on_comboBoxMode_currentIndexChanged(const QString& text)
{
    qInfo().noquote() << QStringLiteral("selected %1 item").arg(text);
}

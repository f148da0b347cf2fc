/*
 * Sends the user's text to be translated and hands the result out through signal_tran.
 * on_translateBtn_clicked trims and checks the text, reqYoudao starts the request and connects its
 * signals, and slot_onSuccess_reqYoudao unpacks the JSON reply. An unusable reply or a failed
 * request ends without signal_tran.
 */
#include "widget/widgettranslate.h"

#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "ui_widgettranslate.h"

#include <QGraphicsDropShadowEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

WidgetTranslate::WidgetTranslate(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetTranslate)
{
    ui->setupUi(this);
    // Leaves the area around ui->widget see-through, so that the shadow shows there.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(ui->widget);
    shadow->setBlurRadius(15);
    // With no offset the shadow spreads evenly on all sides.
    shadow->setOffset(0, 0);
    ui->widget->setGraphicsEffect(shadow);
}

WidgetTranslate::~WidgetTranslate()
{
    delete ui;
}

QTextEdit* WidgetTranslate::textEdit() const
{
    return ui->textEdit;
}

void WidgetTranslate::on_translateBtn_clicked()
{
    // Text made only of spaces or line breaks becomes empty here and starts no request.
    const QString text = ui->textEdit->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    reqYoudao(text);
}

void WidgetTranslate::on_closeBtn_clicked()
{
    // The pop-up is hidden, not destroyed, so the old text would still be there when it is shown
    // again.
    ui->textEdit->clear();
    hide();
}

void WidgetTranslate::reqYoudao(const QString& text)
{
    // Only the operator's endpoint translates: the outside translation service is not asked (it
    // would get the user's text and a key over plain HTTP, and its answer is not used).
    m_translateRequest = Singleton<StudentApis>::instance()->translate(this, text);
    m_translateRequest->setAutoDelete(true);
    // The slots hear only what the holder emits after these connections are made. A further call
    // overwrites the pointer, which by itself neither stops the earlier request nor disconnects
    // it.
    connect(m_translateRequest, &EntityNetworkReplyHolder::signal_onStart, this,
        &WidgetTranslate::slot_onStart_reqYoudao);
    connect(m_translateRequest, &EntityNetworkReplyHolder::signal_onFinish, this,
        &WidgetTranslate::slot_onFinish_reqYoudao);
    connect(m_translateRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetTranslate::slot_onSuccess_reqYoudao);
    connect(m_translateRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetTranslate::slot_onFailure_reqYoudao);
}

void WidgetTranslate::slot_onStart_reqYoudao() { }

void WidgetTranslate::slot_onFinish_reqYoudao() { }

void WidgetTranslate::slot_onSuccess_reqYoudao(QString response)
{
    QJsonParseError error {};
    // Valid JSON is not enough: an array, for example, parses without an error but is refused by
    // isObject().
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("translation reply is not a JSON object");
        return;
    }
    const QJsonObject reply = document.object();
    // toInt() gives 0 for a missing or non-numeric value, so a reply without errorCode, or with
    // "200" as a string, is dropped as well.
    if (reply.value(QStringLiteral("errorCode")).toInt() != 200)
        return;
    // The server returns the translation in errorMsg.
    emit signal_tran(reply.value(QStringLiteral("errorMsg")).toString());
}

void WidgetTranslate::slot_onFailure_reqYoudao(BaseEntity entity)
{
    // Nothing is shown: the user can press translate again.
    qWarning("translation failed, errorCode:%d", entity.errorCode);
}

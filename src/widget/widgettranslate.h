#pragma once

#include "mgr/http/baseentity.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class EntityNetworkReplyHolder;
class QTextEdit;

namespace Ui {
class WidgetTranslate;
}

// The chat's translation pop-up: the user types or pastes a text and presses translate; the
// operator's server translates it and the translation goes to the chat's text box (signal_tran),
// where it can be edited and sent. Only the operator's own endpoint is asked.
class WidgetTranslate : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetTranslate(QWidget* parent = nullptr);
    ~WidgetTranslate() override;

    // Asks the server to translate text (already trimmed, not empty).
    void reqYoudao(const QString& text);

    QTextEdit* textEdit() const;

signals:
    void signal_tran(QString tran);

public slots:
    void on_translateBtn_clicked();
    void on_closeBtn_clicked();
    void slot_onStart_reqYoudao();
    void slot_onFinish_reqYoudao();
    void slot_onSuccess_reqYoudao(QString response);
    void slot_onFailure_reqYoudao(BaseEntity entity);

private:
    Ui::WidgetTranslate* ui;
    QPointer<EntityNetworkReplyHolder> m_translateRequest;
};

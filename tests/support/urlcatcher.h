#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Catches the web pages the code under test opens in the browser: while it lives, every http and
// https address handed to QDesktopServices::openUrl is kept in `urls` instead of being opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);
};

// The reference for the start-up benchmark: a bare Qt widgets window with a label, a line edit and
// a button (text, so the fonts are loaded as any real window loads them), nothing else. Once its
// event loop runs it appends "start pid=.. monotonicUs=.. rssKiB=.." to the file named by its first
// argument, as the client's test hooks do, and ends.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <ctime>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString logPath = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Sign in")));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    window.resize(400, 300);
    window.show();
    QTimer::singleShot(0, &app, [logPath] {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        qint64 rss = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        QFile log(logPath);
        if (log.open(QIODevice::Append)) {
            log.write(QStringLiteral("start pid=%1 monotonicUs=%2 rssKiB=%3\n")
                          .arg(QCoreApplication::applicationPid())
                          .arg(qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000)
                          .arg(rss)
                          .toUtf8());
        }
        QCoreApplication::exit(0);
    });
    return app.exec();
}

/*
 * Checks on real loopback connections that TCP_NODELAY is switched on only where both the peer's
 * address and port match, and that the call returns how many connections it changed.
 */
#include "platform/tcpnodelay.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
bool noDelay(const QTcpSocket& socket)
{
    int value = 0;
    // Value starts at 0, so an option that cannot be read counts as off.
    socklen_t length = sizeof(value);
    ::getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &value, &length);
    return value != 0;
}
} // namespace

class TestTcpNoDelay : public QObject
{
    Q_OBJECT
private slots:
    void onlyConnectionsToTheGivenPeerAreChanged()
    {
        QTcpServer broker;
        QTcpServer other;
        QVERIFY(broker.listen(QHostAddress::LocalHost));
        QVERIFY(other.listen(QHostAddress::LocalHost));
        QTcpSocket toBroker;
        QTcpSocket toOther;
        toBroker.connectToHost(QHostAddress::LocalHost, broker.serverPort());
        toOther.connectToHost(QHostAddress::LocalHost, other.serverPort());
        QVERIFY(toBroker.waitForConnected(5000));
        QVERIFY(toOther.waitForConnected(5000));
        // Shows the option is off beforehand, so the later true comes from the call.
        QVERIFY(!noDelay(toBroker));

        QCOMPARE(TcpNoDelay::applyToConnectionsTo(QStringLiteral("127.0.0.1"), broker.serverPort()), 1);
        QVERIFY(noDelay(toBroker));
        QVERIFY(!noDelay(toOther));
        // The port is right but the address differs, so nothing matches and the count is 0.
        QCOMPARE(TcpNoDelay::applyToConnectionsTo(QStringLiteral("127.0.0.2"), other.serverPort()), 0);
        QVERIFY(!noDelay(toOther));
    }
};

QTEST_GUILESS_MAIN(TestTcpNoDelay)
#include "test_tcpnodelay.moc"

// The program's transport and timers against real loopback sockets and the real event loop:
// the report order the client relies on.

#include "platform/SysUtils.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "tests/support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

// Readable failure messages for lists of texts.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class QtTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Link = std::make_unique<TQtTransport>();
        Link->OnSessionConnected = [this](const TTransportError& e) {
            Reports.push_back(u"connected %1"_s.arg(e.fFailedF() ? 1 : 0));
        };
        Link->OnSessionClosed = [this](const TTransportError& e) {
            Reports.push_back(u"closed %1"_s.arg(e.fFailedF() ? 1 : 0));
        };
        Link->OnDataAvailable = [this](const TTransportError&) { Received += Link->ReceiveAllF(); };
    }

    // Connected to a local server; xPeer is the server's end.
    void ConnectP()
    {
        ASSERT_TRUE(xServer.listen(QHostAddress::LocalHost, 0));
        Link->ConnectP(u"127.0.0.1"_s, xServer.serverPort());
        ASSERT_TRUE(fWaitForF([&] { return !Reports.empty() && xServer.hasPendingConnections(); }));
        xPeer.reset(xServer.nextPendingConnection());
        ASSERT_EQ(Reports, std::vector<QString>{u"connected 0"_s});
        ASSERT_TRUE(Link->fConnectedF());
        EXPECT_EQ(Link->sLocalPortF(), QString::number(xPeer->peerPort()));
    }

    QTcpServer xServer;
    std::unique_ptr<QTcpSocket> xPeer;
    std::unique_ptr<TQtTransport> Link;
    std::vector<QString> Reports;
    QByteArray Received;
};

TEST_F(QtTransportTest, RefusedAttemptReportsConnectErrorThenClose)
{
    const quint16 wPort = TestSupport::iFreeTcpPortF();
    Link->ConnectP(u"127.0.0.1"_s, wPort);
    ASSERT_TRUE(fWaitForF([&] { return Reports.size() >= 2; }));
    EXPECT_EQ(Reports, (std::vector<QString>{u"connected 1"_s, u"closed 1"_s}));
    // Free again for the next attempt, whose reports come after anything late of the first.
    Link->ConnectP(u"127.0.0.1"_s, wPort);
    ASSERT_TRUE(fWaitForF([&] { return Reports.size() >= 4; }));
    EXPECT_EQ(Reports, (std::vector<QString>{u"connected 1"_s, u"closed 1"_s, u"connected 1"_s, u"closed 1"_s}));
}

TEST_F(QtTransportTest, UnknownHostIsReportedLikeARefusal)
{
    Link->ConnectP(u"no-such-host.invalid"_s, 1883);
    // The resolver answers at once here; a machine with an unreachable name server may take its
    // time-outs first.
    ASSERT_TRUE(fWaitForF([&] { return Reports.size() >= 2; }, 40000));
    EXPECT_EQ(Reports, (std::vector<QString>{u"connected 1"_s, u"closed 1"_s}));
}

TEST_F(QtTransportTest, BytesBothWaysAndDelayedCloseSendsQueuedBytesFirst)
{
    ConnectP();
    xPeer->write("\x20\x02\x00\x00", 4);
    ASSERT_TRUE(fWaitForF([&] { return Received.size() == 4; }));
    EXPECT_THROW(Link->ConnectP(u"127.0.0.1"_s, xServer.serverPort()), Exception);

    Link->SendP("\xE0\x00"_ba);
    Link->CloseDelayedP();
    EXPECT_TRUE(Link->fConnectedF()) << "closes only once control is back in the loop";
    QByteArray Seen;
    ASSERT_TRUE(fWaitForF([&] {
        Seen += xPeer->readAll();
        return xPeer->state() == QAbstractSocket::UnconnectedState && Reports.size() == 2;
    }));
    Seen += xPeer->readAll();
    EXPECT_EQ(Seen, "\xE0\x00"_ba);
    EXPECT_EQ(Reports.back(), u"closed 0"_s);
}

TEST_F(QtTransportTest, PeerClosingIsReportedOnceAfterItsLastBytes)
{
    ConnectP();
    // The last bytes and the end of the stream may come in one go.
    xPeer->write("\x30\x03\x00\x01\x61", 5);
    xPeer->close();
    ASSERT_TRUE(fWaitForF([&] { return Reports.size() >= 2; }));
    EXPECT_EQ(Received, "\x30\x03\x00\x01\x61"_ba);
    // A loss the owner did not ask for carries an error.
    EXPECT_EQ(Reports, (std::vector<QString>{u"connected 0"_s, u"closed 1"_s}));
    EXPECT_FALSE(Link->fConnectedF());
    // The transport can connect anew; the new link's first byte comes after anything late of the
    // old one, a second close report or its bytes again.
    ASSERT_TRUE(xServer.isListening());
    Link->ConnectP(u"127.0.0.1"_s, xServer.serverPort());
    ASSERT_TRUE(fWaitForF([&] { return xServer.hasPendingConnections(); }));
    xPeer.reset(xServer.nextPendingConnection());
    xPeer->write("\xD0\x00", 2);
    ASSERT_TRUE(fWaitForF([&] { return Received.size() >= 7; }));
    EXPECT_EQ(Received, "\x30\x03\x00\x01\x61\xD0\x00"_ba);
    EXPECT_EQ(Reports, (std::vector<QString>{u"connected 0"_s, u"closed 1"_s, u"connected 0"_s}));
    EXPECT_TRUE(Link->fConnectedF());
}

TEST_F(QtTransportTest, DestroyingReportsNothing)
{
    ConnectP();
    Link->CloseDelayedP();
    Link.reset();
    EXPECT_TRUE(fWaitForF([&] { return xPeer->state() == QAbstractSocket::UnconnectedState; }));
    // A second transport's connect and close, reported into the same record, come after anything
    // late of the destroyed one.
    SetUp();
    Link->ConnectP(u"127.0.0.1"_s, xServer.serverPort());
    ASSERT_TRUE(fWaitForF([&] { return Reports.size() >= 2; }));
    Link->CloseDelayedP();
    ASSERT_TRUE(fWaitForF([&] { return Reports.size() >= 3; }));
    EXPECT_EQ(Reports, (std::vector<QString>{u"connected 0"_s, u"connected 0"_s, u"closed 0"_s}));
}

// Waits until a timer of iMs started now has fired: every precise timer that ends earlier has
// fired before it, so what such a timer would have done is done.
void OutlastP(int iMs)
{
    TQtOneShotTimer xLater;
    bool fFired = false;
    xLater.OnTimer = [&] { fFired = true; };
    xLater.StartP(iMs);
    ASSERT_TRUE(fWaitForF([&] { return fFired; }));
}

TEST(QtOneShotTimer, FiresOnceAndCanBeStoppedOrRestarted)
{
    TQtOneShotTimer xTimer;
    int iFired = 0;
    xTimer.OnTimer = [&] { ++iFired; };
    xTimer.StartP(5);
    EXPECT_TRUE(xTimer.fActiveF());
    ASSERT_TRUE(fWaitForF([&] { return iFired == 1; }));
    EXPECT_FALSE(xTimer.fActiveF());
    // A repetition would have come 5 ms after the first.
    OutlastP(10);
    EXPECT_EQ(iFired, 1);

    xTimer.StartP(20);
    xTimer.StopP();
    OutlastP(40);
    EXPECT_EQ(iFired, 1);

    // A handler may start its own timer again.
    xTimer.OnTimer = [&] {
        if (++iFired < 4)
            xTimer.StartP(1);
    };
    xTimer.StartP(1);
    EXPECT_TRUE(fWaitForF([&] { return iFired == 4; }));
}

} // namespace

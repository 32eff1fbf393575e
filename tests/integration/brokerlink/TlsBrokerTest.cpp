// TLS to a real mosquitto with certificates made by openssl for the test: the transport
// connects only to a broker whose certificate it can verify for the name it was given, names
// the reason of every refusal, and offers a client certificate where the broker requires one;
// the client on top says each failure once in German and keeps its usual reconnect.

#include "tests/integration/brokerlink/TlsBroker.h"
#include "mqtt/uMQTTComps.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

class TlsBrokerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        xBroker = new TTlsBroker;
        if (!xBroker->fStartF()) {
            delete xBroker;
            xBroker = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete xBroker;
        xBroker = nullptr;
    }
    void SetUp() override { ASSERT_NE(xBroker, nullptr) << "the TLS broker did not start"; }

    static TTransportOptions xTlsF(bool fClientCert = false)
    {
        TTransportOptions x;
        x.fTls = true;
        x.sCaFile = xBroker->sFileF(u"ca.crt"_s);
        if (fClientCert) {
            x.sCertFile = xBroker->sFileF(u"client.crt"_s);
            x.sKeyFile = xBroker->sFileF(u"client.key"_s);
            x.sKeyPassphrase = QString::fromUtf8(TTlsBroker::sKeyPassphrase);
        }
        return x;
    }

    // The outcome of one attempt: the error that ended it, none for a link on which the broker
    // answered a CONNECT, or nullopt when no report came. fReportedReady tells whether the link
    // was reported ready before it ended.
    static std::optional<TTransportError> xAttemptF(const QString& sHost, TTlsBroker::TListener eListener,
                                                    const TTransportOptions& xOptions, bool* fReportedReady = nullptr)
    {
        TQtTransport xLink;
        std::optional<TTransportError> xConnect;
        std::optional<TTransportError> xClose;
        QByteArray Received;
        xLink.OnSessionConnected = [&](const TTransportError& e) { xConnect = e; };
        xLink.OnSessionClosed = [&](const TTransportError& e) { xClose = e; };
        xLink.OnDataAvailable = [&](const TTransportError&) { Received += xLink.ReceiveAllF(); };
        xLink.ConnectP(sHost, xBroker->wPortF(eListener), xOptions);
        if (!fWaitForF([&] { return xConnect.has_value(); }, 10000))
            return std::nullopt;
        if (fReportedReady != nullptr)
            *fReportedReady = !xConnect->fFailedF();
        if (xConnect->fFailedF())
            return xConnect;
        xLink.SendP(QByteArray::fromHex("100E00044D5154540402000A00026964"));
        if (!fWaitForF([&] { return xClose.has_value() || !Received.isEmpty(); }, 10000))
            return std::nullopt;
        return xClose.has_value() ? xClose : xConnect;
    }

    static TTlsBroker* xBroker;
};

TTlsBroker* TlsBrokerTest::xBroker = nullptr;

TEST_F(TlsBrokerTest, RefusalsNameTheirReason)
{
    struct TCase
    {
        const char* sName;
        QString sHost;
        TTlsBroker::TListener eListener;
        TTransportOptions xOptions;
        TTransportErrorKind eKind;
        QString sText; // part of the error text
    };
    TTransportOptions xSystemStore = xTlsF();
    xSystemStore.sCaFile.clear();
    TTransportOptions xWrongPass = xTlsF(true);
    xWrongPass.sKeyPassphrase = u"falsch"_s;
    TTransportOptions xNoKey = xTlsF(true);
    xNoKey.sKeyFile.clear();
    TTransportOptions xMissingCa = xTlsF();
    xMissingCa.sCaFile = xBroker->sFileF(u"no-such-ca.crt"_s);
    TTransportOptions xOtherClient = xTlsF();
    xOtherClient.sCertFile = xBroker->sFileF(u"other-client.crt"_s);
    xOtherClient.sKeyFile = xBroker->sFileF(u"other-client.key"_s);
    const TCase Cases[] = {
        {"expired", u"127.0.0.1"_s, TTlsBroker::lnExpired, xTlsF(), TTransportErrorKind::Expired, u"abgelaufen"_s},
        {"other CA", u"127.0.0.1"_s, TTlsBroker::lnOtherCa, xTlsF(), TTransportErrorKind::UnknownIssuer,
         u"unbekannten Zertifizierungsstelle"_s},
        {"test CA not in the system store", u"localhost"_s, TTlsBroker::lnGood, xSystemStore,
         TTransportErrorKind::UnknownIssuer, u"unbekannten Zertifizierungsstelle"_s},
        {"other name", u"127.0.0.1"_s, TTlsBroker::lnOtherName, xTlsF(), TTransportErrorKind::NameMismatch,
         u"gilt nicht für \"127.0.0.1\""_s},
        {"plain listener", u"127.0.0.1"_s, TTlsBroker::lnPlain, xTlsF(), TTransportErrorKind::TlsNotOffered,
         u"antwortet kein TLS"_s},
        {"client certificate missing", u"127.0.0.1"_s, TTlsBroker::lnClientCert, xTlsF(),
         TTransportErrorKind::ClientCertificateRefused, u"verlangt ein Client-Zertifikat"_s},
        {"client certificate of another CA", u"127.0.0.1"_s, TTlsBroker::lnClientCert, xOtherClient,
         TTransportErrorKind::ClientCertificateRefused, u"lehnt das Client-Zertifikat ab"_s},
        {"wrong passphrase", u"127.0.0.1"_s, TTlsBroker::lnClientCert, xWrongPass, TTransportErrorKind::Settings,
         u"Passphrase"_s},
        {"certificate without key", u"127.0.0.1"_s, TTlsBroker::lnClientCert, xNoKey, TTransportErrorKind::Settings,
         u"gehören zusammen"_s},
        {"CA file missing", u"127.0.0.1"_s, TTlsBroker::lnGood, xMissingCa, TTransportErrorKind::Settings,
         u"no-such-ca.crt"_s},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        bool fReportedReady = false;
        const std::optional<TTransportError> xError = xAttemptF(c.sHost, c.eListener, c.xOptions, &fReportedReady);
        ASSERT_TRUE(xError.has_value()) << "no report";
        // A refused link is a failed attempt, never a link that was ready first: under TLS 1.3
        // the broker checks a client certificate after the handshake ended here, and data sent
        // before its verdict lets its reset swallow the alert that names the reason.
        EXPECT_FALSE(fReportedReady) << "reported ready before the broker refused it";
        EXPECT_EQ(int(xError->eKind), int(c.eKind)) << xError->sText.toStdString();
        EXPECT_TRUE(xError->sText.contains(c.sText)) << xError->sText.toStdString();
    }
}

TEST_F(TlsBrokerTest, VerifiedBrokerConnectsByNameAndAddress)
{
    for (const QString& sHost : {u"127.0.0.1"_s, u"localhost"_s}) {
        SCOPED_TRACE(sHost.toStdString());
        const std::optional<TTransportError> xError = xAttemptF(sHost, TTlsBroker::lnGood, xTlsF());
        ASSERT_TRUE(xError.has_value());
        EXPECT_FALSE(xError->fFailedF()) << xError->sText.toStdString();
    }
}

// Not every broker sends session tickets after a TLS 1.3 handshake (they are what tells that it
// accepted the client): an openssl server without tickets stands in for one. Its verdict is
// waited for all the same, and a link it accepts becomes ready and carries data.
TEST_F(TlsBrokerTest, ServerWithoutSessionTicketsIsWaitedForAndUsed)
{
    const QString sOpenssl = sProgramPathF(u"openssl"_s);
    ASSERT_FALSE(sOpenssl.isEmpty()) << "openssl is not installed";
    struct TCase
    {
        const char* sName;
        QStringList ExtraArgs;
        bool fAccepted;
    };
    const TCase Cases[] = {
        {"accepted", {}, true},
        {"client certificate required", {u"-Verify"_s, u"1"_s, u"-CAfile"_s, xBroker->sFileF(u"ca.crt"_s)}, false},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        const quint16 wPort = TestSupport::iFreeTcpPortF();
        QProcess xServer;
        ASSERT_TRUE(TestSupport::fStartAndWaitForLineF(
            xServer, sOpenssl,
            QStringList{u"s_server"_s, u"-accept"_s, u"127.0.0.1:%1"_s.arg(wPort), u"-cert"_s,
                        xBroker->sFileF(u"server.crt"_s), u"-key"_s, xBroker->sFileF(u"server.key"_s), u"-tls1_3"_s,
                        u"-num_tickets"_s, u"0"_s, u"-naccept"_s, u"1"_s} +
                c.ExtraArgs,
            u"ACCEPT"_s, 15000));
        TQtTransport xLink;
        std::optional<TTransportError> xConnect;
        xLink.OnSessionConnected = [&](const TTransportError& e) { xConnect = e; };
        xLink.ConnectP(u"127.0.0.1"_s, wPort, xTlsF());
        ASSERT_TRUE(fWaitForF([&] { return xConnect.has_value(); }, 10000)) << "no report";
        if (c.fAccepted) {
            ASSERT_FALSE(xConnect->fFailedF()) << xConnect->sText.toStdString();
            xLink.SendP("Messwert 12,345\n");
            QString sOutput;
            EXPECT_TRUE(fWaitForF(
                [&] {
                    sOutput += TestSupport::sTakeOutputF(xServer);
                    return sOutput.contains(u"Messwert 12,345"_s);
                },
                10000))
                << sOutput.toStdString();
        } else {
            EXPECT_EQ(int(xConnect->eKind), int(TTransportErrorKind::ClientCertificateRefused))
                << xConnect->sText.toStdString();
        }
        xLink.CloseP();
        TestSupport::StopProcessP(xServer);
    }
}

// A client over TLS: online, a round trip, and for a refused link one German line with the
// reason and the usual reconnect.
class TTlsProbe
{
public:
    TTlsProbe(quint16 wPort, const TTransportOptions& xOptions)
        : Client(nullptr, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF)
    {
        Client.SetHost(u"127.0.0.1"_s);
        Client.SetPort(wPort);
        Client.SetClientID(u"tessarotls"_s);
        Client.SetClean(true);
        Client.SetLinkOptions(xOptions);
        Client.OnReport = [this](QObject*, const QString& s, TMqttReportKind) { Reports.append(s); };
        Client.OnDebug = [this](QObject*, const QString& s) {
            if (s.startsWith(u"Connecting to"_s))
                ++iAttempts;
        };
        Client.OnMsg = [this](QObject*, const QString& t, const QString& m, TMQTTQOSType, bool) {
            Msgs.append(t + u'=' + m);
        };
    }

    TMQTTClient Client;
    QStringList Reports;
    QStringList Msgs;
    int iAttempts = 0;
};

TEST_F(TlsBrokerTest, ClientRoundTripsOverTlsWithAndWithoutClientCertificate)
{
    for (const auto& [eListener, fClientCert] :
         {std::pair{TTlsBroker::lnGood, false}, std::pair{TTlsBroker::lnClientCert, true}}) {
        SCOPED_TRACE(fClientCert ? "client certificate" : "no client certificate");
        TTlsProbe x(xBroker->wPortF(eListener), xTlsF(fClientCert));
        x.Client.Activate(true);
        ASSERT_TRUE(fWaitForF([&] { return x.Client.Online(); }, 10000)) << x.Reports.join(u'\n').toStdString();
        x.Client.Subscribe(u"tessaro/tls/value"_s, qtAT_LEAST_ONCE);
        ASSERT_TRUE(fWaitForF([&] { return x.Client.InFlight->Count() == 0; }, 5000));
        x.Client.Publish(u"tessaro/tls/value"_s, u"12.345"_s, qtAT_LEAST_ONCE, false);
        EXPECT_TRUE(fWaitForF([&] { return x.Msgs.contains(u"tessaro/tls/value=12.345"_s); }, 5000));
        x.Client.Activate(false);
    }
}

TEST_F(TlsBrokerTest, RefusedLinkIsReportedOnceAndRetried)
{
    TTlsProbe x(xBroker->wPortF(TTlsBroker::lnExpired), xTlsF());
    x.Client.Activate(true);
    ASSERT_TRUE(fWaitForF([&] { return !x.Reports.isEmpty(); }, 10000));
    const QString sPort = QString::number(xBroker->wPortF(TTlsBroker::lnExpired));
    EXPECT_TRUE(x.Reports.first().startsWith(u"Keine Verbindung zum Broker 127.0.0.1:"_s + sPort + u" (TLS): "_s))
        << x.Reports.first().toStdString();
    EXPECT_TRUE(x.Reports.first().contains(u"abgelaufen"_s));
    EXPECT_TRUE(x.Reports.first().endsWith(u"Neuer Versuch in 6 s."_s));
    // The usual reconnect: a second attempt 6 s later, refused the same way, is not said again.
    // The next attempt is scheduled when the client has handled the end of a refused one: once
    // the third has begun, the second one's refusal has come back and been judged.
    ASSERT_TRUE(fWaitForF([&] { return x.iAttempts >= 3; }, 15000)) << x.iAttempts;
    EXPECT_EQ(x.Reports.size(), 1) << x.Reports.join(u'\n').toStdString();
    EXPECT_FALSE(x.Client.Online());
    x.Client.Activate(false);
}

TEST_F(TlsBrokerTest, PasswordOverAPlainLinkToThisMachineIsNotWarned)
{
    for (const QString& sHost : {u"127.0.0.1"_s, u"localhost"_s}) {
        SCOPED_TRACE(sHost.toStdString());
        TTlsProbe x(xBroker->wPortF(TTlsBroker::lnPlain), TTransportOptions{});
        x.Client.SetHost(sHost);
        x.Client.SetUsername(u"tessaro"_s);
        x.Client.SetPassword(u"bluejays"_s);
        x.Client.Activate(true);
        ASSERT_TRUE(fWaitForF([&] { return x.Client.Online(); }, 10000)) << x.Reports.join(u'\n').toStdString();
        EXPECT_TRUE(x.Reports.isEmpty()) << x.Reports.join(u'\n').toStdString();
        x.Client.Activate(false);
    }
}

TEST(PeerAddress, OnThisMachineOrNot)
{
    EXPECT_TRUE(TQtTransport::fAddressOnThisMachineF(QHostAddress(u"127.0.0.1"_s)));
    EXPECT_TRUE(TQtTransport::fAddressOnThisMachineF(QHostAddress(u"127.8.9.10"_s)));
    EXPECT_TRUE(TQtTransport::fAddressOnThisMachineF(QHostAddress(u"::1"_s)));
    // Documentation addresses never belong to a machine.
    EXPECT_FALSE(TQtTransport::fAddressOnThisMachineF(QHostAddress(u"192.0.2.17"_s)));
    EXPECT_FALSE(TQtTransport::fAddressOnThisMachineF(QHostAddress(u"2001:db8::5"_s)));
    QHostAddress xOwn;
    for (const QHostAddress& x : QNetworkInterface::allAddresses())
        if (!x.isLoopback() && x.protocol() == QAbstractSocket::IPv4Protocol)
            xOwn = x;
    if (xOwn.isNull())
        GTEST_SKIP() << "this machine has no address besides loopback";
    EXPECT_TRUE(TQtTransport::fAddressOnThisMachineF(xOwn)) << xOwn.toString().toStdString();
}

} // namespace

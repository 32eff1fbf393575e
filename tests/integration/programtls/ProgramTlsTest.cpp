// The program over TLS: the main window offscreen, its MQTT client on the program's transport
// and timers, the link settings read from the INI file as the program reads them, typing into a
// recording backend on a German keyboard. A reading published on a verified TLS link is typed;
// a broker whose certificate fails is named with its reason in the protocol log and on the
// status line, and what is published meanwhile is never typed; a client certificate entered on
// the options page gets through, its key's passphrase kept in a real Secret Service (gnome-keyring
// on a private session bus) for the next start.

#include "Vx/GUI/VxIniGui.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/mqtt/VxMqttGui.h"
#include "app/AVxMain.h"
#include "app/MainTessaro.h"
#include "app/OptionsPage.h"
#include "app/SecretStore.h"
#include "mqtt/uMQTTComps.h"
#include "platform/fake/RecordingKeyInjector.h"
#include "platform/hook/tessaroHookm.h"
#include "platform/ini/IniFile.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "tests/integration/brokerlink/TlsBroker.h"
#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedText.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

// GCC's null-dereference analysis reports QPointer and QString internals inlined into the test
// bodies (false positives at -O2).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

namespace {

const QString sValueTopic = u"velm/AB:CD:EF:01:02:03/digimatic/value"_s;

using TestSupport::sTypedTextF;

class ProgramTls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        HookLibInitP(u"/nonexistent/libtessaroHook.so"_s, [](const QString&) {});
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

    void SetUp() override
    {
        ASSERT_NE(xBroker, nullptr) << "the TLS broker did not start";
        ASSERT_TRUE(xConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(xConfigHome.path()));
        // As the program hands them in (app/main.cpp).
        TfrVxMqttGuiBase::SetClientFactoryP([](QObject* xOwner) {
            return new TMQTTClient(xOwner, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF);
        });
        xKeys = std::make_shared<TRecordingKeyInjector>(xOfflineKeyboardViewF("de"));
        TVxKeyboard::SetInjectorP(xKeys);
    }

    void TearDown() override
    {
        if (fm)
            fm->DestroyP();
        TfrVxMqttGuiBase::SetLinkSettingsSourceP({});
        TfrVxMqttGuiBase::SetCredentialsSourceP({});
        TfrVxMqttGuiBase::SetClientFactoryP({});
        TVxKeyboard::SetInjectorP(nullptr);
    }

    // The window with TLS to eListener, trusting the CA in sCaFile; sMore: further lines of [Main].
    void CreateP(TTlsBroker::TListener eListener, const QString& sCaFile, const QString& sMore = QString())
    {
        const QString sIni =
            sDataDirF() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".ini"_s;
        QDir().mkpath(QFileInfo(sIni).path());
        QFile xFile(sIni);
        ASSERT_TRUE(xFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xFile.write(u"[General]\nMinimize=0\n[Main]\nedMqttServer=127.0.0.1\nedMqttPort=%1\n"
                    "edToken2nd=AB:CD:EF:01:02:03\ncbxMeasConvert=0\ncbxResAddCr=0\ncbxMqttTls=1\nedMqttCaFile=%2\n"_s
                        .arg(xBroker->wPortF(eListener))
                        .arg(sCaFile)
                        .toUtf8() +
                    sMore.toUtf8());
        xFile.close();
        xPasswordStore = std::make_unique<TMqttPassword>(sDataDirF());
        xPassphraseStore = std::make_unique<TTlsKeyPassphrase>(sDataDirF());
        fm = TfmVxMainTnaFly::xCreateF<TfmMain>();
        fm->ServeSecretsP(*xPasswordStore, *xPassphraseStore);
        // the login and the link's settings as the program hands them in (app/main.cpp)
        TfrVxMqttGuiBase::SetCredentialsSourceP(fm->xCredentialsSourceF());
        TfrVxMqttGuiBase::SetLinkSettingsSourceP(fm->xLinkSettingsSourceF());
        // the typing backend as the program's desktop way hands it to the station
        fm->frMqtt->xStationF()->SetInjectorP(xKeys);
        fm->show();
        QApplication::processEvents();
        // Readings are typed only while another window is active.
        xOther.show();
        QApplication::setActiveWindow(&xOther);
    }

    bool fSubscribedF()
    {
        return fWaitForF(
            [&] {
                TMQTTSubscriptionState x;
                return fm->frMqtt->xMqtt->Online() && fSubscriptionStateF(*fm->frMqtt->xMqtt, sValueTopic, x) &&
                       x.fAcknowledgedF();
            },
            15000);
    }

    // A reading published through the verified listener, as an independent peer.
    bool fPublishF(const QString& sValue)
    {
        return TestSupport::fRunF(sProgramPathF(u"mosquitto_pub"_s),
                                  {u"-V"_s, u"mqttv31"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                   QString::number(xBroker->wPortF(TTlsBroker::lnGood)), u"--cafile"_s,
                                   xBroker->sFileF(u"ca.crt"_s), u"-t"_s, sValueTopic, u"-m"_s, sValue});
    }

    // A reading published through the plain listener by a peer of its own, and the broker's log
    // from then up to that peer's DISCONNECT: the broker hands a message to its subscribers
    // before it reads the publisher's next packet, so every delivery of the reading stands in it.
    QString sPublishedPlainF(const QString& sValue)
    {
        const QString sPeer = u"pruefer-%1"_s.arg(++iPeers);
        const qsizetype iFrom = xBroker->sOutputF().size();
        if (!TestSupport::fRunF(sProgramPathF(u"mosquitto_pub"_s),
                                {u"-V"_s, u"mqttv31"_s, u"-i"_s, sPeer, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                 QString::number(xBroker->wPortF(TTlsBroker::lnPlain)), u"-t"_s, sValueTopic, u"-m"_s,
                                 sValue})) {
            ADD_FAILURE() << "mosquitto_pub failed";
            return {};
        }
        QString sLog;
        if (!fWaitForF(
                [&] {
                    sLog = xBroker->sOutputF().mid(iFrom);
                    return sLog.contains(u"Received DISCONNECT from "_s + sPeer);
                },
                10000))
            ADD_FAILURE() << "the broker did not log the end of " << sPeer.toStdString() << ":\n" << sLog.toStdString();
        return sLog;
    }

    // Who ended the program's first link to eListener logged after iFrom: the client the broker
    // took a CONNECT from, "<unknown>" when it closed the link before any; empty while neither
    // is logged. Nothing else connects to a listener while a case of the test runs.
    QString sLinkEndF(TTlsBroker::TListener eListener, qsizetype iFrom)
    {
        const QString sLog = xBroker->sOutputF().mid(iFrom);
        const QRegularExpressionMatch xNew =
            QRegularExpression(
                u"New connection from 127\\.0\\.0\\.1:(\\d+) on port %1\\."_s.arg(xBroker->wPortF(eListener)))
                .match(sLog);
        if (!xNew.hasMatch())
            return {};
        const QRegularExpressionMatch xClient =
            QRegularExpression(u"New client connected from 127\\.0\\.0\\.1:%1 as (\\S+)"_s.arg(xNew.captured(1)))
                .match(sLog, xNew.capturedEnd());
        const qsizetype iClosed = sLog.indexOf(u"Client <unknown> disconnected"_s, xNew.capturedEnd());
        if (xClient.hasMatch() && (iClosed < 0 || xClient.capturedStart() < iClosed))
            return xClient.captured(1);
        return iClosed >= 0 ? u"<unknown>"_s : QString();
    }

    QString sTypedF() { return sTypedTextF(xKeys->xView, xKeys->Sent); }
    QString sLogF() const { return fm->frMqtt->mmo->toPlainText(); }
    QString sStatusF() const { return fm->edStat->text(); }
    // The log line and the status line both name sReason.
    bool fRefusalShownF(const QString& sReason)
    {
        return fWaitForF([&] { return sLogF().contains(sReason) && sStatusF().contains(sReason); }, 15000);
    }

    static TTlsBroker* xBroker;
    int iPeers = 0;
    QTemporaryDir xConfigHome;
    std::shared_ptr<TRecordingKeyInjector> xKeys;
    TfmMain* fm = nullptr;
    // the secret store as the program entry hands it to the window, one per window
    std::unique_ptr<TMqttPassword> xPasswordStore;
    std::unique_ptr<TTlsKeyPassphrase> xPassphraseStore;
    QWidget xOther;
};

TTlsBroker* ProgramTls::xBroker = nullptr;

TEST_F(ProgramTls, ReadingIsTypedOverAVerifiedLink)
{
    CreateP(TTlsBroker::lnGood, xBroker->sFileF(u"ca.crt"_s));
    ASSERT_TRUE(fSubscribedF()) << sLogF().toStdString();
    ASSERT_TRUE(fPublishF(u"12.345"_s));
    EXPECT_TRUE(fWaitForF([&] { return sTypedF() == u"12.345"_s; }, 10000)) << sTypedF().toStdString() << "\n"
                                                                            << sLogF().toStdString();
    EXPECT_FALSE(sLogF().contains(u"Keine Verbindung"_s)) << sLogF().toStdString();
}

TEST_F(ProgramTls, RefusedBrokerIsNamedInTheLogAndNothingIsTyped)
{
    struct TCase
    {
        const char* sName;
        TTlsBroker::TListener eListener;
        QString sReason;
    };
    const TCase Cases[] = {
        {"expired", TTlsBroker::lnExpired, u"ist abgelaufen"_s},
        {"other name", TTlsBroker::lnOtherName, u"gilt nicht für \"127.0.0.1\""_s},
        {"client certificate required", TTlsBroker::lnClientCert, u"verlangt ein Client-Zertifikat"_s},
        {"client certificate refused", TTlsBroker::lnClientCert, u"lehnt das Client-Zertifikat ab"_s},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        // the refused one comes from the other CA
        const QString sMore = QString::fromLatin1(c.sName) == u"client certificate refused"_s
                                  ? u"edMqttCertFile=%1\nedMqttKeyFile=%2\n"_s.arg(
                                        xBroker->sFileF(u"other-client.crt"_s), xBroker->sFileF(u"other-client.key"_s))
                                  : QString();
        const qsizetype iBrokerFrom = xBroker->sOutputF().size();
        CreateP(c.eListener, xBroker->sFileF(u"ca.crt"_s), sMore);
        const QString sLine = u"Keine Verbindung zum Broker 127.0.0.1:%1 (TLS): "_s.arg(xBroker->wPortF(c.eListener));
        ASSERT_TRUE(fWaitForF([&] { return sLogF().contains(sLine); }, 15000)) << sLogF().toStdString();
        EXPECT_TRUE(fRefusalShownF(c.sReason)) << sLogF().toStdString() << "\nstatus: " << sStatusF().toStdString();
        EXPECT_TRUE(sStatusF().startsWith(sLine)) << sStatusF().toStdString();
        EXPECT_EQ(fm->edStat->cursorPosition(), 0); // the line's beginning in sight
        EXPECT_FALSE(fm->frMqtt->xMqtt->Online());
        // The broker's side: it ended the program's link without a session (a refusal named
        // while the handshake went on would bring the client's CONNECT there instead).
        QString sLinkEnd;
        EXPECT_TRUE(fWaitForF([&] { return !(sLinkEnd = sLinkEndF(c.eListener, iBrokerFrom)).isEmpty(); }, 10000))
            << xBroker->sOutputF().mid(iBrokerFrom).toStdString();
        EXPECT_EQ(sLinkEnd.toStdString(), "<unknown>") << xBroker->sOutputF().mid(iBrokerFrom).toStdString();
        // A reading published now reaches no session of the program.
        const QString sPublished = sPublishedPlainF(u"5.555"_s);
        EXPECT_TRUE(sPublished.contains(u"Received PUBLISH from pruefer-"_s)) << sPublished.toStdString();
        EXPECT_FALSE(sPublished.contains(u"Sending PUBLISH to tessaro_"_s)) << sPublished.toStdString();
        fm->DestroyP();
        fm = nullptr;
    }
    EXPECT_TRUE(xKeys->Sent.empty()) << sTypedF().toStdString();
}

TEST_F(ProgramTls, ReadingPublishedWhileTheBrokerIsRefusedIsNeverTyped)
{
    // The other CA's broker is refused until the settings trust that CA; the reconnect then
    // gets through. What was published before was never the program's to type.
    CreateP(TTlsBroker::lnOtherCa, xBroker->sFileF(u"ca.crt"_s));
    ASSERT_TRUE(fRefusalShownF(u"unbekannten Zertifizierungsstelle"_s))
        << sLogF().toStdString() << "\nstatus: " << sStatusF().toStdString();
    ASSERT_TRUE(
        TestSupport::fRunF(sProgramPathF(u"mosquitto_pub"_s), {u"-V"_s, u"mqttv31"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                                               QString::number(xBroker->wPortF(TTlsBroker::lnPlain)),
                                                               u"-t"_s, sValueTopic, u"-m"_s, u"1.111"_s}));
    xIniGlobal->WriteStringP(u"Main"_s, u"edMqttCaFile"_s, xBroker->sFileF(u"other-ca.crt"_s));
    ASSERT_TRUE(fSubscribedF()) << sLogF().toStdString();
    ASSERT_TRUE(fPublishF(u"2.222"_s));
    ASSERT_TRUE(fWaitForF([&] { return !xKeys->Sent.empty(); }, 10000)) << sLogF().toStdString();
    EXPECT_EQ(sTypedF(), u"2.222"_s);
    // For a look at the log: the refusal, then the session, on the MQTT page as the user opens it
    // in a window widened for the log's long lines (a page never shown keeps the sizes its
    // controls were made with).
    QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR));
    fm->pc->setCurrentWidget(fm->tshMqtt);
    fm->resize(900, 560);
    QApplication::processEvents();
    EXPECT_TRUE(fm->frMqtt->grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u"/program_tls_log.png"_s));
    TestSupport::ExpectWidgetsWholeP(fm->frMqtt, 15, TestSupport::TControlHeight::CaptionFits);
}

TEST_F(ProgramTls, ClientCertificateEnteredOnTheOptionsPageGetsThrough)
{
    CreateP(TTlsBroker::lnClientCert, xBroker->sFileF(u"ca.crt"_s));
    ASSERT_TRUE(fRefusalShownF(u"verlangt ein Client-Zertifikat"_s)) << sLogF().toStdString();
    // certificate and key, first without the key's passphrase: the key is named
    fm->pnlOptions->edMqttCertFile->setText(xBroker->sFileF(u"client.crt"_s));
    fm->pnlOptions->edMqttKeyFile->setText(xBroker->sFileF(u"client.key"_s));
    ASSERT_TRUE(fRefusalShownF(u"lässt sich nicht öffnen"_s))
        << sLogF().toStdString() << "\nstatus: " << sStatusF().toStdString();
    fm->pnlOptions->edMqttKeyPassphrase->setText(QString::fromUtf8(TTlsBroker::sKeyPassphrase));
    ASSERT_TRUE(fSubscribedF()) << sLogF().toStdString();
    ASSERT_TRUE(fPublishF(u"3.333"_s));
    EXPECT_TRUE(fWaitForF([&] { return sTypedF() == u"3.333"_s; }, 10000)) << sTypedF().toStdString();
    EXPECT_FALSE(sLogF().contains(QString::fromUtf8(TTlsBroker::sKeyPassphrase)));
}

TEST_F(ProgramTls, KeyPassphraseIsKeptInTheSecretStoreAndOpensTheKeyAtTheNextStart)
{
    const QString sPassphrase = QString::fromUtf8(TTlsBroker::sKeyPassphrase);
    const QString sClient = u"edMqttCertFile=%1\nedMqttKeyFile=%2\n"_s.arg(xBroker->sFileF(u"client.crt"_s),
                                                                           xBroker->sFileF(u"client.key"_s));
    CreateP(TTlsBroker::lnClientCert, xBroker->sFileF(u"ca.crt"_s), sClient);
    ASSERT_TRUE(fWaitForF([&] { return fm->xKeyPassphrase->fLoadedF(); }, 20000));
    ASSERT_FALSE(sLogF().contains(u"kein Schlüsselbund erreichbar"_s)) << sLogF().toStdString();
    EXPECT_EQ(fm->pnlOptions->edMqttKeyPassphrase->text(), QString());
    ASSERT_TRUE(fRefusalShownF(u"lässt sich nicht öffnen"_s)) << sLogF().toStdString();
    fm->pnlOptions->edMqttKeyPassphrase->setText(sPassphrase);
    ASSERT_TRUE(fSubscribedF()) << sLogF().toStdString();
    fm->DestroyP(); // stores the passphrase
    fm = nullptr;
    QFile xIni(sDataDirF() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".ini"_s);
    ASSERT_TRUE(xIni.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(xIni.readAll()).contains(sPassphrase));

    // the next start: the field filled from the store, the key opened, a reading typed
    CreateP(TTlsBroker::lnClientCert, xBroker->sFileF(u"ca.crt"_s), sClient);
    ASSERT_TRUE(fSubscribedF()) << sLogF().toStdString();
    EXPECT_EQ(fm->pnlOptions->edMqttKeyPassphrase->text(), sPassphrase);
    ASSERT_TRUE(fPublishF(u"4.444"_s));
    EXPECT_TRUE(fWaitForF([&] { return sTypedF() == u"4.444"_s; }, 10000)) << sTypedF().toStdString();
    EXPECT_FALSE(sLogF().contains(sPassphrase));
}

} // namespace

// The main window offscreen: the options page as designed, settings loaded (with the change
// events and a reconnect) and written on minimise and at the end, the port fallback, MAC
// learning, the hotkey messages, and what a received reading types. The client talks through a
// scripted transport in virtual time; a second codec plays the broker; the typing is recorded
// on a German keyboard and read back as text.

#include "Vx/GUI/VxIniGui.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "Vx/mqtt/VxMqttGui.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListPub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "app/AVxMain.h"
#include "app/AuditFile.h"
#include "app/FlyMessages.h"
#include "app/MainTessaro.h"
#include "app/OptionsPage.h"
#include "app/SecretStore.h"
#include "app/SessionCommand.h"
#include "app/Styles.h"
#include "mqtt/uMQTT.h"
#include "platform/DesktopWay.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/RecordingKeyInjector.h"
#include "platform/fake/VirtualClock.h"
#include "platform/hook/HookHotkeySource.h"
#include "platform/ini/IniFile.h"
#include "platform/x11/XRawKeys.h"
#include "tests/support/BrokerView.h"
#include "tests/support/FakeDesktopWay.h"
#include "tests/support/StationSettingsPrint.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedText.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <time.h> // tzset

using namespace Qt::Literals::StringLiterals;

// GCC's null-dereference analysis reports QPointer and QString internals inlined into the test
// bodies (false positives at -O2); the program's own code is checked with it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QByteArray ConnAckAccepted = QByteArray::fromHex("20020000");
const QString sMac = u"AB:CD:EF:01:02:03"_s;
const QString sValueTopic = u"velm/AB:CD:EF:01:02:03/digimatic/value"_s;
const QString sRequestTopic = u"velm/AB:CD:EF:01:02:03/digimatic/request/set"_s;

using TestSupport::sTypedTextF;

class ProgramGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Registers "UM_TESSARO"; the library itself is not needed offscreen.
        HookLibInitP(u"/nonexistent/libtessaroHook.so"_s, [](const QString&) {});
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    static void TearDownTestSuite() { QLocale::setDefault(QLocale::c()); }

    void SetUp() override
    {
        ASSERT_TRUE(xConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(xConfigHome.path()));
        TfrVxMqttGuiBase::SetClientFactoryP([this](QObject* xOwner) {
            auto xLink = std::make_unique<TFakeTransport>(xClock);
            Link = xLink.get();
            return new TMQTTClient(xOwner, std::move(xLink), xClock.TimerFactoryF());
        });
        // handed to the station only (CreateP), as the program hands it the desktop way's
        xKeys = std::make_shared<TRecordingKeyInjector>(xOfflineKeyboardViewF("de"));
        // the typing pace and the answer watchdog on the same virtual clock
        TfrVxMqttGui::SetClockP(xClock.TimerFactoryF(), [this] { return xClock.iNowMsF(); });
    }

    void TearDown() override
    {
        if (fm) {
            fm->LeaveDesktopWayP();
            fm->DestroyP();
        }
        TfrVxMqttGui::SetClockP({}, {});
        TfrVxMqttGuiBase::SetLinkSettingsSourceP({});
        TfrVxMqttGuiBase::SetCredentialsSourceP({});
        TfrVxMqttGuiBase::SetClientFactoryP({});
    }

    QString sIniPathF() const
    {
        return sDataDirF() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".ini"_s;
    }
    void WriteIniP(const QString& sText)
    {
        QFile xFile(sIniPathF());
        ASSERT_TRUE(xFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xFile.write(sText.toUtf8());
    }
    QString sIniTextF() const
    {
        QFile xFile(sIniPathF());
        return xFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(xFile.readAll()) : QString();
    }

    // The window, with the settings sIni (nothing written when empty).
    void CreateP(const QString& sIni = u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedMqttPort=1884\n"
                                       u"edToken2nd=AB:CD:EF:01:02:03\nedHotkey=F9\ncbxHotkeyMeas=1\n"_s)
    {
        if (!sIni.isEmpty())
            WriteIniP(sIni);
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
    }

    // Connect attempt due, link up, CONNECT answered; the packets so far are taken.
    void GoOnlineP()
    {
        xClock.AdvanceP(100);
        ASSERT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
        Link->AcceptP();
        Link->FeedP(ConnAckAccepted);
        ASSERT_TRUE(fm->frMqtt->xMqtt->Online());
        Connect = Broker.TakeF(*Link);
    }

    // Runs the clock until the client has begun another connect attempt.
    bool fNextAttemptF()
    {
        const int iConnectsBefore = Link->iConnectCallsF();
        for (int i = 0; i < 200 && Link->iConnectCallsF() == iConnectsBefore; ++i)
            xClock.AdvanceP(100);
        return Link->iConnectCallsF() > iConnectsBefore;
    }

    QString sTypedF() { return sTypedTextF(xKeys->xView, std::exchange(xKeys->Sent, {})); }
    QString sLogF() const { return fm->frMqtt->mmo->toPlainText(); }
    // The records of what was delivered so far reported (log, status line, icon, audit file):
    // the window reports them once the event loop had a turn.
    void ReportedP()
    {
        ASSERT_TRUE(TestSupport::fWaitForF([&] { return fm->iReportsQueuedF() == 0; }, 5000));
    }

    // The program's own window is never active while a reading should be typed.
    void OtherWindowActiveP()
    {
        xOther.show();
        QApplication::setActiveWindow(&xOther);
        ASSERT_NE(QApplication::activeWindow(), fm);
    }

    // The hotkey from the keyboard hook, as the X11 way hands it out; its messages are posted
    // here, the library itself is not needed.
    void ServeHookP()
    {
        xHookWay.SetHotkeySourceP([this] {
            auto xSource = std::make_unique<THookHotkeySource>();
            xHookSource = xSource.get();
            return xSource;
        });
        fm->ServeDesktopWayP(xHookWay);
        ASSERT_NE(xHookSource, nullptr);
        // what the hotkey does, as a desktop that lists the program's shortcuts shows it
        EXPECT_EQ(xHookWay.HotkeysAsked.join(u'\n').toStdString(), "request-reading|Tessaro: Messwert anfordern");
    }

    void PostHotkeyP(QObject* xTo, std::uintptr_t wVk, std::uint32_t iFlags)
    {
        QCoreApplication::postEvent(xTo, new TWindowMessageEvent(iUmTessaro, wVk, static_cast<std::intptr_t>(iFlags)));
        QApplication::processEvents();
    }

    void SaveShotP(QWidget* w, const QString& sName)
    {
        QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR));
        ASSERT_TRUE(w->grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u'/' + sName));
    }

    QTemporaryDir xConfigHome;
    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    std::shared_ptr<TRecordingKeyInjector> xKeys;
    TFakeDesktopWay xHookWay{u"Tastatur-Hook"_s};
    THookHotkeySource* xHookSource = nullptr;
    TfmMain* fm = nullptr;
    // the secret store as the program entry hands it to the window, one per window
    std::unique_ptr<TMqttPassword> xPasswordStore;
    std::unique_ptr<TTlsKeyPassphrase> xPassphraseStore;
    TBrokerView Broker{TBrokerView::TForm::Brief};
    QStringList Connect;
    QWidget xOther;
};

// ---------------------------------------------------------------------------------------------
// The options page

// Every visible control of the options page shows its caption whole and overlaps no other;
// the groups overlap neither and lie inside the page and its scroll area's visible width.
void ExpectPageWholeP(QWidget* pnlOptions)
{
    TestSupport::ExpectWidgetsWholeP(pnlOptions, 21, TestSupport::TControlHeight::LayoutHints,
                                     pnlOptions->parentWidget());
}

TEST_F(ProgramGui, OptionsPageAsDesigned)
{
    CreateP();
    struct TCase
    {
        const char* sName;
        QString sCaption; // label, check box caption, the edit's text or the combo box's choice
        const char* sGroup;
        bool fVisible;
    };
    const TCase Cases[] = {
        {"cbxMinimize", u"Beim Start minimieren"_s, nullptr, true},
        {"gbxBroker", u"MQTT-Broker"_s, nullptr, true},
        {"lbMqttServer", u"MQTT Server"_s, "gbxBroker", true},
        {"edMqttServer", u"broker.test"_s, "gbxBroker", true},
        {"lbMqttPort", u"MQTT Port"_s, "gbxBroker", true},
        {"edMqttPort", u"1884"_s, "gbxBroker", true},
        {"lbMqttPortHint", u"Default: 1883"_s, "gbxBroker", true},
        {"lbMqttUser", u"MQTT Benutzer"_s, "gbxBroker", true},
        {"edMqttUser", u"admin"_s, "gbxBroker", true},
        {"lbMqttPassword", u"MQTT Passwort"_s, "gbxBroker", true},
        {"cbxMqttTls", u"TLS"_s, "gbxBroker", true},
        {"lbMqttCaFile", u"CA-Zertifikate"_s, "gbxBroker", true},
        {"edMqttCaFile", QString(), "gbxBroker", true},
        {"lbMqttCertFile", u"Client-Zertifikat"_s, "gbxBroker", true},
        {"edMqttCertFile", QString(), "gbxBroker", true},
        {"lbMqttKeyFile", u"Client-Schlüssel"_s, "gbxBroker", true},
        {"edMqttKeyFile", QString(), "gbxBroker", true},
        {"lbMqttKeyPassphrase", u"Schlüssel-Passphrase"_s, "gbxBroker", true},
        {"edMqttKeyPassphrase", QString(), "gbxBroker", true},
        {"lbMqttLevel", u"Protokoll"_s, "gbxBroker", true},
        {"cbMqttLevel", u"MQTT 3.1"_s, "gbxBroker", true},
        {"gbxInstrument", u"Messmittel"_s, nullptr, true},
        {"edBaseTopic1st", u"velm"_s, "gbxInstrument", false},
        {"lbToken2nd", u"MAC Messmittel"_s, "gbxInstrument", true},
        {"edToken2nd", sMac, "gbxInstrument", true},
        {"cbxHotkeyMeas", u"Messwert über Tastaturkürzel anfordern"_s, "gbxInstrument", true},
        {"lbHotkeyMeas", u"Tastaturkürzel"_s, "gbxInstrument", true},
        {"frVxKeyboardHotkeyMeas", QString(), "gbxInstrument", true},
        {"lbExcelHint", u"Um Taste festzulegen im Eingabefeld die gewünschte Tastenkombination drücken."_s,
         "gbxInstrument", true},
        {"Label1", u"Das Tastaturkürzel darf anderweitig nicht belegt sein."_s, "gbxInstrument", true},
        {"lbAnswerS", u"Antwort erwarten innerhalb [s]"_s, "gbxInstrument", true},
        {"edAnswerS", u"5"_s, "gbxInstrument", true},
        {"gbxReading", u"Messwert"_s, nullptr, true},
        {"cbxResToKey", u"Messwert als Tastatureingabe weitergeben"_s, "gbxReading", true},
        {"cbxMeasConvert", u"Dezimalstelle landesspezifisch anpassen"_s, "gbxReading", true},
        {"cbxMeasText", u"Auch Text als Messwert tippen"_s, "gbxReading", true},
        {"lbKeyAfter", u"Taste nach Messwert"_s, "gbxReading", true},
        {"cbKeyAfter", u"keine"_s, "gbxReading", true},
        {"cbxResAddCr", u"Nach Messwert Eingabetaste senden"_s, "gbxReading", false},
        {"lbPace", u"Tipptempo"_s, "gbxReading", true},
        {"cbPace", u"Alles auf einmal"_s, "gbxReading", true},
        {"lbKeyDelayMs", u"Pause zwischen Tasten [ms]"_s, "gbxReading", true},
        {"edKeyDelayMs", u"0"_s, "gbxReading", true},
        {"lbKeyAfterPauseMs", u"Pause vor Taste nach Messwert [ms]"_s, "gbxReading", true},
        {"edKeyAfterPauseMs", u"0"_s, "gbxReading", true},
        {"gbxAudit", u"Nachweis"_s, nullptr, true},
        {"cbxAudit", u"Jeden Messwert in eine Protokolldatei schreiben"_s, "gbxAudit", true},
        {"lbAuditDirT", u"Ordner"_s, "gbxAudit", true},
        {"lbAuditDir", QDir::toNativeSeparators(sDataDirF()), "gbxAudit", true},
        {"edKeystrokeMs", u"0"_s, nullptr, false},
        {"lbKeystrokeMs", u"Tastendruck [ms]"_s, nullptr, false},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        auto* w = fm->tshOptions->findChild<QWidget*>(QString::fromLatin1(c.sName));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isVisibleTo(fm->tshOptions), c.fVisible);
        if (c.sGroup != nullptr) {
            auto* gb = fm->pnlOptions->findChild<QGroupBox*>(QString::fromLatin1(c.sGroup));
            ASSERT_NE(gb, nullptr);
            EXPECT_TRUE(gb->isAncestorOf(w));
        }
        if (auto* lb = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(lb->text(), c.sCaption);
        } else if (auto* cbx = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(cbx->text(), c.sCaption);
        } else if (auto* ed = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(ed->text(), c.sCaption);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(cb->currentText(), c.sCaption);
        } else if (auto* gb = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(gb->title(), c.sCaption);
        }
    }
    EXPECT_EQ(fm->pnlOptions->cbKeyAfter->count(), 3);
    EXPECT_EQ(fm->pnlOptions->cbKeyAfter->itemText(0), u"Eingabetaste"_s);
    EXPECT_EQ(fm->pnlOptions->cbKeyAfter->itemText(1), u"Tabulator"_s);
    EXPECT_EQ(fm->pnlOptions->edMqttPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(fm->pnlOptions->edMqttPassword->text(), u"bluejays"_s);
    EXPECT_EQ(fm->pnlOptions->edMqttKeyPassphrase->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(fm->pnlOptions->cbxMqttTls->isChecked());
    EXPECT_EQ(fm->pnlOptions->edMqttCaFile->placeholderText(), u"die des Systems"_s);
    EXPECT_EQ(fm->pnlOptions->cbMqttLevel->count(), 2);
    EXPECT_EQ(fm->pnlOptions->cbMqttLevel->itemText(1), u"MQTT 3.1.1"_s);
    EXPECT_EQ(fm->pnlOptions->cbxMeasConvert->toolTip(), u"Wandelt z.B. von 0.12 in 0,12"_s);
    EXPECT_TRUE(fm->pnlOptions->cbxResToKey->isChecked());
    EXPECT_FALSE(fm->pnlOptions->cbxResAddCr->isChecked());
    EXPECT_FALSE(fm->pnlOptions->cbxMeasConvert->isChecked());
    EXPECT_FALSE(fm->pnlOptions->cbxMeasText->isChecked());
    EXPECT_TRUE(fm->pnlOptions->cbxAudit->isChecked());
    ExpectPageWholeP(fm->pnlOptions);

    // visible tabs "Optionen" and "MQTT", options in front; the frame fills the MQTT page
    QStringList Tabs;
    for (int i = 0; i < fm->pc->count(); ++i)
        if (fm->pc->isTabVisible(i))
            Tabs << fm->pc->tabText(i);
    EXPECT_EQ(Tabs, (QStringList{u"Optionen"_s, u"MQTT"_s}));
    EXPECT_EQ(fm->pc->currentWidget(), fm->tshOptions);
    EXPECT_EQ(fm->frMqtt->parentWidget(), fm->tshMqtt);
    EXPECT_EQ(fm->windowTitle(), u"tessaro"_s);
    EXPECT_EQ(fm->lbCounter->text(), u"?"_s);
    EXPECT_EQ(fm->lbCounter->width(), 27);
    EXPECT_EQ(fm->edStat->width() + fm->lbCounter->width(), fm->pnlBtm->width());

    // tab order of the options page, column by column (the version panel takes no focus itself)
    const QList<QWidget*> Order{fm->cbxMinimize,
                                fm->pnlOptions->edMqttServer,
                                fm->pnlOptions->edMqttPort,
                                fm->pnlOptions->edMqttUser,
                                fm->pnlOptions->edMqttPassword,
                                fm->pnlOptions->cbxMqttTls,
                                fm->pnlOptions->edMqttCaFile,
                                fm->pnlOptions->edMqttCertFile,
                                fm->pnlOptions->edMqttKeyFile,
                                fm->pnlOptions->edMqttKeyPassphrase,
                                fm->pnlOptions->cbMqttLevel,
                                fm->pnlOptions->edBaseTopic1st,
                                fm->pnlOptions->edToken2nd,
                                fm->pnlOptions->cbxHotkeyMeas,
                                fm->frVxKeyboardHotkeyMeas->edHotkey,
                                fm->pnlOptions->edAnswerS,
                                fm->pnlOptions->cbxResToKey,
                                fm->pnlOptions->cbxMeasConvert,
                                fm->pnlOptions->cbxMeasText,
                                fm->pnlOptions->cbKeyAfter,
                                fm->pnlOptions->cbPace,
                                fm->pnlOptions->edKeyDelayMs,
                                fm->pnlOptions->edKeyAfterPauseMs,
                                fm->pnlOptions->cbxAudit,
                                fm->pnlOptions->edKeystrokeMs};
    QList<QWidget*> Seen;
    QWidget* w = fm->cbxMinimize;
    for (int i = 0; i < 500 && Seen.size() < Order.size(); ++i, w = w->nextInFocusChain())
        if (Order.contains(w) && !Seen.contains(w))
            Seen << w;
    EXPECT_EQ(Seen, Order);
}

TEST_F(ProgramGui, ScreenshotsOfThePages)
{
    // the style first, as the program applies it before it creates its windows
    StyleApplyP(*qApp, u"Emerald Light Slate"_s);
    CreateP();
    QApplication::processEvents();
    SaveShotP(fm, u"program-options.png"_s);
    // under the style sheet too, every caption whole and no control over another
    ExpectPageWholeP(fm->pnlOptions);
    // with TLS and its files, the page scrolled to the broker's group
    fm->pnlOptions->cbxMqttTls->setChecked(true);
    fm->pnlOptions->edMqttCaFile->setText(u"/etc/tessaro/broker-ca.pem"_s);
    fm->pnlOptions->edMqttCertFile->setText(u"/etc/tessaro/messplatz-7.crt"_s);
    fm->pnlOptions->edMqttKeyFile->setText(u"/etc/tessaro/messplatz-7.key"_s);
    fm->pnlOptions->edMqttKeyPassphrase->setText(u"Geheim-7"_s);
    fm->pnlOptions->cbMqttLevel->setCurrentIndex(1);
    QApplication::processEvents();
    SaveShotP(fm, u"program-options-tls.png"_s);
    ExpectPageWholeP(fm->pnlOptions);
    fm->pc->setCurrentWidget(fm->tshMqtt);
    GoOnlineP();
    QApplication::processEvents();
    SaveShotP(fm, u"program-mqtt.png"_s);
    // the MQTT page is placed by fixed geometry: its controls as high as their captions need
    TestSupport::ExpectWidgetsWholeP(fm->frMqtt, 15, TestSupport::TControlHeight::CaptionFits);
    fm->resize(700, 520);
    QApplication::processEvents();
    SaveShotP(fm, u"program-mqtt-large.png"_s);
    TestSupport::ExpectWidgetsWholeP(fm->frMqtt, 15, TestSupport::TControlHeight::CaptionFits);
    qApp->setStyleSheet(QString());
}

// ---------------------------------------------------------------------------------------------
// Settings and connection

TEST_F(ProgramGui, LoadingTheSettingsRunsTheChangeEventsAndConnects)
{
    CreateP();
    EXPECT_EQ(fm->frMqtt->xMqtt->Host(), u"broker.test"_s);
    EXPECT_EQ(fm->frMqtt->xMqtt->Port(), 1884);
    EXPECT_EQ(fm->frMqtt->BaseTopic(), u"velm/AB:CD:EF:01:02:03/"_s);
    EXPECT_TRUE(fm->frMqtt->xMqtt->Enabled());
    xClock.AdvanceP(100);
    EXPECT_EQ(Link->sLastHostF(), u"broker.test"_s);
    EXPECT_EQ(Link->wLastPortF(), 1884);
    Link->AcceptP();
    Link->FeedP(ConnAckAccepted);
    const QStringList Packets = Broker.TakeF(*Link);
    // the login of the options page; the value topic subscribed
    EXPECT_TRUE(Packets.contains(u"CONNECT admin:bluejays"_s)) << Packets.join(u'\n').toStdString();
    EXPECT_TRUE(Packets.contains(u"SUB "_s + sValueTopic)) << Packets.join(u'\n').toStdString();
    // the items exist once each
    EXPECT_NE(static_cast<TfrVxMqttListSub*>(fm->frMqtt->xListSub)->xFindF(u"digimatic/value"_s), nullptr);
    ASSERT_NE(fm->frMqtt->xPubReq, nullptr);
    EXPECT_EQ(fm->frMqtt->xPubReq->edValue->text(), u"0"_s);
    EXPECT_FALSE(fm->frMqtt->xPubReq->edValue->isEnabled());
}

TEST_F(ProgramGui, PortThatIsNoPortNumberConnectsTo1883)
{
    CreateP();
    for (const auto& [sPort, iPort] : std::initializer_list<std::pair<QString, int>>{{u""_s, 1883},
                                                                                     {u"abc"_s, 1883},
                                                                                     {u"18 83"_s, 1883},
                                                                                     {u"0"_s, 1883},
                                                                                     {u"70000"_s, 1883},
                                                                                     {u"-5"_s, 1883},
                                                                                     {u"1885"_s, 1885},
                                                                                     {u"1884"_s, 1884}}) {
        fm->pnlOptions->edMqttPort->setText(sPort);
        EXPECT_EQ(fm->frMqtt->xMqtt->Port(), iPort) << sPort.toStdString();
    }
}

TEST_F(ProgramGui, TypingTheServerReconnectsWithTheCompleteAddress)
{
    CreateP();
    GoOnlineP();
    const int iClosesBefore = Link->iCloseRequestsF();
    fm->pnlOptions->edMqttServer->clear();
    for (const QChar c : u"192.168.1.10"_s)
        fm->pnlOptions->edMqttServer->setText(fm->pnlOptions->edMqttServer->text() + c);
    // the link is closed at the first keystroke; the next attempt uses the complete address
    EXPECT_GT(Link->iCloseRequestsF(), iClosesBefore);
    const int iConnectsBefore = Link->iConnectCallsF();
    for (int i = 0; i < 100 && Link->iConnectCallsF() == iConnectsBefore; ++i)
        xClock.AdvanceP(100);
    EXPECT_EQ(Link->iConnectCallsF(), iConnectsBefore + 1);
    EXPECT_EQ(Link->sLastHostF(), u"192.168.1.10"_s);
}

TEST_F(ProgramGui, OptionsAreWrittenOnMinimiseAndAtTheEndAndComeBack)
{
    CreateP();
    fm->pnlOptions->edMqttServer->setText(u"10.0.0.7"_s);
    fm->pnlOptions->cbxResAddCr->setChecked(true);
    fm->pnlOptions->cbxMeasConvert->setChecked(true);
    fm->close(); // the close button sends the window to the tray, which writes the options
    QApplication::processEvents();
    TIniFile xRead(sIniPathF());
    EXPECT_EQ(xRead.sReadStringF(u"Main"_s, u"edMqttServer"_s, QString()), u"10.0.0.7"_s);
    EXPECT_TRUE(xRead.fReadBoolF(u"Main"_s, u"cbxResAddCr"_s, false));

    fm->pnlOptions->edMqttUser->setText(u"messplatz"_s);
    fm->pnlOptions->cbxHotkeyMeas->setChecked(false);
    fm->DestroyP();
    fm = nullptr;
    const QString sIni = sIniTextF();
    EXPECT_TRUE(sIni.contains(u"edMqttUser=messplatz"_s)) << sIni.toStdString();
    // the password never stands in the INI file
    EXPECT_FALSE(sIni.contains(u"bluejays"_s)) << sIni.toStdString();
    EXPECT_FALSE(sIni.contains(u"Passw"_s, Qt::CaseInsensitive)) << sIni.toStdString();

    CreateP(QString());
    EXPECT_EQ(fm->pnlOptions->edMqttServer->text(), u"10.0.0.7"_s);
    EXPECT_EQ(fm->pnlOptions->edMqttUser->text(), u"messplatz"_s);
    EXPECT_TRUE(fm->pnlOptions->cbxResAddCr->isChecked());
    EXPECT_TRUE(fm->pnlOptions->cbxMeasConvert->isChecked());
    EXPECT_FALSE(fm->pnlOptions->cbxHotkeyMeas->isChecked());
    EXPECT_EQ(fm->frVxKeyboardHotkeyMeas->edHotkey->text(), u"F9"_s);
}

TEST_F(ProgramGui, TheOptionsPageGivesBackTheOptionsItShows)
{
    CreateP();
    struct TCase
    {
        const char* sName;
        std::function<void(TStationSettings&)> xChange;
    };
    const TCase Cases[] = {
        {"defaults", {}},
        {"every field away from its default",
         [](TStationSettings& x) {
             x.sServer = u"broker.werk"_s;
             x.iPort = 8884;
             x.sUser = u"messplatz"_s;
             x.Link = TMqttLinkSettings{true, u"/etc/ca.pem"_s, u"/etc/c.crt"_s, u"/etc/c.key"_s, {}, true};
             x.sBaseTopic = u"werk2"_s;
             x.sMac = sMac;
             x.fHotkeyMeas = true;
             x.sHotkey = u"F8"_s;
             x.iAnswerS = 12;
             x.fResToKey = false;
             x.fMeasConvert = true;
             x.fMeasText = true;
             x.eKeyAfter = TKeyAfter::Tab;
             x.iKeyDelayMs = 30;
             x.iKeyAfterPauseMs = 150;
             x.iKeystrokeMs = 20;
             x.fAudit = false;
         }},
        {"Enter after the value", [](TStationSettings& x) { x.eKeyAfter = TKeyAfter::Enter; }},
        {"the default port, no key after the value", [](TStationSettings& x) { x.iPort = 0; }},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        TStationSettings xShown;
        if (c.xChange)
            c.xChange(xShown);
        fm->pnlOptions->ShowP(xShown);
        TStationSettings xBack;
        fm->pnlOptions->TakeP(xBack);
        EXPECT_EQ(xBack, xShown);
        // and the window reads the options as the page shows them
        EXPECT_EQ(fm->OptionsF(), xShown);
    }
}

TEST_F(ProgramGui, UnusableSettingsAreNamedInTheLogAndTheSoundValueIsShownAndWritten)
{
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedToken2nd=AB:CD:EF:01:02:03\n"
            u"edAnswerS=bald\nedKeyDelayMs=5000\ncbxAudit=ja\nedMqttPort=7x\n"_s);
    for (const QString& sLine :
         {u"ERROR: Einstellung [Main] edAnswerS=\"bald\" ist keine Zahl; es gilt 5"_s,
          u"ERROR: Einstellung [Main] edKeyDelayMs=5000 liegt nicht zwischen 0 und 1000; es gilt 1000"_s,
          u"ERROR: Einstellung [Main] cbxAudit=\"ja\" ist weder 0 noch 1; es gilt 1"_s,
          u"ERROR: Einstellung [Main] edMqttPort=\"7x\" ist keine Portnummer; es gilt der Standardport"_s}) {
        EXPECT_TRUE(sLogF().contains(sLine)) << sLine.toStdString() << "\n" << sLogF().toStdString();
    }
    EXPECT_EQ(fm->pnlOptions->edAnswerS->text(), u"5"_s);
    EXPECT_EQ(fm->pnlOptions->edKeyDelayMs->text(), u"1000"_s);
    EXPECT_EQ(fm->pnlOptions->cbPace->currentText(), u"Eigene Werte"_s);
    EXPECT_TRUE(fm->pnlOptions->cbxAudit->isChecked());
    EXPECT_NE(fm->xAuditF(), nullptr);
    EXPECT_EQ(fm->pnlOptions->edMqttPort->text(), QString());
    EXPECT_EQ(fm->frMqtt->xMqtt->Port(), 1883);
    fm->DestroyP();
    fm = nullptr;
    const QString sIni = sIniTextF();
    for (const QString& sLine : {u"edAnswerS=5\n"_s, u"edKeyDelayMs=1000\n"_s, u"cbxAudit=1\n"_s, u"edMqttPort=\n"_s}) {
        EXPECT_TRUE(sIni.contains(sLine)) << sLine.toStdString() << "\n" << sIni.toStdString();
    }
}

TEST_F(ProgramGui, AStartAndAnEndWithoutChangesLeaveTheSettingsFileAsItWas)
{
    const QString sIni = u"[General]\nMinimize=0\n\n\n[Main]\nedBaseTopic1st=velm\nedToken2nd=AB:CD:EF:01:02:03\n"
                         u"edMqttServer=broker.test\nedMqttPort=1884\ncbxResToKey=1\ncbxResAddCr=0\ncbxHotkeyMeas=1\n"
                         u"cbxMeasConvert=1\nedKeystrokeMs=0\nedHotkey=F9\nedMqttUser=messplatz\ncbxMeasText=0\n"
                         u"edKeyDelayMs=30\nedKeyAfterPauseMs=150\nedAnswerS=5\ncbxAudit=1\ncbKeyAfter=Tab\n"
                         u"cbxMqttTls=0\nedMqttCaFile=\nedMqttCertFile=\nedMqttKeyFile=\ncbxMqttV311=1\n\n\n"
                         u"[Desktop]\nRestoreToken=token-1\n"_s;
    CreateP(sIni);
    fm->close(); // to the tray, which writes the options
    QApplication::processEvents();
    EXPECT_EQ(sIniTextF(), sIni);
    fm->DestroyP();
    fm = nullptr;
    EXPECT_EQ(sIniTextF(), sIni);
}

TEST_F(ProgramGui, NoSecretStoreTheDefaultPasswordAppliesAndTheLogSaysSo)
{
    CreateP();
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return fm->xPassword->fLoadedF(); }, 30000));
    EXPECT_EQ(fm->pnlOptions->edMqttPassword->text(), u"bluejays"_s);
    EXPECT_TRUE(sLogF().contains(u"ERROR: MQTT Passwort: kein Schlüsselbund erreichbar"_s)) << sLogF().toStdString();
    fm->pnlOptions->edMqttPassword->setText(u"neu-4711"_s);
    fm->DestroyP();
    fm = nullptr;
    EXPECT_FALSE(sIniTextF().contains(u"neu-4711"_s));
}

// ---------------------------------------------------------------------------------------------
// The broker link: TLS and the protocol level

TEST_F(ProgramGui, BrokerLinkFieldsAreWrittenThroughCountFromTheNextAttemptAndComeBack)
{
    QTemporaryDir xCerts;
    ASSERT_TRUE(xCerts.isValid());
    const QString sCa = xCerts.filePath(u"ca.pem"_s);
    const QString sCert = xCerts.filePath(u"client.crt"_s);
    const QString sKey = xCerts.filePath(u"client.key"_s);
    for (const QString& s : {sCa, sCert, sKey}) {
        QFile xFile(s);
        ASSERT_TRUE(xFile.open(QIODevice::WriteOnly));
        xFile.write("-----BEGIN CERTIFICATE-----\n");
    }
    CreateP();
    GoOnlineP();
    fm->pnlOptions->cbxMqttTls->setChecked(true);
    fm->pnlOptions->edMqttCaFile->setText(sCa);
    fm->pnlOptions->edMqttCertFile->setText(sCert);
    fm->pnlOptions->edMqttKeyFile->setText(sKey);
    fm->pnlOptions->edMqttKeyPassphrase->setText(u"Geheim-7"_s);
    fm->pnlOptions->cbMqttLevel->setCurrentIndex(1);
    // in the INI file at once, the passphrase never
    const QString sIni = sIniTextF();
    for (const QString& sLine : QStringList{u"cbxMqttTls=1"_s, u"edMqttCaFile="_s + sCa, u"edMqttCertFile="_s + sCert,
                                            u"edMqttKeyFile="_s + sKey, u"cbxMqttV311=1"_s}) {
        EXPECT_TRUE(sIni.contains(sLine)) << sLine.toStdString() << "\n" << sIni.toStdString();
    }
    EXPECT_FALSE(sIni.contains(u"Geheim-7"_s)) << sIni.toStdString();
    // the link was closed; the next attempt takes all of it
    ASSERT_TRUE(fNextAttemptF());
    const TTransportOptions& xOptions = Link->LastOptionsF();
    EXPECT_TRUE(xOptions.fTls);
    EXPECT_EQ(xOptions.sCaFile, sCa);
    EXPECT_EQ(xOptions.sCertFile, sCert);
    EXPECT_EQ(xOptions.sKeyFile, sKey);
    EXPECT_EQ(xOptions.sKeyPassphrase, u"Geheim-7"_s);
    EXPECT_EQ(fm->frMqtt->xMqtt->ProtocolLevel(), plMQTT311);
    EXPECT_EQ(Link->wLastPortF(), 1884); // a port of the user's stays
    // TLS off again: the files stay in the settings, the link is plain
    fm->pnlOptions->cbxMqttTls->setChecked(false);
    ASSERT_TRUE(fNextAttemptF());
    EXPECT_FALSE(Link->LastOptionsF().fTls);
    EXPECT_TRUE(sIniTextF().contains(u"edMqttCaFile="_s + sCa));
    fm->pnlOptions->cbxMqttTls->setChecked(true);
    fm->DestroyP();
    fm = nullptr;
    EXPECT_FALSE(sIniTextF().contains(u"Geheim-7"_s));

    CreateP(QString());
    EXPECT_TRUE(fm->pnlOptions->cbxMqttTls->isChecked());
    EXPECT_EQ(fm->pnlOptions->edMqttCaFile->text(), sCa);
    EXPECT_EQ(fm->pnlOptions->edMqttCertFile->text(), sCert);
    EXPECT_EQ(fm->pnlOptions->edMqttKeyFile->text(), sKey);
    EXPECT_EQ(fm->pnlOptions->cbMqttLevel->currentText(), u"MQTT 3.1.1"_s);
    EXPECT_EQ(fm->pnlOptions->edMqttPort->text(), u"1884"_s);
    EXPECT_FALSE(sLogF().contains(u"Geheim-7"_s)) << sLogF().toStdString();
}

// The fields that only TLS uses.
QList<QWidget*> TlsOnlyF(const TfmMain* x)
{
    return QList<QWidget*>{
        x->pnlOptions->lbMqttCaFile,        x->pnlOptions->edMqttCaFile,       x->pnlOptions->btnMqttCaFile,
        x->pnlOptions->lbMqttCertFile,      x->pnlOptions->edMqttCertFile,     x->pnlOptions->btnMqttCertFile,
        x->pnlOptions->lbMqttKeyFile,       x->pnlOptions->edMqttKeyFile,      x->pnlOptions->btnMqttKeyFile,
        x->pnlOptions->lbMqttKeyPassphrase, x->pnlOptions->edMqttKeyPassphrase};
}

TEST_F(ProgramGui, TlsOnlyFieldsAreEnabledWhileTlsIsTicked)
{
    CreateP();
    for (const bool fTls : {false, true, false}) {
        SCOPED_TRACE(fTls ? "TLS" : "plain");
        fm->pnlOptions->cbxMqttTls->setChecked(fTls);
        for (QWidget* w : TlsOnlyF(fm)) {
            EXPECT_EQ(w->isEnabled(), fTls) << w->objectName().toStdString();
        }
        // the protocol level is a matter of both
        EXPECT_TRUE(fm->pnlOptions->cbMqttLevel->isEnabled());
    }
    // as loaded from the settings
    fm->DestroyP();
    fm = nullptr;
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\ncbxMqttTls=1\n"_s);
    for (QWidget* w : TlsOnlyF(fm)) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
}

TEST_F(ProgramGui, PortFollowsTlsWhileItIsTheDefault)
{
    struct TCase
    {
        const char* sName;
        bool fTlsBefore;
        QString sPortBefore;
        QString sPortAfter; // once TLS is switched over
        int iPort;          // what the client connects to
    };
    const TCase Cases[] = {
        {"plain default becomes 8883", false, u"1883"_s, u"8883"_s, 8883},
        {"empty stays empty, 8883 offered", false, QString(), QString(), 8883},
        {"a port of the user's stays", false, u"1884"_s, u"1884"_s, 1884},
        {"no port number: the TLS default", false, u"abc"_s, u"abc"_s, 8883},
        {"TLS default back to 1883", true, u"8883"_s, u"1883"_s, 1883},
        {"empty, back to 1883", true, QString(), QString(), 1883},
        {"a TLS port of the user's stays", true, u"8884"_s, u"8884"_s, 8884},
    };
    CreateP();
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        fm->pnlOptions->cbxMqttTls->setChecked(c.fTlsBefore);
        fm->pnlOptions->edMqttPort->setText(c.sPortBefore);
        fm->pnlOptions->cbxMqttTls->setChecked(!c.fTlsBefore);
        EXPECT_EQ(fm->pnlOptions->edMqttPort->text(), c.sPortAfter);
        EXPECT_EQ(fm->frMqtt->xMqtt->Port(), c.iPort);
        const QString sDefault = QString::number(c.fTlsBefore ? 1883 : 8883);
        EXPECT_EQ(fm->pnlOptions->lbMqttPortHint->text(), u"Default: "_s + sDefault);
        EXPECT_EQ(fm->pnlOptions->edMqttPort->placeholderText(), sDefault);
    }
    // Loading is no switch: a TLS broker on port 1883 in the settings keeps it.
    fm->DestroyP();
    fm = nullptr;
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedMqttPort=1883\ncbxMqttTls=1\n"_s);
    EXPECT_EQ(fm->pnlOptions->edMqttPort->text(), u"1883"_s);
    EXPECT_EQ(fm->frMqtt->xMqtt->Port(), 1883);
    EXPECT_EQ(fm->pnlOptions->lbMqttPortHint->text(), u"Default: 8883"_s);
    fm->DestroyP();
    fm = nullptr;
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\ncbxMqttTls=1\n"_s);
    EXPECT_EQ(fm->frMqtt->xMqtt->Port(), 8883);
}

TEST_F(ProgramGui, UnusableLinkSettingsAreNamedAndShownAsTheLinkTakesThem)
{
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\ncbxMqttTls=2\ncbxMqttV311=ja\n"
            u"edMqttCaFile=/nonexistent/ca.pem\n"_s);
    // as the link reads them: neither 0 nor 1 is off; a missing file is kept, to be named
    EXPECT_FALSE(fm->pnlOptions->cbxMqttTls->isChecked());
    EXPECT_EQ(fm->pnlOptions->cbMqttLevel->currentIndex(), 0);
    EXPECT_EQ(fm->pnlOptions->edMqttCaFile->text(), u"/nonexistent/ca.pem"_s);
    xClock.AdvanceP(100);
    EXPECT_FALSE(Link->LastOptionsF().fTls);
    EXPECT_EQ(fm->frMqtt->xMqtt->ProtocolLevel(), plMQTT31);
    for (const QString& sLine :
         {u"[Main] cbxMqttTls=\"2\" ist weder 0 noch 1"_s, u"[Main] cbxMqttV311=\"ja\" ist weder 0 noch 1"_s,
          u"edMqttCaFile: die Datei \"/nonexistent/ca.pem\" gibt es nicht"_s}) {
        EXPECT_TRUE(sLogF().contains(sLine)) << sLine.toStdString() << "\n" << sLogF().toStdString();
    }
    // what the page shows is what is written back
    fm->close();
    QApplication::processEvents();
    const QString sIni = sIniTextF();
    EXPECT_TRUE(sIni.contains(u"cbxMqttTls=0"_s)) << sIni.toStdString();
    EXPECT_TRUE(sIni.contains(u"edMqttCaFile=/nonexistent/ca.pem"_s)) << sIni.toStdString();
}

// The client's reports go to the log; only problems take the status line, so that a note of how
// the broker answered (MQTT 3.1.1: a new session at every connect) leaves the line alone.
TEST_F(ProgramGui, OnlyProblemReportsTakeTheStatusLine)
{
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\ncbxMqttV311=1\nedMqttUser=station\n"_s);
    fm->MeasStatusP(u"Tastatureingabe über X11"_s);
    GoOnlineP();
    EXPECT_TRUE(sLogF().contains(u"Neue Sitzung beim Broker (MQTT 3.1.1)."_s)) << sLogF().toStdString();
    EXPECT_EQ(fm->edStat->text(), u"Tastatureingabe über X11"_s);

    // the link refused at the next attempt: a problem
    Link->DropP();
    ASSERT_TRUE(fNextAttemptF());
    Link->RefuseP();
    EXPECT_TRUE(fm->edStat->text().startsWith(u"Keine Verbindung zum Broker"_s)) << fm->edStat->text().toStdString();
}

TEST_F(ProgramGui, FileButtonsFillTheirFieldAndCancelKeepsIt)
{
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\ncbxMqttTls=1\n"_s);
    QString sAsked;
    QString sAnswer;
    fm->pnlOptions->OnPickFile = [&](const QString& sCaption, const QString& sFilter, const QString& sCurrent) {
        sAsked = sCaption + u'|' + sFilter + u'|' + sCurrent;
        return sAnswer;
    };
    struct TCase
    {
        QToolButton* btn;
        QLineEdit* ed;
        QString sCaption;
        const char* sKey;
    };
    const TCase Cases[] = {
        {fm->pnlOptions->btnMqttCaFile, fm->pnlOptions->edMqttCaFile, u"CA-Zertifikate"_s, "edMqttCaFile"},
        {fm->pnlOptions->btnMqttCertFile, fm->pnlOptions->edMqttCertFile, u"Client-Zertifikat"_s, "edMqttCertFile"},
        {fm->pnlOptions->btnMqttKeyFile, fm->pnlOptions->edMqttKeyFile, u"Client-Schlüssel"_s, "edMqttKeyFile"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sKey);
        const QString sFile = u"/etc/tessaro/"_s + QString::fromLatin1(c.sKey) + u".pem"_s;
        sAnswer = sFile;
        c.btn->click();
        EXPECT_TRUE(sAsked.startsWith(c.sCaption + u'|')) << sAsked.toStdString();
        EXPECT_TRUE(sAsked.endsWith(u"|"_s)) << sAsked.toStdString(); // nothing chosen before
        EXPECT_EQ(c.ed->text(), sFile);
        EXPECT_TRUE(sIniTextF().contains(QString::fromLatin1(c.sKey) + u'=' + sFile)) << sIniTextF().toStdString();
        // cancelled: the field keeps its file
        sAnswer.clear();
        c.btn->click();
        EXPECT_TRUE(sAsked.endsWith(u'|' + sFile)) << sAsked.toStdString();
        EXPECT_EQ(c.ed->text(), sFile);
    }
}

// ---------------------------------------------------------------------------------------------
// Learning the MAC

TEST_F(ProgramGui, MacIsLearnedFromTheFirstMatchingTopic)
{
    struct TCase
    {
        QString sTopic;
        QString sMacAfter;
    };
    for (const TCase& c : {TCase{u"velm/AB:CD:EF:01:02:03/digimatic/value"_s, sMac},
                           TCase{u"VELM/AB:CD:EF:01:02:03/digimatic/value"_s, sMac}, TCase{u"other/x/y"_s, QString()},
                           TCase{u"velm"_s, QString()}}) {
        SCOPED_TRACE(c.sTopic.toStdString());
        CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedToken2nd=\n"_s);
        GoOnlineP();
        EXPECT_TRUE(Connect.contains(u"SUB velm/#"_s)) << Connect.join(u'\n').toStdString();
        const int iClosesBefore = Link->iCloseRequestsF();
        Link->FeedP(BrokerPublishF(c.sTopic, u"1.5"_s));
        EXPECT_EQ(fm->pnlOptions->edToken2nd->text(), c.sMacAfter);
        EXPECT_EQ(fm->frMqtt->BaseTopic(), u"velm/"_s + c.sMacAfter + (c.sMacAfter.isEmpty() ? u""_s : u"/"_s));
        // learned: the subscriptions move to the instrument's value topic on the same connection
        // (a reconnect would lose the readings in between), the old filters first; otherwise
        // the broker hears nothing
        const QStringList Moved{u"UNSUB velm/#"_s, u"UNSUB velm/digimatic/value"_s, u"SUB "_s + sValueTopic};
        EXPECT_EQ(Broker.TakeF(*Link), c.sMacAfter.isEmpty() ? QStringList() : Moved);
        EXPECT_EQ(Link->iCloseRequestsF(), iClosesBefore);
        EXPECT_TRUE(fm->frMqtt->xMqtt->Online());
        fm->DestroyP();
        fm = nullptr;
    }
}

TEST_F(ProgramGui, ChangedMacMovesTheSubscriptionsAndAReconnectRenewsOnlyTheLearnedOnes)
{
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedToken2nd=\n"_s);
    GoOnlineP();
    OtherWindowActiveP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"1.5"_s));
    EXPECT_EQ(sTypedF(), u"1.5"_s) << "the reading that teaches the MAC is typed";
    Broker.TakeF(*Link);
    // the next reading arrives on the learned topic and is typed once
    Link->FeedP(BrokerPublishF(sValueTopic, u"2.5"_s));
    EXPECT_EQ(sTypedF(), u"2.5"_s);

    // a lost link: the new connection subscribes the learned topic alone
    Link->DropP();
    for (int i = 0; i < 100 && Link->eStateF() != TFakeTransport::TState::Connecting; ++i)
        xClock.AdvanceP(100);
    ASSERT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
    Link->AcceptP();
    Link->FeedP(ConnAckAccepted);
    EXPECT_EQ(Broker.TakeF(*Link), (QStringList{u"CONNECT admin:bluejays"_s, u"SUB "_s + sValueTopic}));

    // the user types another MAC: moved again, no reconnect
    const int iClosesBefore = Link->iCloseRequestsF();
    fm->pnlOptions->edToken2nd->setText(u"11:22"_s);
    EXPECT_EQ(Broker.TakeF(*Link), (QStringList{u"UNSUB "_s + sValueTopic, u"SUB velm/11:22/digimatic/value"_s}));
    // and clears it: the wildcard learns again
    fm->pnlOptions->edToken2nd->clear();
    EXPECT_EQ(Broker.TakeF(*Link),
              (QStringList{u"UNSUB velm/11:22/digimatic/value"_s, u"SUB velm/digimatic/value"_s, u"SUB velm/#"_s}));
    EXPECT_EQ(Link->iCloseRequestsF(), iClosesBefore);
}

TEST_F(ProgramGui, MacThatWouldChangeTheTopicsIsDroppedAndLearnedAgain)
{
    // From the settings file: dropped with a line in the protocol and the status line; the
    // program subscribes to learn the MAC instead of "velm/+/..." (every instrument's readings).
    for (const QString& sBad : {u"+"_s, u"#"_s, u"AB/CD"_s, u"AB+CD"_s}) {
        SCOPED_TRACE(sBad.toStdString());
        CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedToken2nd="_s + sBad + u"\n"_s);
        EXPECT_EQ(fm->pnlOptions->edToken2nd->text(), QString());
        EXPECT_TRUE(
            sLogF().contains(u"MAC Messmittel verworfen, / + # und Steuerzeichen sind nicht erlaubt: "_s + sBad))
            << sLogF().toStdString();
        EXPECT_TRUE(fm->edStat->text().startsWith(u"MAC Messmittel verworfen"_s)) << fm->edStat->text().toStdString();
        EXPECT_EQ(fm->frMqtt->BaseTopic(), u"velm/"_s);
        GoOnlineP();
        EXPECT_TRUE(Connect.contains(u"SUB velm/#"_s)) << Connect.join(u'\n').toStdString();
        for (const QString& sPacket : std::as_const(Connect))
            EXPECT_FALSE(sPacket.contains(u'+') || sPacket.contains(u"velm/#/"_s)) << sPacket.toStdString();
        // the next reading of an instrument teaches its MAC as usual
        Link->FeedP(BrokerPublishF(sValueTopic, u"1.5"_s));
        EXPECT_EQ(fm->pnlOptions->edToken2nd->text(), sMac);
        fm->DestroyP();
        fm = nullptr;
    }

    // Typed by the user: the edit does not take them.
    CreateP();
    fm->pnlOptions->edToken2nd->clear();
    for (const QChar c : u"AB+/#CD"_s) {
        QKeyEvent xPress(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(fm->pnlOptions->edToken2nd, &xPress);
    }
    EXPECT_EQ(fm->pnlOptions->edToken2nd->text(), u"ABCD"_s);
}

// ---------------------------------------------------------------------------------------------
// The hotkey road

TEST_F(ProgramGui, HotkeyMessagesRequestAMeasurementOnlyForAPressOfTheHotkey)
{
    CreateP();
    ServeHookP();
    GoOnlineP();
    OtherWindowActiveP();
    const QString sRequest = u"PUB "_s + sRequestTopic + u"=0 q1"_s;
    struct TCase
    {
        const char* sName;
        bool fToApplicationWindow;
        std::uintptr_t wVk;
        std::uint32_t iFlags;
        bool fHotkeyOn;
        bool fRequested;
    };
    const TCase Cases[] = {
        {"press", true, (VirtualKeys::VK_F1 + 8), 0x00430001, true, true},
        {"release", true, (VirtualKeys::VK_F1 + 8), 0x00430001 | KeystrokeFlags::iRelease, true, false},
        {"other key", true, (VirtualKeys::VK_F1 + 7), 0x00420001, true, false},
        {"to the main window", false, (VirtualKeys::VK_F1 + 8), 0x00430001, true, false},
        {"hotkey switched off", true, (VirtualKeys::VK_F1 + 8), 0x00430001, false, false},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        fm->pnlOptions->cbxHotkeyMeas->setChecked(c.fHotkeyOn);
        PostHotkeyP(c.fToApplicationWindow ? static_cast<QObject*>(xApplicationWindowF()) : fm, c.wVk, c.iFlags);
        const QStringList Packets = Broker.TakeF(*Link);
        EXPECT_EQ(Packets.contains(sRequest), c.fRequested) << Packets.join(u'\n').toStdString();
        // release every key again for the next case
        if (!(c.iFlags & KeystrokeFlags::iRelease))
            PostHotkeyP(xApplicationWindowF(), c.wVk, c.iFlags | KeystrokeFlags::iRelease);
        Broker.TakeF(*Link);
    }
}

TEST_F(ProgramGui, HotkeyMessageHandledForPressAndReleaseRangeErrorBeyond16Bits)
{
    CreateP();
    ServeHookP();
    GoOnlineP();
    bool fHandled = false;
    xHookSource->AppMessageP(TWindowMessageEvent(iUmTessaro, (VirtualKeys::VK_F1 + 8), KeystrokeFlags::iRelease),
                             fHandled);
    EXPECT_TRUE(fHandled);
    fHandled = false;
    xHookSource->AppMessageP(TWindowMessageEvent(iUmTessaro + 1, (VirtualKeys::VK_F1 + 8), 0), fHandled);
    EXPECT_FALSE(fHandled);
    EXPECT_THROW(
        xHookSource->AppMessageP(TWindowMessageEvent(iUmTessaro, 0x10000 + (VirtualKeys::VK_F1 + 8), 0), fHandled),
        ERangeError);
    EXPECT_TRUE(Broker.TakeF(*Link).filter(u"request"_s).isEmpty());
}

TEST_F(ProgramGui, HotkeyWhileItsEditHasTheFocusRequestsNothing)
{
    CreateP();
    ServeHookP();
    GoOnlineP();
    QApplication::setActiveWindow(fm);
    fm->frVxKeyboardHotkeyMeas->edHotkey->setFocus();
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return fm->frVxKeyboardHotkeyMeas->edHotkey->hasFocus(); }, 2000));
    bool fHandled = false;
    xHookSource->AppMessageP(TWindowMessageEvent(iUmTessaro, (VirtualKeys::VK_F1 + 8), 0x00430001), fHandled);
    EXPECT_TRUE(fHandled);
    EXPECT_TRUE(Broker.TakeF(*Link).filter(u"request"_s).isEmpty());
}

TEST_F(ProgramGui, RequestAfterTheUserDeletedTheRequestItemRecreatesItAndPublishes)
{
    CreateP();
    GoOnlineP();
    ASSERT_TRUE(fm->frMqtt->fPubDelF(u"digimatic/request/set"_s));
    QApplication::processEvents();
    fm->frMqtt->MeasRequestP();
    EXPECT_TRUE(Broker.TakeF(*Link).contains(u"PUB "_s + sRequestTopic + u"=0 q1"_s));
    ASSERT_NE(fm->frMqtt->xPubReq, nullptr);
    EXPECT_EQ(fm->frMqtt->xPubReq->edValue->text(), u"0"_s);
    EXPECT_FALSE(fm->frMqtt->xPubReq->edValue->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Readings

struct TReadingCase
{
    QString sPayload;
    bool fConvert;
    bool fAddCr;
    QString sTyped;  // empty: nothing typed
    QString sStatus; // the status line afterwards (a prefix for refusals)
};

TEST_F(ProgramGui, ReadingsAreTypedConvertedOrRefused)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    const TReadingCase Cases[] = {
        {u"0.12"_s, true, false, u"0,12"_s, u"0,12"_s},
        {u"12.500"_s, true, false, u"12,5"_s, u"12,5"_s},
        {u"1,234.5"_s, true, false, u"1234,5"_s, u"1234,5"_s},
        {u"-3.000"_s, true, false, u"-3"_s, u"-3"_s},
        {u"12.500"_s, false, false, u"12.500"_s, u"12.500"_s},
        {u"0.12"_s, true, true, u"0,12\r"_s, u"0,12"_s},
        {u"abc"_s, true, false, QString(), u"Messwert nicht getippt, keine Zahl: abc"_s},
        {u"1,5"_s, true, false, QString(), u"Messwert nicht getippt, Komma ist kein Tausendertrenner: 1,5"_s},
        {u"12,34"_s, true, false, QString(), u"Messwert nicht getippt, Komma ist kein Tausendertrenner: 12,34"_s},
        {u"1\t5"_s, false, false, QString(), u"Messwert nicht getippt, enthält Steuerzeichen: 1<09>5"_s},
        {u"1\t5"_s, true, true, QString(), u"Messwert nicht getippt, enthält Steuerzeichen: 1<09>5"_s},
        // only numbers by default, signed and with exponent, as they came
        {u"-0.5"_s, false, false, u"-0.5"_s, u"-0.5"_s},
        {u"+12.5"_s, false, false, u"+12.5"_s, u"+12.5"_s},
        {u"1e-3"_s, false, false, u"1e-3"_s, u"1e-3"_s},
        {u"=1+1"_s, false, false, QString(), u"Messwert nicht getippt, keine Zahl: =1+1"_s},
        {u"hello"_s, false, true, QString(), u"Messwert nicht getippt, keine Zahl: hello"_s},
        {QString(3000, u'4'), false, false, QString(), u"Messwert nicht getippt, länger als 32 Zeichen: 4444"_s},
    };
    auto* xItem = static_cast<TfrVxMqttListSub*>(fm->frMqtt->xListSub)->xFindF(u"digimatic/value"_s);
    ASSERT_NE(xItem, nullptr);
    fm->pc->setCurrentWidget(fm->tshMqtt);
    for (const TReadingCase& c : Cases) {
        SCOPED_TRACE(c.sPayload.toStdString() + (c.fConvert ? " converted" : "") + (c.fAddCr ? " Enter" : ""));
        fm->pnlOptions->cbxMeasConvert->setChecked(c.fConvert);
        fm->pnlOptions->cbxResAddCr->setChecked(c.fAddCr);
        fm->edStat->setText(u"vorher"_s);
        xItem->edValue->setText(u"alt"_s);
        // the codec trims the ends, so the control character stands inside the payload
        Link->FeedP(BrokerPublishF(sValueTopic, c.sPayload));
        ReportedP();
        EXPECT_EQ(sTypedF(), c.sTyped);
        if (c.sTyped.isEmpty()) {
            EXPECT_TRUE(fm->edStat->text().startsWith(c.sStatus)) << fm->edStat->text().toStdString();
        } else {
            EXPECT_EQ(fm->edStat->text(), c.sStatus);
        }
        // the item shows what was typed (converted), a refused reading leaves it alone
        EXPECT_EQ(xItem->edValue->text(), c.sTyped.isEmpty() ? u"alt"_s : c.sStatus);
        if (c.sTyped.isEmpty()) {
            EXPECT_TRUE(sLogF().contains(c.sStatus)) << sLogF().toStdString();
        }
    }
}

// In the tray, as at a station, the status line and the MQTT panel wait; shown again, the window
// tells the newest outcome and value, not the first after it was hidden.
TEST_F(ProgramGui, AWindowShownAgainTellsTheNewestReading)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    auto* xItem = static_cast<TfrVxMqttListSub*>(fm->frMqtt->xListSub)->xFindF(u"digimatic/value"_s);
    ASSERT_NE(xItem, nullptr);
    fm->pc->setCurrentWidget(fm->tshMqtt);
    fm->pnlOptions->cbxMeasConvert->setChecked(true);
    fm->pnlOptions->cbxResAddCr->setChecked(false);
    fm->hide();
    Link->FeedP(BrokerPublishF(sValueTopic, u"0.12"_s));
    ReportedP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"-3.000"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), u"0,12-3"_s);
    fm->show();
    QApplication::processEvents();
    EXPECT_EQ(fm->edStat->text(), u"-3"_s);
    EXPECT_EQ(xItem->edValue->text(), u"-3"_s);
    SaveShotP(fm, u"program-shown-again.png"_s);
    // the MQTT page (placed by fixed geometry) and the status line with the newest value
    TestSupport::ExpectWidgetsWholeP(fm, 17, TestSupport::TControlHeight::CaptionFits);
    // A refusal while hidden is what the line tells; the item keeps the last value typed.
    fm->hide();
    Link->FeedP(BrokerPublishF(sValueTopic, u"abc"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), QString());
    fm->show();
    QApplication::processEvents();
    EXPECT_TRUE(fm->edStat->text().startsWith(u"Messwert nicht getippt, keine Zahl: abc"_s))
        << fm->edStat->text().toStdString();
    EXPECT_EQ(xItem->edValue->text(), u"-3"_s);
}

TEST_F(ProgramGui, WhatIsNotTyped)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    fm->edStat->setText(u"vorher"_s);

    // retained: shown in the item, not typed, status unchanged
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.5"_s, true));
    ReportedP();
    EXPECT_EQ(sTypedF(), QString());
    EXPECT_EQ(fm->edStat->text(), u"vorher"_s);

    // a suffix that matches the item only without regard to case
    Link->FeedP(BrokerPublishF(u"velm/AB:CD:EF:01:02:03/Digimatic/Value"_s, u"9.6"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), QString());

    // "Messwert als Tastatureingabe weitergeben" unticked
    fm->pnlOptions->cbxResToKey->setChecked(false);
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.7"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), QString());
    fm->pnlOptions->cbxResToKey->setChecked(true);

    // the program's own window in front
    QApplication::setActiveWindow(fm);
    ASSERT_EQ(QApplication::activeWindow(), fm);
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.8"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), QString());
    EXPECT_EQ(fm->edStat->text(), u"Kein Senden an eigenes Fenster"_s);
    EXPECT_TRUE(sLogF().contains(u"|Kein Senden an eigenes Fenster"_s));
    EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsBlink);

    // and then a reading that is typed
    OtherWindowActiveP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.9"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), u"9.9"_s);
}

TEST_F(ProgramGui, KeyAfterTheValueFromNewAndEarlierSettings)
{
    const QString sStart = u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\nedToken2nd=AB:CD:EF:01:02:03\n"_s;
    struct TCase
    {
        const char* sName;
        QString sIni;
        QString sChoice; // the combo box after loading
        QString sTyped;
        QString sLog; // a line the log must hold
    };
    const TCase Cases[] = {
        {"earlier settings with Enter", u"cbxResAddCr=1\n"_s, u"Eingabetaste"_s, u"2.5\r"_s, {}},
        {"earlier settings without Enter", u"cbxResAddCr=0\n"_s, u"keine"_s, u"2.5"_s, {}},
        {"Tab", u"cbKeyAfter=Tab\ncbxResAddCr=0\n"_s, u"Tabulator"_s, u"2.5\t"_s, {}},
        {"none", u"cbKeyAfter=None\ncbxResAddCr=0\n"_s, u"keine"_s, u"2.5"_s, {}},
        {"unknown name", u"cbKeyAfter=Escape\ncbxResAddCr=1\n"_s, u"Eingabetaste"_s, u"2.5\r"_s,
         u"ERROR: Taste nach Messwert in den Einstellungen unbekannt (Escape), es bleibt bei „Eingabetaste“"_s},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        CreateP(sStart + c.sIni);
        EXPECT_EQ(fm->pnlOptions->cbKeyAfter->currentText(), c.sChoice);
        GoOnlineP();
        OtherWindowActiveP();
        Link->FeedP(BrokerPublishF(sValueTopic, u"2.5"_s));
        ReportedP();
        EXPECT_EQ(sTypedF(), c.sTyped);
        if (!c.sLog.isEmpty()) {
            EXPECT_TRUE(sLogF().contains(c.sLog)) << sLogF().toStdString();
        }
        fm->DestroyP();
        fm = nullptr;
    }

    // written as the combo box says, and the check box of earlier versions beside it
    CreateP(sStart);
    fm->pnlOptions->cbKeyAfter->setCurrentIndex(1);
    EXPECT_FALSE(fm->pnlOptions->cbxResAddCr->isChecked());
    fm->DestroyP();
    fm = nullptr;
    EXPECT_TRUE(sIniTextF().contains(u"cbKeyAfter=Tab"_s)) << sIniTextF().toStdString();
    CreateP(QString());
    EXPECT_EQ(fm->pnlOptions->cbKeyAfter->currentText(), u"Tabulator"_s);
    fm->pnlOptions->cbKeyAfter->setCurrentIndex(0);
    EXPECT_TRUE(fm->pnlOptions->cbxResAddCr->isChecked());
    fm->DestroyP();
    fm = nullptr;
    const QString sIni = sIniTextF();
    EXPECT_TRUE(sIni.contains(u"cbKeyAfter=Enter"_s) && sIni.contains(u"cbxResAddCr=1"_s)) << sIni.toStdString();
}

TEST_F(ProgramGui, TextReadingsWhereAllowed)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    fm->pnlOptions->cbxMeasText->setChecked(true);
    for (const QString& s : {u"hello world"_s, u"=1+1"_s, u"-0.5"_s}) {
        Link->FeedP(BrokerPublishF(sValueTopic, s));
        ReportedP();
        EXPECT_EQ(sTypedF(), s);
    }
    // still short, still without control characters
    Link->FeedP(BrokerPublishF(sValueTopic, QString(33, u'x')));
    ReportedP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"a\x1b"_s + u"b"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), QString());
    EXPECT_TRUE(sLogF().contains(u"länger als 32 Zeichen"_s) && sLogF().contains(u"enthält Steuerzeichen: a<1B>b"_s))
        << sLogF().toStdString();
}

// The keys of readings in order, with the virtual time each arrived at.
struct TTimedKeys
{
    QString sText;
    QList<qint64> At;
};

TEST_F(ProgramGui, PacedReadingsTypedOneAfterAnotherInOrderWithTheirPauses)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    fm->pnlOptions->cbKeyAfter->setCurrentIndex(0); // Enter
    fm->pnlOptions->edKeyDelayMs->setText(u"20"_s);
    fm->pnlOptions->edKeyAfterPauseMs->setText(u"100"_s);
    EXPECT_EQ(fm->pnlOptions->cbPace->currentText(), u"Eigene Werte"_s);
    const qint64 iStart = xClock.iNowMsF();
    TTimedKeys Keys;
    const auto TakeP = [&] {
        const QString s = sTypedF();
        Keys.sText += s;
        for (qsizetype i = 0; i < s.size(); ++i)
            Keys.At << xClock.iNowMsF() - iStart;
    };
    for (const QString& s : {u"1.5"_s, u"22"_s})
        Link->FeedP(BrokerPublishF(sValueTopic, s));
    ReportedP();
    TakeP();
    EXPECT_EQ(Keys.sText, u"1"_s) << "the first key at once, the rest from the event loop";
    EXPECT_TRUE(fm->frMqtt->fTypingBusyF());
    EXPECT_EQ(fm->frMqtt->iTypingQueuedF(), 1);
    // one arriving meanwhile waits for the others
    for (int i = 0; i < 30; ++i) {
        xClock.AdvanceP(1);
        ReportedP();
        TakeP();
    }
    Link->FeedP(BrokerPublishF(sValueTopic, u"-3"_s));
    ReportedP();
    TakeP();
    for (int i = 0; i < 1000 && fm->frMqtt->fTypingBusyF(); ++i) {
        xClock.AdvanceP(1);
        ReportedP();
        TakeP();
    }
    EXPECT_FALSE(fm->frMqtt->fTypingBusyF());
    EXPECT_EQ(Keys.sText, u"1.5\r22\r-3\r"_s);
    // 20 ms between keys, 100 ms before each Enter, 20 ms from an Enter to the next reading
    EXPECT_EQ(Keys.At, (QList<qint64>{0, 20, 40, 140, 160, 180, 280, 300, 320, 420}));
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().sTyped, u"-3"_s);
    EXPECT_EQ(fm->edStat->text(), u"-3"_s);

    // a preset fills both edits
    fm->pnlOptions->cbPace->setCurrentIndex(2);
    Q_EMIT fm->pnlOptions->cbPace->activated(2);
    EXPECT_EQ(fm->pnlOptions->edKeyDelayMs->text(), u"30"_s);
    EXPECT_EQ(fm->pnlOptions->edKeyAfterPauseMs->text(), u"150"_s);
    // and everything at once again: typed within the delivery
    fm->pnlOptions->cbPace->setCurrentIndex(0);
    Q_EMIT fm->pnlOptions->cbPace->activated(0);
    Link->FeedP(BrokerPublishF(sValueTopic, u"4.5"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), u"4.5\r"_s);
    EXPECT_FALSE(fm->frMqtt->fTypingBusyF());
}

TEST_F(ProgramGui, UnansweredRequestRaisesErrorIconFlyOutAndLogAndALateAnswerItsDelay)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    ASSERT_NE(fm->xFlyOutF(), nullptr);
    fm->frMqtt->MeasRequestP();
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().eFate, TReadingFate::Requested);
    xClock.AdvanceP(4999);
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().eFate, TReadingFate::Requested);
    EXPECT_NE(fm->eTNAStateF(), TTNAState::tsError);
    xClock.AdvanceP(1);
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().eFate, TReadingFate::NoAnswer);
    const QString sNoAnswer = u"Kein Messwert 5,0 s nach der Anforderung"_s;
    EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsError);
    EXPECT_TRUE(sLogF().contains(u"ERROR: "_s + sNoAnswer)) << sLogF().toStdString();
    EXPECT_EQ(fm->edStat->text(), sNoAnswer);
    ASSERT_EQ(fm->xFlyOutF()->Items().size(), 1u);
    EXPECT_EQ(fm->xFlyOutF()->Items().back()->Message(), sNoAnswer);

    // the answer comes late: typed, and logged with its delay
    xClock.AdvanceP(2250);
    ReportedP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"7.5"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), u"7.5"_s);
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().iSinceRequestMs, 7250);
    EXPECT_TRUE(fm->frMqtt->xLastOutcomeF().fLate);
    EXPECT_TRUE(sLogF().contains(u"Messwert 7,3 s nach der Anforderung eingetroffen, nach Ablauf der Wartezeit"_s))
        << sLogF().toStdString();

    // an answer in time: its delay, no report
    fm->frMqtt->MeasRequestP();
    ReportedP();
    xClock.AdvanceP(300);
    ReportedP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"7.6"_s));
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().iSinceRequestMs, 300);
    EXPECT_FALSE(fm->frMqtt->xLastOutcomeF().fLate);
    xClock.AdvanceP(10000);
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().eFate, TReadingFate::Typed);
    EXPECT_EQ(fm->xFlyOutF()->Items().size(), 1u);

    // a reading without request has no delay; 0 switches the watchdog off
    Link->FeedP(BrokerPublishF(sValueTopic, u"7.7"_s));
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().iSinceRequestMs, -1);
    fm->pnlOptions->edAnswerS->setText(u"0"_s);
    fm->frMqtt->MeasRequestP();
    ReportedP();
    xClock.AdvanceP(60000);
    ReportedP();
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().eFate, TReadingFate::Requested);

    // a refused reading raises the fly-out as well
    Link->FeedP(BrokerPublishF(sValueTopic, u"=1+1"_s));
    ReportedP();
    ASSERT_EQ(fm->xFlyOutF()->Items().size(), 2u);
    EXPECT_EQ(fm->xFlyOutF()->Items().back()->Message(), u"Messwert nicht getippt, keine Zahl: =1+1"_s);
}

TEST_F(ProgramGui, FlyOutKeepsTheNewestMessagesAndAClickClosesIt)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    auto* xFly = qobject_cast<TfmFlyMessages*>(fm->xFlyOutF());
    ASSERT_NE(xFly, nullptr);
    for (int i = 1; i <= 7; ++i)
        Link->FeedP(BrokerPublishF(sValueTopic, u"x"_s + QString::number(i)));
    ReportedP();
    const QStringList Shown = xFly->MessagesF();
    ASSERT_EQ(Shown.size(), TfmFlyMessages::iMessagesKept);
    EXPECT_EQ(Shown.front(), u"Messwert nicht getippt, keine Zahl: x7"_s) << "newest on top";
    EXPECT_EQ(Shown.back(), u"Messwert nicht getippt, keine Zahl: x3"_s);
    EXPECT_TRUE(xFly->isVisible());
    // each message whole on its line
    auto* lb = qobject_cast<QLabel*>(xFly->Items().back()->xWc.data());
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->text(), Shown.front());
    EXPECT_GE(lb->height(), lb->heightForWidth(lb->width()));

    QMouseEvent xUp(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(lb, &xUp);
    EXPECT_TRUE(TestSupport::fWaitForF([&] { return xFly->Items().empty() && !xFly->isVisible(); }, 5000));
}

TEST_F(ProgramGui, AuditFileHoldsALinePerReadingAndRequest)
{
    // The times are the station's local time with its offset (an unusual one here, which no
    // machine's own zone gives by chance).
    const QByteArray sZoneBefore = qgetenv("TZ");
    const bool fZoneWasSet = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "<+0130>-1:30");
    tzset();
    const auto RestoreZone = qScopeGuard([&] {
        if (fZoneWasSet)
            qputenv("TZ", sZoneBefore);
        else
            qunsetenv("TZ");
        tzset();
    });
    CreateP();
    GoOnlineP();
    fm->OnMeasTarget = [] { return u"Messprotokoll (receiver)"_s; };
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.5"_s, true)); // retained
    QApplication::setActiveWindow(fm);
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.6"_s)); // own window
    OtherWindowActiveP();
    fm->frMqtt->MeasRequestP();
    ReportedP();
    xClock.AdvanceP(120);
    ReportedP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.7"_s));  // typed, an answer
    Link->FeedP(BrokerPublishF(sValueTopic, u"=9+9"_s)); // refused
    fm->pnlOptions->cbxResToKey->setChecked(false);
    Link->FeedP(BrokerPublishF(sValueTopic, u"9.8"_s)); // typing off
    fm->pnlOptions->cbxHotkeyMeas->setChecked(false);
    EXPECT_THROW(fm->RequestReadingP(), ERequestRefused); // a request from outside, refused
    ReportedP();

    QFile xFile(sDataDirF() + u"tessaro-audit-"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".csv"_s);
    ASSERT_TRUE(xFile.open(QIODevice::ReadOnly)) << xFile.fileName().toStdString();
    const QStringList Lines = QString::fromUtf8(xFile.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    const QString sHead = u"AB:CD:EF:01:02:03,"_s + sValueTopic + u","_s;
    const QStringList Expected{
        sHead + u"9.5,,,,übersprungen: gespeicherter Messwert (retained),"_s,
        sHead + u"9.6,,,,übersprungen: eigenes Fenster aktiv,"_s,
        u"AB:CD:EF:01:02:03,"_s + sRequestTopic + u",0,,,,angefordert,"_s,
        sHead + u"9.7,9.7,,Messprotokoll (receiver),getippt,120"_s,
        sHead + u"'=9+9,,,,abgewiesen: Messwert nicht getippt, keine Zahl: =9+9,"_s.replace(
                    u"abgewiesen: Messwert nicht getippt, keine Zahl: =9+9"_s,
                    u"\"abgewiesen: Messwert nicht getippt, keine Zahl: =9+9\""_s),
        sHead + u"9.8,,,,übersprungen: Tastatureingabe ausgeschaltet,"_s,
        u"AB:CD:EF:01:02:03,"_s + sRequestTopic +
            u",0,,,,abgewiesen: Anforderung abgelehnt: Messwert anfordern ist ausgeschaltet (Option „Messwert über "
            u"Tastaturkürzel anfordern“).,"_s,
    };
    ASSERT_EQ(Lines.size(), Expected.size() + 1) << Lines.join(u'\n').toStdString();
    EXPECT_EQ(Lines[0] + u"\r\n"_s, TAuditFile::sHeader);
    for (qsizetype i = 0; i < Expected.size(); ++i) {
        // the time first, then the fields
        EXPECT_EQ(Lines[i + 1].mid(Lines[i + 1].indexOf(u',') + 1), Expected[i]);
        const QString sTime = Lines[i + 1].left(Lines[i + 1].indexOf(u','));
        EXPECT_TRUE(QDateTime::fromString(sTime, Qt::ISODateWithMs).isValid()) << Lines[i + 1].toStdString();
        EXPECT_TRUE(sTime.endsWith(u"+01:30"_s)) << sTime.toStdString();
    }
}

TEST_F(ProgramGui, AuditFileThatCannotBeWrittenCostsALogAndStatusLineOnceNotAReading)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    // where the day's file should be, a folder stands: the file cannot be opened
    const QString sPath =
        sDataDirF() + u"tessaro-audit-"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".csv"_s;
    ASSERT_TRUE(QDir().mkpath(sPath));
    Link->FeedP(BrokerPublishF(sValueTopic, u"1.5"_s));
    ReportedP();
    EXPECT_TRUE(fm->edStat->text().startsWith(u"Protokolldatei nicht geschrieben: "_s))
        << fm->edStat->text().toStdString();
    Link->FeedP(BrokerPublishF(sValueTopic, u"2.5"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), u"1.52.5"_s);
    // once, not for every reading
    const QString sFailed = u"ERROR: Protokolldatei nicht geschrieben: "_s + QDir::toNativeSeparators(sPath);
    EXPECT_EQ(sLogF().count(sFailed), 1) << sLogF().toStdString();
    // the folder gone, the next line is written, and the log says so
    ASSERT_TRUE(QDir(sPath).removeRecursively());
    Link->FeedP(BrokerPublishF(sValueTopic, u"3.5"_s));
    ReportedP();
    EXPECT_EQ(sTypedF(), u"3.5"_s);
    EXPECT_TRUE(sLogF().contains(u"Protokolldatei wird wieder geschrieben: "_s + sPath)) << sLogF().toStdString();
    QFile xFile(sPath);
    ASSERT_TRUE(xFile.open(QIODevice::ReadOnly));
    const QString sText = QString::fromUtf8(xFile.readAll());
    EXPECT_EQ(sText.count(u"\r\n"_s), 2) << sText.toStdString();
    EXPECT_TRUE(sText.contains(u",3.5,3.5,"_s)) << sText.toStdString();

    // switched off: no file at all
    fm->pnlOptions->cbxAudit->setChecked(false);
    EXPECT_EQ(fm->xAuditF(), nullptr);
    Link->FeedP(BrokerPublishF(sValueTopic, u"4.5"_s));
    ReportedP();
    ASSERT_TRUE(xFile.seek(0));
    EXPECT_EQ(QString::fromUtf8(xFile.readAll()), sText);
}

} // namespace

// The desktop way's later states reach log and status line; the approval the desktop lets the
// program keep comes from the settings and goes back there; a way that asks the user for approval
// is asked again only through the tray menu's entry, which other ways do not get.
TEST_F(ProgramGui, DesktopWayStatesApprovalTokenAndAskingAgain)
{
    CreateP(u"[General]\nMinimize=0\n[Main]\nedMqttServer=broker.test\n[Desktop]\nRestoreToken=token-1\n"_s);
    TFakeDesktopWay xWay(u"Aufzeichnung"_s);
    xWay.SetAsksApprovalP(true);
    fm->ServeDesktopWayP(xWay);
    EXPECT_EQ(xWay.TokensIn, QStringList{u"token-1"_s});

    xWay.ChangeStateP(u"Tastatureingabe: Freigabe abgelehnt"_s);
    EXPECT_EQ(fm->edStat->text(), u"Tastatureingabe: Freigabe abgelehnt"_s);
    EXPECT_TRUE(sLogF().contains(u"Tastatureingabe: Freigabe abgelehnt"_s));

    ASSERT_NE(fm->acDesktopRetry, nullptr);
    EXPECT_TRUE(fm->ppmMain->actions().contains(fm->acDesktopRetry));
    EXPECT_EQ(fm->acDesktopRetry->text(), u"Tastatureingabe erneut anfragen"_s);
    EXPECT_EQ(xWay.iAskedAgain, 0) << "nothing asks again by itself";
    fm->acDesktopRetry->trigger();
    EXPECT_EQ(xWay.iAskedAgain, 1);

    // A new token is on disk at once (the program may end without an orderly close), never in
    // the protocol.
    ASSERT_TRUE(xWay.OnRestoreToken);
    xWay.OnRestoreToken(u"token-2"_s);
    EXPECT_TRUE(sIniTextF().contains(u"RestoreToken=token-2"_s)) << sIniTextF().toStdString();
    EXPECT_FALSE(sLogF().contains(u"token-2"_s));
    // A token the settings file cannot hold is not kept, and the kept one stays.
    xWay.OnRestoreToken(u"token\n[Main]"_s);
    EXPECT_TRUE(sLogF().contains(u"Freigabe der Tastatureingabe nicht gespeichert"_s));
    EXPECT_TRUE(sIniTextF().contains(u"RestoreToken=token-2"_s)) << sIniTextF().toStdString();

    fm->LeaveDesktopWayP();
    EXPECT_FALSE(xWay.OnStateChanged);
    EXPECT_FALSE(xWay.OnRestoreToken);
    fm->acDesktopRetry->trigger();
    EXPECT_EQ(xWay.iAskedAgain, 1) << "a way left behind is not asked";
}

// Readings are typed through the typing backend of the way the window serves, not through any
// other; a way left behind types nothing more, and the reading says why.
TEST_F(ProgramGui, ReadingsAreTypedThroughTheDesktopWaysBackendWhileItIsServed)
{
    CreateP();
    GoOnlineP();
    OtherWindowActiveP();
    auto xWayKeys = std::make_shared<TRecordingKeyInjector>(xOfflineKeyboardViewF("de"));
    TFakeDesktopWay xWay(u"Aufzeichnung"_s, xWayKeys);
    fm->ServeDesktopWayP(xWay);
    Link->FeedP(BrokerPublishF(sValueTopic, u"1.5"_s));
    EXPECT_EQ(sTypedTextF(xWayKeys->xView, std::exchange(xWayKeys->Sent, {})), u"1.5"_s);
    EXPECT_EQ(sTypedF(), QString());

    fm->LeaveDesktopWayP();
    Link->FeedP(BrokerPublishF(sValueTopic, u"2.5"_s));
    ReportedP();
    EXPECT_TRUE(xWayKeys->Sent.empty());
    EXPECT_EQ(sTypedF(), QString());
    EXPECT_EQ(fm->frMqtt->xLastOutcomeF().eFate, TReadingFate::Refused);
    EXPECT_TRUE(fm->edStat->text().startsWith(u"Messwert nicht getippt: "_s)) << fm->edStat->text().toStdString();
}

TEST_F(ProgramGui, DesktopWayWithoutApprovalGetsNoMenuEntry)
{
    CreateP();
    TFakeDesktopWay xWay(u"Aufzeichnung"_s);
    fm->ServeDesktopWayP(xWay);
    EXPECT_EQ(fm->acDesktopRetry, nullptr);
    EXPECT_EQ(fm->ppmMain->actions().size(), 2) << "Anzeigen, Beenden";
    fm->LeaveDesktopWayP();
}

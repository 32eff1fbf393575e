// The program's own login against a broker that checks it: mosquitto without anonymous access
// and with a password file, the password in gnome-keyring's Secret Service on the session bus
// of the test's screen reader. The program logs in with the user of its INI file and the
// password of the secret store, which the INI file never holds; with a wrong password the
// broker refuses, the program says so and types nothing.

#include "app/AVxMain.h"
#include "app/SecretStore.h"
#include "tests/e2e/support/E2eDesktop.h"
#include "tests/e2e/support/E2eKeyring.h"
#include "tests/e2e/support/E2eScreenReader.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

const QString sUser = u"waage"_s;
// ASCII: the program puts text on the wire in Windows-1252, mosquitto_passwd takes UTF-8.
const QString sPassword = u"Geh3im 4711!"_s;

std::string sShownF(const QStringList& Texts)
{
    return Texts.join(u'\n').right(4000).toStdString();
}

class LoginE2e : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TestSupport::fRunF(u"setxkbmap"_s, {u"de"_s}));
        xReader = std::make_unique<TE2eScreenReader>();
        fReady = xReader->fStartF();
        if (!fReady)
            return;
        const QString sBus = xReader->ProgramEnvF().value(u"DBUS_SESSION_BUS_ADDRESS"_s);
        xKeyring = std::make_unique<TE2eKeyring>();
        fReady = xKeyring->fStartF(sBus);
        // This process stores the password with the program's own secret store, which talks to
        // the session bus of the environment.
        qputenv("DBUS_SESSION_BUS_ADDRESS", sBus.toUtf8());
    }
    static void TearDownTestSuite()
    {
        xKeyring.reset();
        xReader.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(fReady) << "no screen reader or no keyring";
        ASSERT_TRUE(xDesk.fStartTrayF());
        xDesk.RequireLoginP(sUser, sPassword);
        ASSERT_TRUE(xDesk.fStartBrokerF());
        xDesk.ProgramEnv = xReader->ProgramEnvF();
    }

    // Stores sStored as the program's MQTT password of its settings folder, as the program does
    // when the user leaves the field.
    void StorePasswordP(const QString& sStored)
    {
        TMqttPassword xPassword(sPasswordKeyF());
        bool fLoaded = false;
        xPassword.LoadP([&](const QString&) { fLoaded = true; });
        ASSERT_TRUE(fWaitForF([&] { return fLoaded; }, 20000));
        xPassword.SaveP(sStored, true);
        ASSERT_EQ(sStoredPasswordF(), sStored) << "the keyring does not keep the password";
    }

    // What the program finds in the secret store at its start.
    QString sStoredPasswordF()
    {
        TMqttPassword xPassword(sPasswordKeyF());
        QString sRead;
        xPassword.LoadP([&](const QString& s) { sRead = s; });
        EXPECT_TRUE(fWaitForF([&] { return !sRead.isNull(); }, 20000));
        return sRead;
    }

    // The program's key of its password: the settings folder it uses.
    QString sPasswordKeyF() const { return sDataDirInF(xDesk.sConfigHomeF()); }

    QStringList ProgramTextsF() { return xReader->TextsF(u"tessaro"_s); }

    static inline std::unique_ptr<TE2eScreenReader> xReader;
    static inline std::unique_ptr<TE2eKeyring> xKeyring;
    static inline bool fReady = false;

    TE2eDesktop xDesk{QString::fromUtf8(TESSARO_PROGRAM), QString::fromUtf8(TESSARO_RECEIVER)};
};

TEST_F(LoginE2e, ThePasswordOfTheSecretStoreLogsIn)
{
    StorePasswordP(sPassword);
    xDesk.WriteIniP({{u"edMqttUser"_s, sUser}, {u"cbxMeasConvert"_s, u"0"_s}, {u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartProgramF());
    ASSERT_TRUE(xDesk.fStartReceiverF());
    // mosquitto names the user a client logged in as
    const QString sLog = xDesk.BrokerF().sOutputF();
    EXPECT_TRUE(sLog.contains(
        QRegularExpression(u"New client connected from \\S+ as tessaro_\\S+ \\([^)]*u'"_s + sUser + u"'\\)"_s)))
        << sLog.toStdString();
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"1.25"_s));
    EXPECT_TRUE(xDesk.fWaitReceivedF(u"1.25\r"_s)) << xDesk.sReceivedF().toStdString();
    // the password is in no text the program shows
    const QStringList Texts = ProgramTextsF();
    EXPECT_FALSE(Texts.isEmpty()) << "the program is not on the accessibility bus";
    EXPECT_FALSE(Texts.join(u'\n').contains(sPassword)) << sShownF(Texts);

    // its end writes the settings: the user, never the password
    ASSERT_TRUE(xDesk.fTerminateProgramF());
    EXPECT_EQ(xDesk.sIniValueF(u"Main"_s, u"edMqttUser"_s), sUser) << xDesk.sIniTextF().toStdString();
    EXPECT_FALSE(xDesk.sIniTextF().contains(sPassword)) << xDesk.sIniTextF().toStdString();
    EXPECT_FALSE(xDesk.sIniTextF().contains(u"Password"_s, Qt::CaseInsensitive)) << xDesk.sIniTextF().toStdString();
    // and the secret store keeps it for the next start
    EXPECT_EQ(sStoredPasswordF(), sPassword);
}

TEST_F(LoginE2e, AWrongPasswordIsRefusedSaidAndNothingIsTyped)
{
    StorePasswordP(u"falsch"_s);
    xDesk.WriteIniP({{u"edMqttUser"_s, sUser}, {u"cbxMeasConvert"_s, u"0"_s}, {u"cbxResAddCr"_s, u"1"_s}});
    ASSERT_TRUE(xDesk.fStartReceiverF());
    ASSERT_TRUE(xDesk.fLaunchProgramF());
    const QRegularExpression xRefused(u"Client \\S+ disconnected, not authorised"_s);
    EXPECT_TRUE(fWaitForF([&] { return xDesk.BrokerF().sOutputF().contains(xRefused); }, 20000))
        << xDesk.BrokerF().sOutputF().toStdString();

    // The program's log shows the attempt as that user, the password masked, and the client
    // switching itself off: it tries again only when the settings change. (The broker's answer
    // itself is a debug line, shown with "Debug" ticked.)
    const QString sAttempt = u"|CONNECT "_s + sUser + u" *** "_s;
    QStringList Texts;
    EXPECT_TRUE(fWaitForF(
        [&] {
            Texts = ProgramTextsF();
            const QString sAll = Texts.join(u'\n');
            const qsizetype iAttempt = sAll.indexOf(sAttempt);
            return iAttempt >= 0 && sAll.indexOf(u"|Client [off]"_s, iAttempt) > iAttempt;
        },
        20000))
        << sShownF(Texts);
    EXPECT_FALSE(Texts.join(u'\n').contains(u"**Connected"_s)) << sShownF(Texts);
    EXPECT_FALSE(Texts.join(u'\n').contains(u"falsch"_s)) << sShownF(Texts);

    // A reading published now goes to no program: once mosquitto_pub's connection has ended, the
    // broker has logged every delivery of its message.
    const qsizetype iFrom = xDesk.BrokerF().sOutputF().size();
    ASSERT_TRUE(xDesk.fPublishF(xDesk.sValueTopicF(), u"2.5"_s));
    QString sAfter;
    ASSERT_TRUE(fWaitForF(
        [&] {
            sAfter = xDesk.BrokerF().sOutputF().mid(iFrom);
            const qsizetype iPublish = sAfter.indexOf(u"Received PUBLISH from "_s);
            return iPublish >= 0 && sAfter.indexOf(u" disconnected."_s, iPublish) > iPublish;
        },
        10000))
        << sAfter.toStdString();
    EXPECT_FALSE(sAfter.contains(u"Sending PUBLISH to tessaro_"_s)) << sAfter.toStdString();
    EXPECT_EQ(xDesk.iSubscriptionsF(xDesk.sValueTopicF()), 0) << xDesk.BrokerF().sOutputF().toStdString();
    EXPECT_EQ(xDesk.sReceivedF(), QString());
    EXPECT_EQ(xDesk.ProgramF().state(), QProcess::Running);
}

} // namespace

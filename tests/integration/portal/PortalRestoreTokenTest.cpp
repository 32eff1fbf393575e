// The approval the desktop lets the program keep (remote desktop interface version 2): the
// session is asked for with persist_mode 2 and the restore token of the last one, and every new
// token the portal hands out with Start reaches OnRestoreToken (the program keeps it in its
// settings). A version-1 portal, as Debian 12's, gets neither option and hands out no token;
// the token kept in the settings then stays for a newer portal.
// Against tests/support/portal/remote_desktop_frontend.py on a session bus of the test's own:
// this machine's portal frontend speaks version 1 only.

#include "platform/portal/PortalRemoteDesktop.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class PortalRestoreToken : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(xBus.fStartF()); }
    void TearDown() override { TestSupport::StopProcessP(xFrontend); }

    bool fStartFrontendF(int iVersion)
    {
        xFrontend.setProcessEnvironment(xBus.EnvF());
        return TestSupport::fStartAndWaitForLineF(
            xFrontend, u"/usr/bin/python3"_s,
            {QStringLiteral(TESSARO_PORTAL_FRONTEND), u"--version"_s, QString::number(iVersion)}, u"READY"_s, 20000);
    }

    // The options of every SelectDevices call the frontend got so far.
    QList<QJsonObject> SelectDevicesF()
    {
        sOut += QString::fromUtf8(xFrontend.readAllStandardOutput());
        QList<QJsonObject> Calls;
        for (const QString& sLine : sOut.split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonObject x = QJsonDocument::fromJson(sLine.toUtf8()).object();
            if (x.value(u"method"_s).toString() == u"SelectDevices"_s)
                Calls.append(x.value(u"options"_s).toObject());
        }
        return Calls;
    }

    // One session asked for and started; false (with a failure) when it did not start.
    bool fSessionF(TPortalRemoteDesktop& xPortal)
    {
        bool fStarted = false;
        QString sEnded;
        xPortal.OnStarted = [&] { fStarted = true; };
        xPortal.OnEnded = [&](TPortalRemoteDesktop::TEnd, const QString& sReason) { sEnded = sReason; };
        xPortal.StartP();
        const bool fDone = fWaitForF([&] { return fStarted || !sEnded.isEmpty(); }, 20000);
        EXPECT_TRUE(fDone && fStarted) << "the session did not start: " << sEnded.toStdString()
                                       << xFrontend.readAllStandardError().toStdString();
        return fDone && fStarted;
    }

    TPrivateSessionBus xBus;
    QProcess xFrontend;
    QString sOut;
};

TEST_F(PortalRestoreToken, VersionTwoKeepsTheApprovalWithEveryNewToken)
{
    ASSERT_TRUE(fStartFrontendF(2));
    TPortalRemoteDesktop xPortal(xBus.BusF());
    QStringList Tokens;
    xPortal.OnRestoreToken = [&](const QString& sToken) { Tokens << sToken; };

    // The first start: no token to show yet; the approval is to last.
    ASSERT_TRUE(fSessionF(xPortal));
    ASSERT_EQ(SelectDevicesF().size(), 1);
    QJsonObject xOptions = SelectDevicesF().at(0);
    EXPECT_EQ(xOptions.value(u"persist_mode"_s).toInt(), 2);
    EXPECT_EQ(xOptions.value(u"types"_s).toInt(), 1) << "the keyboard only";
    EXPECT_FALSE(xOptions.contains(u"restore_token"_s));
    EXPECT_EQ(Tokens, QStringList{u"token-1"_s});

    // The next session (the next start of the program, or after a lost one) shows the token
    // and keeps the new one.
    xPortal.CloseP();
    ASSERT_TRUE(fSessionF(xPortal));
    ASSERT_EQ(SelectDevicesF().size(), 2);
    xOptions = SelectDevicesF().at(1);
    EXPECT_EQ(xOptions.value(u"persist_mode"_s).toInt(), 2);
    EXPECT_EQ(xOptions.value(u"restore_token"_s).toString(), u"token-1"_s);
    EXPECT_EQ(Tokens, (QStringList{u"token-1"_s, u"token-2"_s}));
    EXPECT_EQ(xPortal.sRestoreTokenF(), u"token-2"_s);

    // A token from the settings goes with the first request of a new object.
    TPortalRemoteDesktop xNext(xBus.BusF());
    xNext.SetRestoreTokenP(u"token-2"_s);
    ASSERT_TRUE(fSessionF(xNext));
    ASSERT_EQ(SelectDevicesF().size(), 3);
    EXPECT_EQ(SelectDevicesF().at(2).value(u"restore_token"_s).toString(), u"token-2"_s);
}

TEST_F(PortalRestoreToken, VersionOneGetsNeitherOption)
{
    ASSERT_TRUE(fStartFrontendF(1));
    TPortalRemoteDesktop xPortal(xBus.BusF());
    QStringList Tokens;
    xPortal.OnRestoreToken = [&](const QString& sToken) { Tokens << sToken; };
    xPortal.SetRestoreTokenP(u"token-from-a-newer-portal"_s);
    ASSERT_TRUE(fSessionF(xPortal));
    ASSERT_EQ(SelectDevicesF().size(), 1);
    const QJsonObject xOptions = SelectDevicesF().at(0);
    EXPECT_FALSE(xOptions.contains(u"persist_mode"_s));
    EXPECT_FALSE(xOptions.contains(u"restore_token"_s));
    // The session brought no token: the settings are not rewritten, and the token kept from a
    // newer portal stays for the day the program meets one again.
    EXPECT_EQ(Tokens, QStringList());
    EXPECT_EQ(xPortal.sRestoreTokenF(), u"token-from-a-newer-portal"_s);
}

} // namespace

// Both portals of the program on one bus connection, as on GNOME and KDE Plasma, where the
// typing asks the remote desktop for its session while the hotkey asks the global shortcuts for
// theirs: the real portal frontend and the test backend of each portal
// (tests/support/with-portal.sh, mutter behind the remote desktop). The backend of the portal
// that asks first keeps its answer back until the other portal's first request has been
// answered, so that both requests are pending at once; each portal must get its own answers
// only: the remote desktop its session started, the shortcuts their trigger bound in the session
// their backend created for them.

#include "platform/portal/GlobalShortcuts.h"
#include "platform/portal/PortalRemoteDesktop.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr int iWaitMs = 30000;
const QString sShortcutId = u"request-reading"_s;

enum class TPortal
{
    RemoteDesktop,
    Shortcuts,
};

struct TOrderCase
{
    const char* sName;
    TPortal eFirst; // asks first; its backend holds the answer until the other has asked
};

void PrintTo(const TOrderCase& x, std::ostream* os)
{
    *os << x.sName;
}

// A call of a test backend's control interface; a failure of the test when it is not answered.
QDBusMessage xControlF(TPortal ePortal, const QString& sMethod, const QVariantList& Args = {})
{
    QDBusMessage xCall =
        ePortal == TPortal::RemoteDesktop
            ? QDBusMessage::createMethodCall(qEnvironmentVariable("TESSARO_PORTAL_BACKEND_NAME"),
                                             u"/org/tessaro/PortalTest"_s, u"org.tessaro.PortalTest"_s, sMethod)
            : QDBusMessage::createMethodCall(QStringLiteral(TESSARO_SHORTCUTS_BACKEND), u"/com/velmora/TessaroTest"_s,
                                             u"com.velmora.TessaroTest.GlobalShortcuts"_s, sMethod);
    xCall.setArguments(Args);
    const QDBusMessage xReply = QDBusConnection::sessionBus().call(xCall, QDBus::Block, iWaitMs);
    EXPECT_EQ(xReply.type(), QDBusMessage::ReplyMessage)
        << sMethod.toStdString() << ": " << xReply.errorMessage().toStdString();
    return xReply;
}

// The remote desktop backend's counts (see the top of remote_desktop_backend.py).
uint iRemoteCountF(const QString& sKey)
{
    const QDBusMessage xReply = xControlF(TPortal::RemoteDesktop, u"Stats"_s);
    if (xReply.arguments().isEmpty())
        return 0;
    return qdbus_cast<QVariantMap>(xReply.arguments().constFirst()).value(sKey).toUInt();
}

// The shortcut backend's recorded calls of sMethod in sessions of the client xBus, oldest first.
QList<QJsonObject> ShortcutCallsF(const QDBusConnection& xBus, const QString& sMethod)
{
    // Session paths carry the client's unique name without the colon, dots as underscores.
    const QString sOfClient =
        u"/org/freedesktop/portal/desktop/session/%1/"_s.arg(xBus.baseService().mid(1).replace(u'.', u'_'));
    const QDBusMessage xReply = xControlF(TPortal::Shortcuts, u"Calls"_s);
    QList<QJsonObject> Calls;
    for (const QString& sLine : xReply.arguments().value(0).toString().split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject x = QJsonDocument::fromJson(sLine.toUtf8()).object();
        if (x.value(u"method"_s).toString() == sMethod && x.value(u"session"_s).toString().startsWith(sOfClient))
            Calls << x;
    }
    return Calls;
}

class PortalRequests : public ::testing::TestWithParam<TOrderCase>
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSARO_PORTAL_BACKEND_NAME"))
            GTEST_SKIP() << "needs tests/support/with-portal.sh";
        // One connection for both, as the program's session bus: a new one per case, so that no
        // request of an earlier case is still heard.
        static int iConnections = 0;
        sConnection_ = u"portal-requests-%1"_s.arg(++iConnections);
        const QDBusConnection xBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, sConnection_);
        ASSERT_TRUE(xBus.isConnected()) << xBus.lastError().message().toStdString();
        iRemoteCreatedBefore_ = iRemoteCountF(u"created"_s);
        xRemote_ = std::make_unique<TPortalRemoteDesktop>(xBus);
        xRemote_->OnStarted = [this] { fStarted_ = true; };
        xRemote_->OnEnded = [this](TPortalRemoteDesktop::TEnd, const QString& sReason) { sEnded_ = sReason; };
        xShortcuts_ = std::make_unique<TGlobalShortcuts>(xBus, sShortcutId, u"Tessaro: Messwert anfordern"_s);
        xShortcuts_->OnGranted = [this](const QString& sTrigger) { Granted_ << sTrigger; };
        xShortcuts_->OnFailed = [this](const QString& sWhy, bool) { sFailed_ = sWhy; };
    }

    void TearDown() override
    {
        if (sConnection_.isEmpty())
            return;
        xShortcuts_.reset();
        xRemote_.reset();
        xControlF(TPortal::RemoteDesktop, u"Hold"_s, {false});
        xControlF(TPortal::Shortcuts, u"Hold"_s, {false});
        QDBusConnection::disconnectFromBus(sConnection_);
    }

    void AskP(TPortal ePortal)
    {
        if (ePortal == TPortal::RemoteDesktop)
            xRemote_->StartP();
        else
            xShortcuts_->BindP(u"CTRL+F9"_s);
    }

    QDBusConnection BusF() const { return QDBusConnection(sConnection_); }

    // The sessions the remote desktop backend created in this case.
    uint iRemoteCreatedF() const { return iRemoteCountF(u"created"_s) - iRemoteCreatedBefore_; }

    // The portal's first request has reached its backend.
    bool fAskedF(TPortal ePortal) const
    {
        return ePortal == TPortal::RemoteDesktop ? iRemoteCreatedF() > 0
                                                 : !ShortcutCallsF(BusF(), u"CreateSession"_s).isEmpty();
    }

    static uint iHeldF(TPortal ePortal)
    {
        return ePortal == TPortal::RemoteDesktop ? iRemoteCountF(u"held"_s)
                                                 : xControlF(ePortal, u"Held"_s).arguments().value(0).toUInt();
    }

    std::string sOutcomeF() const
    {
        return "remote desktop: " + std::string(fStarted_ ? "started" : "not started") + ", ended \"" +
               sEnded_.toStdString() + "\"; shortcuts: granted \"" + Granted_.join(u", "_s).toStdString() +
               "\", failed \"" + sFailed_.toStdString() + '"';
    }

    QString sConnection_;
    uint iRemoteCreatedBefore_ = 0;
    std::unique_ptr<TPortalRemoteDesktop> xRemote_;
    std::unique_ptr<TGlobalShortcuts> xShortcuts_;
    bool fStarted_ = false;
    QString sEnded_;
    QStringList Granted_;
    QString sFailed_;
};

TEST_P(PortalRequests, EachPortalGetsItsOwnAnswers)
{
    const TPortal eFirst = GetParam().eFirst;
    const TPortal eSecond = eFirst == TPortal::RemoteDesktop ? TPortal::Shortcuts : TPortal::RemoteDesktop;
    xControlF(eFirst, u"Hold"_s, {true});
    AskP(eFirst);
    ASSERT_TRUE(fWaitForF([&] { return iHeldF(eFirst) == 1; }, iWaitMs)) << "the first request is not pending";
    AskP(eSecond);
    ASSERT_TRUE(fWaitForF([&] { return fAskedF(eSecond); }, iWaitMs)) << "the second request did not come";
    xControlF(eFirst, u"Hold"_s, {false});
    ASSERT_TRUE(fWaitForF(
        [&] { return (fStarted_ || !sEnded_.isEmpty()) && (!Granted_.isEmpty() || !sFailed_.isEmpty()); }, iWaitMs))
        << sOutcomeF();

    // The shortcuts: bound in the one session their backend created for them.
    EXPECT_EQ(sFailed_, QString());
    EXPECT_EQ(Granted_, QStringList{u"CTRL+F9"_s});
    const QList<QJsonObject> Creates = ShortcutCallsF(BusF(), u"CreateSession"_s);
    ASSERT_EQ(Creates.size(), 1);
    const QString sShortcutSession = Creates[0].value(u"session"_s).toString();
    EXPECT_EQ(xShortcuts_->sSessionF(), sShortcutSession);
    const QList<QJsonObject> Binds = ShortcutCallsF(BusF(), u"BindShortcuts"_s);
    ASSERT_EQ(Binds.size(), 1);
    EXPECT_EQ(Binds[0].value(u"session"_s).toString(), sShortcutSession) << "bound in another session";

    // The remote desktop: its own session, approved and started at the compositor.
    EXPECT_TRUE(fStarted_) << sOutcomeF();
    EXPECT_EQ(sEnded_, QString());
    EXPECT_EQ(iRemoteCreatedF(), 1u);
    EXPECT_FALSE(xRemote_->sSessionPathF().isEmpty());
    EXPECT_NE(xRemote_->sSessionPathF(), sShortcutSession);
}

INSTANTIATE_TEST_SUITE_P(Orders, PortalRequests,
                         ::testing::Values(TOrderCase{"RemoteDesktopFirst", TPortal::RemoteDesktop},
                                           TOrderCase{"ShortcutsFirst", TPortal::Shortcuts}),
                         [](const auto& xInfo) { return std::string(xInfo.param.sName); });

} // namespace

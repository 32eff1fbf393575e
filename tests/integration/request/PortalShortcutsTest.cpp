// The hotkey through the real xdg-desktop-portal frontend and the test backend of the
// GlobalShortcuts portal, on a private session bus: the session under the fixed token with the
// shortcut in its creation options, the preferred trigger in the bind, the granted trigger
// reported after the bind and after a change at the desktop, a press reported once, a new
// trigger bound again in the same session, the session closed at the end, and every way the
// portal can fail reported with its kind.

#include "platform/portal/GlobalShortcuts.h"
#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

const QString sId = u"request-reading"_s;

// The backend's recorded calls of one method, oldest first.
QList<QJsonObject> CallsF(TPrivateSessionBus& xBus, const QString& sMethod)
{
    QList<QJsonObject> Calls;
    const QStringList Lines = xBus.sBackendCallsF().split(u'\n', Qt::SkipEmptyParts);
    for (const QString& sLine : Lines) {
        const QJsonObject x = QJsonDocument::fromJson(sLine.toUtf8()).object();
        if (x.value(u"method"_s).toString() == sMethod)
            Calls << x;
    }
    return Calls;
}

// The preferred trigger of our shortcut in a list as the backend records it: [[id, {values}]].
QString sPreferredF(const QJsonValue& Shortcuts)
{
    for (const QJsonValue& x : Shortcuts.toArray())
        if (x.toArray().at(0).toString() == sId)
            return x.toArray().at(1).toObject().value(u"preferred_trigger"_s).toString(u"<none>"_s);
    return u"<missing>"_s;
}

class PortalShortcuts : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(xBus.fStartF()); }

    // The unit under test on its own connection, with its reports recorded.
    void CreateP()
    {
        xShortcuts = std::make_unique<TGlobalShortcuts>(QDBusConnection::connectToBus(xBus.sAddressF(), u"unit"_s), sId,
                                                        u"Tessaro: Messwert anfordern"_s);
        xShortcuts->OnActivated = [this] { ++iActivated; };
        xShortcuts->OnGranted = [this](const QString& s) { Granted << s; };
        xShortcuts->OnFailed = [this](const QString& sWhy, bool fNoPortal) {
            sFailed = sWhy;
            fFailedNoPortal = fNoPortal;
        };
    }

    void TearDown() override
    {
        xShortcuts.reset();
        QDBusConnection::disconnectFromBus(u"unit"_s);
    }

    TPrivateSessionBus xBus;
    std::unique_ptr<TGlobalShortcuts> xShortcuts;
    int iActivated = 0;
    QStringList Granted;
    QString sFailed;
    bool fFailedNoPortal = false;
};

TEST_F(PortalShortcuts, BindsThePreferredTriggerAndReportsWhatTheDesktopGranted)
{
    ASSERT_TRUE(xBus.fStartPortalF({u"--grant"_s, u"Strg+Umschalt+F9"_s}));
    CreateP();
    xShortcuts->BindP(u"CTRL+SHIFT+F9"_s);
    ASSERT_TRUE(fWaitForF([&] { return !Granted.isEmpty() || !sFailed.isEmpty(); }, 20000))
        << xBus.sPortalOutputF().toStdString();
    EXPECT_EQ(sFailed, QString());
    EXPECT_EQ(Granted, QStringList{u"Strg+Umschalt+F9"_s});

    const QList<QJsonObject> Creates = CallsF(xBus, u"CreateSession"_s);
    ASSERT_EQ(Creates.size(), 1);
    // the fixed token names the session, and the shortcut rides along for desktops that read it there
    EXPECT_TRUE(Creates[0].value(u"session"_s).toString().endsWith(u"/tessaro"_s))
        << Creates[0].value(u"session"_s).toString().toStdString();
    EXPECT_EQ(xShortcuts->sSessionF(), Creates[0].value(u"session"_s).toString());
    EXPECT_EQ(sPreferredF(Creates[0].value(u"options"_s).toObject().value(u"shortcuts"_s)), u"CTRL+SHIFT+F9"_s);
    const QList<QJsonObject> Binds = CallsF(xBus, u"BindShortcuts"_s);
    ASSERT_EQ(Binds.size(), 1);
    EXPECT_EQ(sPreferredF(Binds[0].value(u"shortcuts"_s)), u"CTRL+SHIFT+F9"_s);
    EXPECT_EQ(Binds[0].value(u"session"_s), Creates[0].value(u"session"_s));

    // Each press at the desktop is reported once. After each press the user changes the trigger
    // in the desktop's settings: the portal passes the desktop's signals on in the order they were
    // sent, so that change, reported as granted, comes after every report of the press before it.
    const QStringList Changes{u"Strg+Alt+M"_s, u"Strg+Alt+N"_s};
    for (int i = 0; i < Changes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_TRUE(xBus.fActivateF(sId));
        ASSERT_TRUE(xBus.fChangeTriggerF(sId, Changes[i]));
        ASSERT_TRUE(fWaitForF([&] { return Granted.size() == i + 2; }, 10000)) << Granted.join(u", "_s).toStdString();
        EXPECT_EQ(Granted.last(), Changes[i]);
        EXPECT_EQ(iActivated, i + 1) << "presses reported so far";
    }
}

TEST_F(PortalShortcuts, ANewTriggerIsBoundAgainInTheSameSession)
{
    ASSERT_TRUE(xBus.fStartPortalF());
    CreateP();
    xShortcuts->BindP(u"F9"_s);
    // asked again while the session is being created: one bind follows, with the newest trigger
    xShortcuts->BindP(u"CTRL+F8"_s);
    xShortcuts->BindP(u"ALT+F7"_s);
    ASSERT_TRUE(fWaitForF([&] { return !Granted.isEmpty() || !sFailed.isEmpty(); }, 20000))
        << xBus.sPortalOutputF().toStdString();
    EXPECT_EQ(sFailed, QString());
    EXPECT_EQ(Granted, QStringList{u"ALT+F7"_s});
    QList<QJsonObject> Binds = CallsF(xBus, u"BindShortcuts"_s);
    ASSERT_EQ(Binds.size(), 1);
    EXPECT_EQ(sPreferredF(Binds[0].value(u"shortcuts"_s)), u"ALT+F7"_s);

    // a changed hotkey later: bound again in the same session; one more change while that bind
    // is on its way follows it
    xShortcuts->BindP(u"SHIFT+F6"_s);
    xShortcuts->BindP(u"CTRL+F5"_s);
    ASSERT_TRUE(fWaitForF([&] { return Granted.size() == 3; }, 10000)) << Granted.join(u", "_s).toStdString();
    EXPECT_EQ(Granted.mid(1), (QStringList{u"SHIFT+F6"_s, u"CTRL+F5"_s}));
    // no trigger at all: the desktop lets the user choose
    xShortcuts->BindP(QString());
    ASSERT_TRUE(fWaitForF([&] { return Granted.size() == 4; }, 10000));
    Binds = CallsF(xBus, u"BindShortcuts"_s);
    ASSERT_EQ(Binds.size(), 4);
    EXPECT_EQ(sPreferredF(Binds[1].value(u"shortcuts"_s)), u"SHIFT+F6"_s);
    EXPECT_EQ(sPreferredF(Binds[2].value(u"shortcuts"_s)), u"CTRL+F5"_s);
    EXPECT_EQ(sPreferredF(Binds[3].value(u"shortcuts"_s)), u"<none>"_s);
    EXPECT_EQ(CallsF(xBus, u"CreateSession"_s).size(), 1);
    for (const QJsonObject& x : Binds)
        EXPECT_EQ(x.value(u"session"_s).toString(), xShortcuts->sSessionF());

    // the end of the program closes the session at the desktop
    const QString sSession = xShortcuts->sSessionF();
    xShortcuts.reset();
    EXPECT_TRUE(fWaitForF([&] { return !CallsF(xBus, u"Close"_s).isEmpty(); }, 10000));
    EXPECT_EQ(CallsF(xBus, u"Close"_s).value(0).value(u"session"_s).toString(), sSession);
}

struct TFailCase
{
    const char* sName;
    bool fPortal;        // a frontend runs
    bool fWithShortcuts; // its backend offers GlobalShortcuts
    QStringList BackendArgs;
    bool fNoPortal; // reported as "no such portal here"
    QString sWhyContains;
};

TEST_F(PortalShortcuts, EveryFailureIsReportedWithItsKind)
{
    const TFailCase Cases[] = {
        {"no portal on the bus (sway without xdg-desktop-portal)", false, true, {}, true, u"CreateSession"_s},
        {"a portal without GlobalShortcuts (GNOME before 48)", true, false, {}, true, u"CreateSession"_s},
        {"the desktop refuses the bind", true, true, {u"--bind-response"_s, u"2"_s}, false, u"abgelehnt"_s},
        {"the user cancels the bind", true, true, {u"--bind-response"_s, u"1"_s}, false, u"Benutzer"_s},
    };
    for (const TFailCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        if (c.fPortal) {
            ASSERT_TRUE(xBus.fStartPortalF(c.BackendArgs, c.fWithShortcuts));
        } else {
            xBus.StopPortalP();
        }
        CreateP();
        sFailed.clear();
        Granted.clear();
        xShortcuts->BindP(u"F9"_s);
        ASSERT_TRUE(fWaitForF([&] { return !sFailed.isEmpty() || !Granted.isEmpty(); }, 20000));
        EXPECT_TRUE(Granted.isEmpty());
        EXPECT_TRUE(sFailed.contains(c.sWhyContains)) << sFailed.toStdString();
        EXPECT_EQ(fFailedNoPortal, c.fNoPortal) << sFailed.toStdString();
        TearDown();
    }
}

} // namespace

// The MQTT panel offscreen. Its client talks through a scripted transport in virtual time;
// what the client sends is decoded by a second codec playing the broker, so the tests read
// SUBSCRIBE, UNSUBSCRIBE and PUBLISH packets as the broker would see them.

#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsoleWin.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListPub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "platform/SysUtils.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/VirtualClock.h"
#include "tests/support/BrokerView.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBlock>
#include <QToolBar>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QByteArray ConnAckAccepted = QByteArray::fromHex("20020000");

// A descendant as the program writes one: records what reaches its hooks and may change the
// delivered text.
class TTestFrame : public TfrVxMqttGuiBase
{
    Q_OBJECT

public:
    TTestFrame(QWidget* AOwner, TCreateKey Key) : TfrVxMqttGuiBase(AOwner, Key) {}

    void InitClassesP() override
    {
        TfrVxMqttGuiBase::InitClassesP();
        fBaseTopicUse = fUseBaseTopic;
    }
    bool fBaseTopicDefinedF() const override { return fDefined; }
    void DoBaseTopicUndefinedP(const QString& sTopic) override
    {
        TfrVxMqttGuiBase::DoBaseTopicUndefinedP(sTopic);
        Undefined.append(sTopic);
    }
    void ReceiveP(const QString& sTopicSuffix, QString& sMessage, TMQTTQOSType aQos, bool fRetained) override
    {
        TfrVxMqttGuiBase::ReceiveP(sTopicSuffix, sMessage, aQos, fRetained);
        Received.append(sTopicSuffix + u"="_s + sMessage);
        if (fThrow)
            throw Exception(u"refused"_s);
        sMessage += sAppend;
    }

    static inline bool fUseBaseTopic = false;
    bool fDefined = true;
    bool fThrow = false;
    QString sAppend;
    QStringList Undefined;
    QStringList Received;
};

class MqttPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TfrVxMqttGuiBase::SetClientFactoryP([this](QObject* xOwner) {
            auto xLink = std::make_unique<TFakeTransport>(xClock);
            Link = xLink.get();
            return new TMQTTClient(xOwner, std::move(xLink), xClock.TimerFactoryF());
        });
        TfrVxMqttGuiBase::SetCredentialsSourceP([this] { return Login; });
        TfrVxMqttLiSub::SetTimerFactoryP(xClock.TimerFactoryF());
        fr = TFrameVx::xCreateF<TTestFrame>(nullptr);
        fr->resize(635, 502);
        fr->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete std::exchange(fr, nullptr);
        TfrVxMqttGuiBase::SetClientFactoryP({});
        TfrVxMqttGuiBase::SetCredentialsSourceP({});
        TfrVxMqttLiSub::SetTimerFactoryP({});
        TTestFrame::fUseBaseTopic = false;
    }

    // Enabled, link up, CONNECT answered; the packets so far are taken.
    void GoOnlineP()
    {
        fr->acConnectExecute();
        xClock.AdvanceP(100);
        ASSERT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
        Link->AcceptP(u"50123"_s);
        Link->FeedP(ConnAckAccepted);
        ASSERT_TRUE(fr->xMqtt->Online());
        Connect = Broker.TakeF(*Link);
    }

    QStringList LogF() const
    {
        QStringList s;
        for (QTextBlock b = fr->mmo->document()->firstBlock(); b.isValid(); b = b.next())
            s.append(b.text());
        if (s == QStringList{QString()})
            return {};
        return s;
    }
    // The log lines without their time stamps.
    QStringList LogTextsF() const
    {
        QStringList s;
        for (const QString& sLine : LogF())
            s.append(sLine.section(u'|', 1));
        return s;
    }
    QStringList PacketsF() { return Broker.TakeF(*Link); }

    TfrVxMqttListSub* SubListF() const { return static_cast<TfrVxMqttListSub*>(fr->xListSub); }
    TfrVxMqttListPub* PubListF() const { return static_cast<TfrVxMqttListPub*>(fr->xListPub); }
    QStringList SubsF() const
    {
        QStringList s;
        for (const TMQTTTopic& t : fr->xMqtt->Subscriptions)
            s.append(t.sText);
        return s;
    }
    QString sValueF(const QString& sSub) const { return SubListF()->xFindF(sSub)->edValue->text(); }

    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    TMqttCredentials Login{u"admin"_s, u"bluejays"_s};
    TTestFrame* fr = nullptr;
    TBrokerView Broker;
    QStringList Connect;
};

QColor BaseF(const QLineEdit* ed)
{
    return ed->palette().color(QPalette::Base);
}

} // namespace

// ----- design and set-up ---------------------------------------------------------------------

TEST_F(MqttPanel, DesignAndClientPresets)
{
    EXPECT_EQ(fr->acConnect->text(), u"Verbinden"_s);
    EXPECT_EQ(fr->acDisconnect->text(), u"Trennen"_s);
    EXPECT_EQ(fr->acLog2Clipboard->text(), u"Log in Zwischenablage"_s);
    EXPECT_EQ(fr->acLog2Clipboard->toolTip(), u"Logdaten in die Zwischenablage kopieren"_s);
    EXPECT_EQ(fr->acLogClear->text(), u"Log leeren"_s);
    EXPECT_EQ(fr->acLogClear->toolTip(), u"Logdaten löschen"_s);
    EXPECT_EQ(fr->acSubList->text(), u"MQTT Subscriptions auflisten"_s);
    EXPECT_TRUE(fr->acConnect->isEnabled());
    EXPECT_TRUE(fr->acDisconnect->isEnabled());
    EXPECT_EQ(fr->lbLogT->text(), u"Protocol output"_s);
    EXPECT_EQ(fr->cbxDebug->text(), u"Debug"_s);
    EXPECT_FALSE(fr->cbxDebug->isChecked());
    EXPECT_TRUE(fr->BaseTopic().isEmpty());
    EXPECT_EQ(fr->mniMqtt->menuAction()->property("groupIndex").toInt(), 5);
    EXPECT_EQ(fr->mniMqtt2->actions(), (QList<QAction*>{fr->acConnect, fr->acDisconnect, fr->acSubList}));
    EXPECT_EQ(fr->ppm->actions().last(), fr->acLog2Clipboard);
    EXPECT_EQ(fr->ppmLog->actions(), (QList<QAction*>{fr->acLog2Clipboard, fr->acLogClear}));

    ASSERT_NE(fr->xListSub, nullptr);
    ASSERT_NE(fr->xListPub, nullptr);
    EXPECT_EQ(fr->xListSub->objectName(), u"xListSub"_s);
    EXPECT_EQ(fr->xListPub->objectName(), u"xListPub"_s);
    EXPECT_EQ(fr->xListSub->lbTitle->text(), u"Subscriptions"_s);
    EXPECT_EQ(fr->xListPub->lbTitle->text(), u"Publish"_s);
    EXPECT_TRUE(fr->xListSub->tbr->isHidden()) << "toolbars only with fAllowSubAdd / fAllowPubAdd";
    EXPECT_TRUE(fr->xListPub->tbr->isHidden());
    EXPECT_EQ(fr->xListSub->Count(), 0);
    EXPECT_NEAR(fr->xListSub->width(), fr->pnlClient->width() / 2, 3);
    EXPECT_NEAR(fr->pnlLog->height(), fr->height() * 2 / 5, 3);

    TMQTTClient& c = *fr->xMqtt;
    EXPECT_EQ(c.parent(), fr);
    EXPECT_EQ(c.KeepAlive(), 10);
    EXPECT_EQ(c.MaxRetries(), 8);
    EXPECT_EQ(c.RetryTime(), 60u);
    EXPECT_TRUE(c.Clean());
    EXPECT_TRUE(c.AutoSubscribe());
    EXPECT_EQ(c.Host(), u"localhost"_s);
    EXPECT_EQ(c.Port(), 1883);
    EXPECT_FALSE(c.LocalBounce());
    EXPECT_EQ(c.Username(), u"admin"_s);
    EXPECT_EQ(c.Password(), u"bluejays"_s);
    EXPECT_FALSE(c.Enabled());
}

TEST_F(MqttPanel, ClientIdentifierFitsInto23Characters)
{
    struct TCase
    {
        QString sComputer, sProposed, sId;
    };
    const std::vector<TCase> Cases{
        {u"WS042"_s, u"CID51234"_s, u"tessaro_WS042_CID51234"_s},
        {u"WS0421"_s, u"CID51234"_s, u"tessaro_WS0421_CID51234"_s},
        {u"WS04211"_s, u"CID51234"_s, u"tessaro_WS0421_CID51234"_s},
        {u"abcdefghijabcdefghijabcdefghij"_s, u"CID51234"_s, u"tessaro_abcdef_CID51234"_s},
        {u"abcdefghijabcdefghijabcdefghij"_s, u"CID80"_s, u"tessaro_abcdefghi_CID80"_s},
        {u""_s, u"CID51234"_s, u"tessaro_?_CID51234"_s},
        {u"host"_s, u"averylongproposalofitsown"_s, u"tessaro__averylongproposalofitsown"_s},
    };
    for (const TCase& c : Cases) {
        const QString sId = TfrVxMqttGuiBase::sClientIdF(c.sComputer, c.sProposed);
        EXPECT_EQ(sId, c.sId) << c.sComputer.toStdString();
        if (c.sProposed.size() <= 14) {
            EXPECT_LE(sId.size(), 23);
        }
    }
}

TEST_F(MqttPanel, BaseTopicAndSuffixes)
{
    struct TBase
    {
        QString sValue, sBase;
    };
    for (const TBase& c : std::vector<TBase>{
             {u"velm/AB"_s, u"velm/AB/"_s}, {u"velm/AB/"_s, u"velm/AB/"_s}, {u""_s, u"/"_s}, {u"velm"_s, u"velm/"_s}}) {
        fr->SetBaseTopic(c.sValue);
        EXPECT_EQ(fr->BaseTopic(), c.sBase) << c.sValue.toStdString();
        EXPECT_EQ(fr->lbBaseTopic->text(), c.sBase);
    }
    fr->SetBaseTopic(u"velm/AB"_s);
    struct TSuffix
    {
        QString sTopic, sSuffix;
    };
    for (const TSuffix& c : std::vector<TSuffix>{{u"velm/AB/digimatic/value"_s, u"digimatic/value"_s},
                                                 {u"VELM/AB/digimatic/value"_s, u"VELM/AB/digimatic/value"_s},
                                                 {u"other/x"_s, u"other/x"_s},
                                                 {u"velm/AB/"_s, u""_s},
                                                 {u"velm/AB/"_s + QString(10005, u'x'), QString(9999, u'x')}})
        EXPECT_EQ(fr->sTopicToTopicSubF(c.sTopic), c.sSuffix) << c.sTopic.left(40).toStdString();
    EXPECT_EQ(fr->sTopicSubToTopicF(u"a/b"_s), u"velm/AB/a/b"_s);
}

// ----- the protocol log ----------------------------------------------------------------------

TEST_F(MqttPanel, LogLinesCarryTheTimeAndStopAt10001)
{
    fr->LogP(u"first"_s);
    const QStringList Lines = LogF();
    ASSERT_EQ(Lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\d\\|first$"_s).match(Lines[0]).hasMatch())
        << Lines[0].toStdString();

    for (int i = 2; i <= 10001; ++i)
        fr->LogP(u"line "_s + QString::number(i));
    EXPECT_EQ(fr->mmo->blockCount(), 10001);
    EXPECT_EQ(LogTextsF().first(), u"first"_s);
    fr->LogP(u"line 10002"_s);
    EXPECT_EQ(fr->mmo->blockCount(), 10001) << "the 10002nd line drops the oldest";
    EXPECT_EQ(LogTextsF().first(), u"line 2"_s);
    EXPECT_EQ(LogTextsF().last(), u"line 10002"_s);
    fr->LogP(u"line 10003"_s);
    EXPECT_EQ(LogTextsF().first(), u"line 3"_s);

    fr->acLogClear->trigger();
    EXPECT_TRUE(LogF().isEmpty());
}

TEST_F(MqttPanel, DebugLinesOnlyWhileTicked)
{
    fr->LogDP(u"hidden"_s);
    fr->cbxDebug->setChecked(true);
    fr->LogDP(u"shown"_s);
    fr->LogP(u"always"_s);
    fr->cbxDebug->setChecked(false);
    fr->LogDP(u"hidden again"_s);
    EXPECT_EQ(LogTextsF(), (QStringList{u"shown"_s, u"always"_s}));
}

TEST_F(MqttPanel, LogToClipboardWithCrLf)
{
    QApplication::clipboard()->setText(u"before"_s);
    fr->LogP(u"a"_s);
    fr->LogP(u"Wert 21,5 °C"_s);
    fr->acLog2Clipboard->trigger();
    // Each line with its time stamp, CR LF between the lines and none after the last.
    const QString sTime = u"\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\d\\|"_s;
    const QRegularExpression xExpected(QRegularExpression::anchoredPattern(u"%1a\r\n%1Wert 21,5 °C"_s.arg(sTime)));
    const QString sClip = QApplication::clipboard()->text();
    EXPECT_TRUE(xExpected.match(sClip).hasMatch()) << sClip.toStdString();
}

// ----- connecting ----------------------------------------------------------------------------

TEST_F(MqttPanel, ConnectLogsAndSwitchesTheActions)
{
    std::vector<bool> Changes;
    fr->OnMqttConnectedChange = [&](QObject* Sender, bool f) {
        EXPECT_EQ(Sender, fr);
        Changes.push_back(f);
    };
    GoOnlineP();
    const QString sId = TfrVxMqttGuiBase::sClientIdF(sComputerNameF(), u"CID50123"_s);
    ASSERT_EQ(Connect.size(), 1);
    EXPECT_EQ(Connect[0], u"CONNECT "_s + sId + u" admin:bluejays"_s);
    EXPECT_EQ(LogTextsF(), (QStringList{u"Client [ON]"_s, u"Client ["_s + sId + u"]"_s, u"CONNECT admin *** "_s,
                                        u"**Connected ["_s + sId + u"]"_s}));
    for (const QString& s : LogF())
        EXPECT_FALSE(s.contains(u"bluejays"_s)) << "the password never reaches the log";
    EXPECT_FALSE(fr->acConnect->isEnabled());
    EXPECT_TRUE(fr->acDisconnect->isEnabled());

    fr->mmo->clear();
    Link->DropP();
    EXPECT_EQ(LogTextsF(), QStringList{u"**Disconnected. Unexpectedly."_s});
    EXPECT_TRUE(fr->acConnect->isEnabled());
    EXPECT_FALSE(fr->acDisconnect->isEnabled());

    // The client reconnects on its own; a graceful end is logged without "Unexpectedly.".
    xClock.AdvanceP(6000);
    Link->AcceptP(u"50124"_s);
    Link->FeedP(ConnAckAccepted);
    fr->mmo->clear();
    fr->acDisconnect->trigger();
    xClock.AdvanceP(1);
    EXPECT_EQ(LogTextsF(), (QStringList{u"DISCONNECT   "_s, u"Client [off]"_s, u"**Disconnected."_s}));
    EXPECT_EQ(Changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(MqttPanel, LoginFollowsTheSettingsAtEveryConnect)
{
    Login = {u"meter"_s, u"s3cret"_s};
    GoOnlineP();
    ASSERT_EQ(Connect.size(), 1);
    EXPECT_TRUE(Connect[0].endsWith(u" meter:s3cret"_s)) << Connect[0].toStdString();
}

TEST_F(MqttPanel, FailureIsLoggedAndKeepsTheLink)
{
    GoOnlineP();
    fr->mmo->clear();
    fr->PublishP(u"x"_s, u"1"_s); // QoS 1, never acknowledged
    PacketsF();
    xClock.AdvanceP(9 * 6000 + 1000);
    EXPECT_TRUE(LogTextsF().contains(u"Failure [MAX RETRIES EXCEEDED]"_s));
    EXPECT_TRUE(fr->xMqtt->Online()) << "the frame never closes the client because of a failure";
}

TEST_F(MqttPanel, ConnectDeclaresTheWildcardWhileTheBaseTopicIsIncomplete)
{
    delete std::exchange(fr, nullptr);
    TTestFrame::fUseBaseTopic = true;
    fr = TFrameVx::xCreateF<TTestFrame>(nullptr);
    fr->fDefined = false;
    fr->SetBaseTopic(u"velm"_s);
    fr->ConnectP();
    fr->ConnectP();
    ASSERT_EQ(fr->xListSub->Count(), 1) << "repeated connects keep one item";
    EXPECT_EQ(SubListF()->xFindF(u"#"_s)->TopicSub(), u"#"_s);
    EXPECT_EQ(SubsF(), QStringList{u"velm/#"_s});
    xClock.AdvanceP(100);
    Link->AcceptP();
    Link->FeedP(ConnAckAccepted);
    EXPECT_EQ(PacketsF().mid(1), QStringList{u"SUB velm/# q0"_s}) << "renewed after the CONNACK";

    // Every received topic goes to the descendant while the base topic is incomplete.
    fr->OnMsg(nullptr, u"velm/AB:CD/digimatic/value"_s, u"1.5"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(fr->Undefined, QStringList{u"velm/AB:CD/digimatic/value"_s});
    fr->fDefined = true;
    fr->OnMsg(nullptr, u"velm/AB:CD/digimatic/value"_s, u"1.6"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(fr->Undefined.size(), 1);
    fr->fDefined = false;
    fr->fBaseTopicUse = false;
    fr->OnMsg(nullptr, u"velm/x"_s, u"1.7"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(fr->Undefined.size(), 1) << "only consulted with fBaseTopicUse";
}

TEST_F(MqttPanel, SubscriptionListInTheLog)
{
    fr->acSubList->trigger();
    EXPECT_EQ(LogTextsF(), QStringList{u"0 subscriptions:"_s});
    fr->mmo->clear();
    fr->SetBaseTopic(u"velm/AB"_s);
    fr->xSubAddF(u"digimatic/value"_s);
    fr->xSubAddF(u"b"_s);
    fr->mmo->clear();
    fr->acSubList->trigger();
    EXPECT_EQ(LogTextsF(), (QStringList{u"2 subscriptions:"_s, u" velm/AB/digimatic/value"_s, u" velm/AB/b"_s}));
}

// ----- subscription and publish items ----------------------------------------------------------

TEST_F(MqttPanel, SubscriptionItemsFollowSuffixAndBox)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    GoOnlineP();
    TfrVxMqttLiSub* xLi = fr->xSubAddF(u"a/b"_s);
    EXPECT_TRUE(xLi->cbxTopic->isChecked());
    EXPECT_EQ(xLi->cbxTopic->text(), u"a/b"_s);
    EXPECT_EQ(fr->xListSub->FrLitem(), xLi) << "the new item is selected";
    EXPECT_EQ(PacketsF(), QStringList{u"SUB velm/AB/a/b q0"_s});
    TMQTTSubscriptionState xState;
    ASSERT_TRUE(fSubscriptionStateF(*fr->xMqtt, u"velm/AB/a/b"_s, xState));
    EXPECT_FALSE(xState.fAcknowledgedF());
    Link->FeedP(QByteArray::fromHex("9003") + QByteArray(1, char(xState.wMessageID >> 8)) +
                QByteArray(1, char(xState.wMessageID & 0xFF)) + QByteArray(1, char(0)));
    ASSERT_TRUE(fSubscriptionStateF(*fr->xMqtt, u"velm/AB/a/b"_s, xState));
    EXPECT_TRUE(xState.fAcknowledgedF()) << "the SUBACK marks the entry";
    EXPECT_EQ(xState.eQos, qtAT_MOST_ONCE);

    struct TStep
    {
        const char* sName;
        std::function<void()> Do;
        QStringList Packets;
        QStringList Subs;
    };
    const std::vector<TStep> Steps{
        {"found without regard to case: nothing new",
         [&] { EXPECT_EQ(fr->xSubAddF(u"A/B"_s), xLi); },
         {},
         {u"velm/AB/a/b"_s}},
        {"the suffix moves the subscription",
         [&] { xLi->SetTopicSub(u"c/d"_s); },
         {u"UNSUB velm/AB/a/b"_s, u"SUB velm/AB/c/d q0"_s},
         {u"velm/AB/c/d"_s}},
        {"the same suffix again does nothing", [&] { xLi->SetTopicSub(u"c/d"_s); }, {}, {u"velm/AB/c/d"_s}},
        {"untick unsubscribes", [&] { xLi->cbxTopic->click(); }, {u"UNSUB velm/AB/c/d"_s}, {}},
        {"a new suffix while unticked stays quiet", [&] { xLi->SetTopicSub(u"e"_s); }, {u"UNSUB velm/AB/c/d"_s}, {}},
        {"tick subscribes again", [&] { xLi->cbxTopic->click(); }, {u"SUB velm/AB/e q0"_s}, {u"velm/AB/e"_s}},
        {"deleted on its own it unsubscribes", [&] { EXPECT_TRUE(fr->fSubDelF(u"E"_s)); }, {u"UNSUB velm/AB/e"_s}, {}},
        {"deleting a missing suffix", [&] { EXPECT_FALSE(fr->fSubDelF(u"e"_s)); }, {}, {}},
    };
    for (const TStep& s : Steps) {
        SCOPED_TRACE(s.sName);
        s.Do();
        EXPECT_EQ(PacketsF(), s.Packets);
        EXPECT_EQ(SubsF(), s.Subs);
    }
    EXPECT_EQ(fr->xListSub->Count(), 0);
}

TEST_F(MqttPanel, ItemsWithoutSuffixNeverReachTheBroker)
{
    GoOnlineP();
    fr->xListSub->acAdd->trigger();
    fr->xListPub->acAdd->trigger();
    auto* xSub = qobject_cast<TfrVxMqttLiSub*>(fr->xListSub->FrLitem());
    ASSERT_NE(xSub, nullptr);
    EXPECT_EQ(xSub->cbxTopic->text(), u"cbxTopic"_s);
    xSub->cbxTopic->click();
    xSub->cbxTopic->click();
    fr->xListSub->acDelete->trigger();
    EXPECT_TRUE(PacketsF().isEmpty());
    EXPECT_TRUE(SubsF().isEmpty());
}

TEST_F(MqttPanel, ItemsTornDownWithTheirListKeepTheirSubscriptions)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    GoOnlineP();
    fr->xSubAddF(u"a"_s);
    fr->xSubAddF(u"b"_s);
    PacketsF();
    delete fr->xListSub;
    EXPECT_TRUE(PacketsF().isEmpty());
    EXPECT_EQ(SubsF(), (QStringList{u"velm/AB/a"_s, u"velm/AB/b"_s}));
    fr->xListSub = nullptr;

    // The whole frame: the client goes first, silently.
    QPointer<TMQTTClient> xClient = fr->xMqtt;
    delete std::exchange(fr, nullptr);
    EXPECT_TRUE(xClient.isNull());
}

TEST_F(MqttPanel, ClearingTheListUnsubscribesEachItem)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    GoOnlineP();
    fr->xSubAddF(u"a"_s);
    fr->xSubAddF(u"b"_s);
    PacketsF();
    fr->xListSub->ClearP();
    EXPECT_EQ(PacketsF(), (QStringList{u"UNSUB velm/AB/b"_s, u"UNSUB velm/AB/a"_s}));
}

TEST_F(MqttPanel, PublishItemSendsQos1NotRetained)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    GoOnlineP();
    TfrVxMqttLiPub* xLi = fr->xPubAddF(u"digimatic/request/set"_s);
    EXPECT_EQ(xLi->edTopic->text(), u"digimatic/request/set"_s);
    EXPECT_EQ(xLi->btnPublish->text(), u"Publish"_s);
    EXPECT_TRUE(PacketsF().isEmpty()) << "a publish item alone sends nothing";
    EXPECT_EQ(fr->xPubAddF(u"DIGIMATIC/request/set"_s), xLi);
    EXPECT_EQ(xLi->TopicSub(), u"DIGIMATIC/request/set"_s) << "xPubAddF sets the suffix once more";
    xLi->SetTopicSub(u"digimatic/request/set"_s);
    xLi->edValue->setText(u"0"_s);
    xLi->btnPublish->click();
    EXPECT_EQ(PacketsF(), QStringList{u"PUB velm/AB/digimatic/request/set=0 q1"_s});

    EXPECT_FALSE(fr->fPubDelF(u"missing"_s));
    EXPECT_EQ(fr->xListPub->Count(), 1);
    EXPECT_TRUE(fr->fPubDelF(u"Digimatic/Request/Set"_s));
    EXPECT_EQ(fr->xListPub->Count(), 0);
    EXPECT_TRUE(PacketsF().isEmpty());
}

// ----- received messages ---------------------------------------------------------------------

TEST_F(MqttPanel, ReceivedValuesReachTheMatchingItemsOnly)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    fr->xSubAddF(u"digimatic/value"_s);
    fr->xSubAddF(u"other"_s);
    fr->xSubAddF(u"#"_s);
    struct TCase
    {
        const char* sName;
        QString sTopic;
        QStringList Received; // ReceiveP calls
        QString sValue;       // shown by the digimatic/value item
    };
    const std::vector<TCase> Cases{
        {"exact suffix", u"velm/AB/digimatic/value"_s, {u"digimatic/value=1"_s}, u"1"_s},
        {"suffix in other case", u"velm/AB/Digimatic/Value"_s, {u"Digimatic/Value=2"_s}, u"2"_s},
        {"base topic in other case", u"VELM/AB/digimatic/value"_s, {}, u"2"_s},
        {"the wildcard item matches only a literal #", u"velm/AB/#"_s, {u"#=4"_s}, u"2"_s},
        {"another base topic", u"velm/CD/digimatic/value"_s, {}, u"2"_s},
    };
    int i = 0;
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        fr->Received.clear();
        fr->OnMsg(nullptr, c.sTopic, QString::number(++i), qtAT_MOST_ONCE, false);
        EXPECT_EQ(fr->Received, c.Received);
        EXPECT_EQ(sValueF(u"digimatic/value"_s), c.sValue);
    }
    EXPECT_TRUE(sValueF(u"other"_s).isEmpty());
}

TEST_F(MqttPanel, ReceivePMayChangeTheShownValueAndEndTheDelivery)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    fr->xSubAddF(u"v"_s);
    fr->sAppend = u"!"_s;
    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"12.5"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(sValueF(u"v"_s), u"12.5!"_s);

    fr->fThrow = true;
    EXPECT_THROW(fr->OnMsg(nullptr, u"velm/AB/v"_s, u"13"_s, qtAT_MOST_ONCE, false), Exception);
    EXPECT_EQ(sValueF(u"v"_s), u"12.5!"_s) << "the item keeps its old value";
}

TEST_F(MqttPanel, DebugLinesOfAReceivedMessage)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    GoOnlineP();
    fr->mmo->clear();
    // QoS 0 PUBLISH velm/AB/v = 7, retained
    const QByteArray Publish = QByteArray::fromHex("310c000976656c6d2f41422f7637");
    Link->FeedP(Publish);
    EXPECT_TRUE(LogF().isEmpty()) << "without Debug a received message leaves no line";
    fr->cbxDebug->setChecked(true);
    const QString sTime = fr->lbTimestamp->text();
    Link->FeedP(Publish);
    EXPECT_EQ(LogTextsF(), (QStringList{u"  header PUBLISH [RETAIN]"_s,
                                        u"SUBSCRIPTION [velm/AB/v] = \"7\" "_s + QosNames[0] + u"[Retained]"_s}));
    // The time label follows once the event loop is free again; while the frame is hidden
    // (the window in the tray), when it is shown.
    const QRegularExpression xTimeRe(u"^\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\d$"_s);
    EXPECT_EQ(fr->lbTimestamp->text(), sTime);
    QCoreApplication::processEvents();
    EXPECT_TRUE(xTimeRe.match(fr->lbTimestamp->text()).hasMatch()) << fr->lbTimestamp->text().toStdString();
    fr->hide();
    fr->lbTimestamp->setText(u"hidden"_s);
    Link->FeedP(Publish);
    QCoreApplication::processEvents();
    EXPECT_EQ(fr->lbTimestamp->text(), u"hidden"_s);
    fr->show();
    EXPECT_TRUE(xTimeRe.match(fr->lbTimestamp->text()).hasMatch()) << fr->lbTimestamp->text().toStdString();
}

TEST_F(MqttPanel, RetainedMarkerAndHighlight)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    TfrVxMqttLiSub* xLi = fr->xSubAddF(u"v"_s);
    const QPalette Pal = QApplication::palette();
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Button)) << "button face before the first value";
    EXPECT_TRUE(xLi->pnlRetained->isHidden());

    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"1"_s, qtAT_MOST_ONCE, true);
    EXPECT_FALSE(xLi->pnlRetained->isHidden()) << "a retained value shows the marker";
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Highlight));
    EXPECT_TRUE(xLi->tmChanged->fActiveF());

    // A value inside the highlight does not restart it: the highlight ends 1000 ms after the
    // first value (virtual time), not after the second.
    xClock.AdvanceP(600);
    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"2"_s, qtAT_MOST_ONCE, false);
    EXPECT_TRUE(xLi->pnlRetained->isHidden()) << "the next fresh value hides the marker";
    EXPECT_EQ(xLi->edValue->text(), u"2"_s);
    xClock.AdvanceP(399);
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Highlight)) << "highlighted until 1000 ms";
    xClock.AdvanceP(1);
    EXPECT_FALSE(xLi->tmChanged->fActiveF());
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Base)) << "window colour after the highlight";

    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"3"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Highlight)) << "a later value highlights again";
    EXPECT_TRUE(xLi->tmChanged->fActiveF());
    xClock.AdvanceP(1000);
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Base)) << "for 1000 ms again";
}

TEST_F(MqttPanel, AHiddenItemShowsTheNewestValueOnceShown)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    TfrVxMqttLiSub* xLi = fr->xSubAddF(u"v"_s);
    const QPalette Pal = QApplication::palette();
    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"1"_s, qtAT_MOST_ONCE, false);
    xClock.AdvanceP(1000);
    // The window in the tray: values keep coming, the item's text and layout wait.
    fr->hide();
    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"2"_s, qtAT_MOST_ONCE, false);
    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"3"_s, qtAT_MOST_ONCE, true);
    EXPECT_EQ(xLi->edValue->text(), u"1"_s);
    fr->show();
    EXPECT_EQ(xLi->edValue->text(), u"3"_s) << "the newest value, not the first one after hiding";
    EXPECT_FALSE(xLi->pnlRetained->isHidden()) << "with its retained marker";
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Base)) << "no highlight: nobody saw it arrive";
    EXPECT_FALSE(xLi->tmChanged->fActiveF());
    // Shown, a value is shown at once again.
    fr->OnMsg(nullptr, u"velm/AB/v"_s, u"4"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(xLi->edValue->text(), u"4"_s);
    EXPECT_TRUE(xLi->pnlRetained->isHidden());
    EXPECT_EQ(BaseF(xLi->edValue), Pal.color(QPalette::Highlight));
}

TEST_F(MqttPanel, ItemWidthsFollowTheFrame)
{
    fr->SetBaseTopic(u"velm/AB"_s);
    TfrVxMqttLiSub* xSub = fr->xSubAddF(u"digimatic/value"_s);
    TfrVxMqttLiPub* xPub = fr->xPubAddF(u"digimatic/request/set"_s);
    QApplication::processEvents();
    EXPECT_NEAR(xSub->cbxTopic->width(), xSub->width() / 5 * 2, 2);
    EXPECT_EQ(xPub->btnPublish->width(), xPub->width() / 5);
    EXPECT_GE(xPub->edTopic->width(), xPub->width() / 5 * 2);
    EXPECT_GT(xPub->edTopic->width(), xPub->edTopic->fontMetrics().horizontalAdvance(xPub->edTopic->text()))
        << "the suffix is shown whole";
    xPub->SetTopicSub(u"x"_s);
    EXPECT_EQ(xPub->edTopic->width(), xPub->width() / 5 * 2) << "a short suffix keeps two fifths";
}

TEST_F(MqttPanel, Screenshot)
{
    fr->SetBaseTopic(u"velm/AB:CD:EF:01:02:03"_s);
    GoOnlineP();
    TfrVxMqttLiSub* xValue = fr->xSubAddF(u"digimatic/value"_s);
    fr->xSubAddF(u"#"_s);
    TfrVxMqttLiPub* xReq = fr->xPubAddF(u"digimatic/request/set"_s);
    xReq->edValue->setText(u"0"_s);
    fr->cbxDebug->setChecked(true);
    fr->OnMsg(nullptr, u"velm/AB:CD:EF:01:02:03/digimatic/value"_s, u"12.345"_s, qtAT_MOST_ONCE, true);
    xValue->tmChangedTimer();
    fr->acSubList->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR)));
    EXPECT_TRUE(fr->grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u"/mqttpanel.png"_s));
    // what the picture shows: every caption whole, no control over another, all inside
    TestSupport::ExpectWidgetsWholeP(fr, 15, TestSupport::TControlHeight::CaptionFits);
}

#include "MqttPanelTest.moc"

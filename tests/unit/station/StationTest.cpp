// The station without a window: an MQTT client on a scripted transport, the station's timers
// and time on the same virtual clock, the keys recorded on a German keyboard and read back as
// text. No subscription item exists here: whatever is typed, the station typed on its own.

#include "Vx/mqtt/Station.h"
#include "mqtt/uMQTTComps.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/RecordingKeyInjector.h"
#include "platform/fake/VirtualClock.h"
#include "tests/support/BrokerView.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/TypedText.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::Literals::StringLiterals;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

void PrintTo(TReadingFate e, std::ostream* os)
{
    TReadingOutcome x;
    x.eFate = e;
    *os << x.sFateTextF().toStdString();
}

namespace {

const QString sMac = u"AB:CD:EF:01:02:03"_s;
const QString sValueTopic = u"velm/AB:CD:EF:01:02:03/digimatic/value"_s;
const QString sRequestTopic = u"velm/AB:CD:EF:01:02:03/digimatic/request/set"_s;
const QString sRequestOnWire = u"PUB "_s + sRequestTopic + u"=0 q1"_s;


class StationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto xLink = std::make_unique<TFakeTransport>(xClock);
        Link = xLink.get();
        Client = std::make_unique<TMQTTClient>(nullptr, std::move(xLink), xClock.TimerFactoryF());
        Client->SetHost(u"broker.test"_s);
        Client->OnDebug = [this](QObject*, const QString& s) { Debugs.append(s); };
        xKeys = std::make_shared<TRecordingKeyInjector>(xOfflineKeyboardViewF("de"));
        xStation = std::make_unique<TStation>(*Client, xClock.TimerFactoryF(), [this] { return xClock.iNowMsF(); });
        xStation->SetInjectorP(xKeys);
        xStation->OnOutcome = [this](const TReadingOutcome& x) { Outcomes.push_back(x); };
        xStation->OnOwnWindowActive = [this] { return fOwnWindow; };
        // What the desktop is asked is recorded with the keys out by then.
        xStation->OnTarget = [this](TReadingOutcome& x) {
            TargetAskedAfterBatches.push_back(xKeys->Sent.size());
            x.sTarget = u"Messprotokoll (receiver)"_s;
        };
        xStation->OnBlink = [this] { BlinkAfterBatches.push_back(xKeys->Sent.size()); };
        xStation->SetOptionsP(OptionsF());

        Client->Activate(true);
        xClock.AdvanceP(100);
        ASSERT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
        Link->AcceptP();
        Link->FeedP(QByteArray::fromHex("20020000"));
        ASSERT_TRUE(Client->Online());
        Broker.TakeF(*Link);
    }

    void TearDown() override
    {
        // The station delivers its refusals as outcomes; nothing reaches the client as a failure.
        for (const QString& s : std::as_const(Debugs))
            EXPECT_FALSE(s.contains(u"failed"_s)) << s.toStdString();
    }

    // The options of a station whose MAC is known: numbers typed as they came, nothing after
    // them, no pace, a 5 s watchdog.
    static TStationOptions OptionsF()
    {
        TStationOptions x;
        x.Rules.xLocale = xGermanLocaleF();
        x.iAnswerMs = 5000;
        x.sTopic1st = u"velm"_s;
        x.sMac = sMac;
        return x;
    }

    QString sTypedF() { return TestSupport::sTypedTextF(xKeys->xView, std::exchange(xKeys->Sent, {})); }

    // The packets sent since the last call as the broker reads them; a PUBLISH at QoS 1 is
    // acknowledged, as the broker does, so that the client does not send it again.
    QStringList sTakeAndAckF()
    {
        const QList<QByteArray> Sent = Link->SentF();
        const QStringList Lines = Broker.TakeF(*Link);
        for (const QByteArray& b : Sent) {
            if ((static_cast<quint8>(b.at(0)) & 0xF6) != 0x32)
                continue;
            qsizetype i = 1; // past the remaining length
            while (static_cast<quint8>(b.at(i)) & 0x80)
                ++i;
            ++i;
            const qsizetype iTopicLen = (static_cast<quint8>(b.at(i)) << 8) | static_cast<quint8>(b.at(i + 1));
            Link->FeedP(QByteArray::fromHex("4002") + b.mid(i + 2 + iTopicLen, 2));
        }
        return Lines;
    }

    TLocaleGuard xLocale{xGermanLocaleF()};
    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    std::unique_ptr<TMQTTClient> Client;
    TBrokerView Broker{TBrokerView::TForm::Brief};
    std::shared_ptr<TRecordingKeyInjector> xKeys;
    std::unique_ptr<TStation> xStation;
    std::vector<TReadingOutcome> Outcomes;
    std::vector<std::size_t> TargetAskedAfterBatches;
    std::vector<std::size_t> BlinkAfterBatches;
    QStringList Debugs;
    bool fOwnWindow = false;
};

// ---------------------------------------------------------------------------------------------
// One reading, one outcome

enum class TKeys
{
    Recorded, // the desktop way's backend types
    Failing,  // it raises: the desktop refused the keys
    None      // no backend was handed in
};

struct TReadingCase
{
    const char* sName;
    std::function<void(TStationOptions&)> Change; // the options for the case
    bool fOwnWindow = false;
    TKeys eKeys = TKeys::Recorded;
    bool fRetained = false;
    QString sTopic = sValueTopic;
    QString sPayload;
    // What became of it: the keys, the outcome (none: the message is no reading), the start of
    // its reason, what a view shows (nothing: keeps its last value), whether the icon blinked.
    QString sTyped;
    std::optional<TReadingFate> Fate;
    QString sReason;
    std::optional<QString> Shown;
    bool fBlink = false;
    // A view (the frame with its items) hears of the message; without one the station types
    // all the same.
    bool fView = true;
};

TEST_F(StationTest, AReadingEndsInOneOutcome)
{
    const auto Same = [](TStationOptions&) {};
    const TReadingCase Cases[] = {
        {"typed as it came", Same, false, TKeys::Recorded, false, sValueTopic, u"12.500"_s, u"12.500"_s,
         TReadingFate::Typed, QString(), u"12.500"_s, true},
        {"typed with no view and no item", Same, false, TKeys::Recorded, false, sValueTopic, u"12.6"_s, u"12.6"_s,
         TReadingFate::Typed, QString(), std::nullopt, true, false},
        {"converted, with Enter after it",
         [](TStationOptions& x) {
             x.Rules.fConvert = true;
             x.Rules.eKeyAfter = TKeyAfter::Enter;
         },
         false, TKeys::Recorded, false, sValueTopic, u"1,234.5"_s, u"1234,5\r"_s, TReadingFate::Typed, QString(),
         u"1234,5"_s, true},
        {"retained: the broker's stored reading", Same, false, TKeys::Recorded, true, sValueTopic, u"9.5"_s, QString(),
         TReadingFate::Retained, QString(), u"9.5"_s, false},
        {"the program's own window is active", Same, true, TKeys::Recorded, false, sValueTopic, u"9.6"_s, QString(),
         TReadingFate::OwnWindow, QString(), u"9.6"_s, true},
        {"typing off", [](TStationOptions& x) { x.fToKeys = false; }, false, TKeys::Recorded, false, sValueTopic,
         u"9.7"_s, QString(), TReadingFate::TypingOff, QString(), u"9.7"_s, true},
        {"refused: no number", Same, false, TKeys::Recorded, false, sValueTopic, u"=1+1"_s, QString(),
         TReadingFate::Refused, u"Messwert nicht getippt, keine Zahl: =1+1"_s, std::nullopt, true},
        {"refused: a control character", Same, false, TKeys::Recorded, false, sValueTopic, u"1\t5"_s, QString(),
         TReadingFate::Refused, u"Messwert nicht getippt, enthält Steuerzeichen: 1<09>5"_s, std::nullopt, true},
        {"refused: the desktop way cannot type", Same, false, TKeys::Failing, false, sValueTopic, u"2.5"_s, QString(),
         TReadingFate::Refused, u"Messwert nicht getippt: injection failed (test)"_s, std::nullopt, true},
        {"refused: no typing backend handed in", Same, false, TKeys::None, false, sValueTopic, u"2.6"_s, QString(),
         TReadingFate::Refused, u"Messwert nicht getippt: No typing backend"_s, std::nullopt, true},
        {"another instrument's reading", Same, false, TKeys::Recorded, false,
         u"velm/11:22:33:44:55:66/digimatic/value"_s, u"3.5"_s, QString(), std::nullopt, QString(), u"3.5"_s, false},
        {"the value topic in other case", Same, false, TKeys::Recorded, false,
         u"velm/AB:CD:EF:01:02:03/Digimatic/Value"_s, u"3.6"_s, QString(), std::nullopt, QString(), u"3.6"_s, false},
    };
    for (const TReadingCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        TStationOptions xOptions = OptionsF();
        c.Change(xOptions);
        xStation->SetOptionsP(xOptions);
        xStation->SetInjectorP(c.eKeys == TKeys::None ? nullptr : xKeys);
        xKeys->fFailSend = c.eKeys == TKeys::Failing;
        fOwnWindow = c.fOwnWindow;
        Outcomes.clear();
        TargetAskedAfterBatches.clear();
        BlinkAfterBatches.clear();
        std::vector<std::optional<QString>> Views;
        xStation->OnMessage = nullptr;
        if (c.fView)
            xStation->OnMessage = [&](const QString& sTopic, const QString& sMessage, TMQTTQOSType, bool fRetained,
                                      const std::optional<QString>& Shown) {
                EXPECT_EQ(sTopic, c.sTopic);
                EXPECT_EQ(sMessage, c.sPayload);
                EXPECT_EQ(fRetained, c.fRetained);
                Views.push_back(Shown);
            };

        Link->FeedP(BrokerPublishF(c.sTopic, c.sPayload, c.fRetained));

        const std::size_t iBatches = xKeys->Sent.size();
        EXPECT_EQ(sTypedF(), c.sTyped);
        ASSERT_EQ(Outcomes.size(), c.Fate ? 1u : 0u);
        if (c.fView) {
            ASSERT_EQ(Views.size(), 1u) << "the view hears of every message, once";
            EXPECT_EQ(Views.front(), c.Shown);
        }
        EXPECT_EQ(BlinkAfterBatches, c.fBlink ? std::vector<std::size_t>{iBatches} : std::vector<std::size_t>{})
            << "the icon blinks for a fresh reading, after its keys";
        if (!c.Fate)
            continue;
        const TReadingOutcome& x = Outcomes.front();
        EXPECT_EQ(x.eFate, *c.Fate) << x.sFateTextF().toStdString();
        EXPECT_TRUE(x.sReason.startsWith(c.sReason)) << x.sReason.toStdString();
        EXPECT_EQ(x.sPayload, c.sPayload);
        EXPECT_EQ(x.sTopic, sValueTopic);
        EXPECT_EQ(x.sMac, sMac);
        EXPECT_EQ(x.xAt.timeSpec(), Qt::UTC) << "the clock alone on the keys' road; the reporter makes it local";
        EXPECT_EQ(x.iSinceRequestMs, -1);
        if (x.eFate == TReadingFate::Typed) {
            EXPECT_EQ(x.sKeysF(), c.sTyped);
            // the focused window is asked once, after the keys
            EXPECT_EQ(TargetAskedAfterBatches, std::vector<std::size_t>{iBatches});
            EXPECT_EQ(x.sTarget, u"Messprotokoll (receiver)"_s);
        } else {
            EXPECT_TRUE(TargetAskedAfterBatches.empty());
        }
    }
    xStation->OnMessage = nullptr;
    EXPECT_TRUE(Client->Online());
}

// ---------------------------------------------------------------------------------------------
// The pace

TEST_F(StationTest, PacedReadingsAreTypedInOrderOneKeyPerTick)
{
    TStationOptions xOptions = OptionsF();
    xOptions.Rules.eKeyAfter = TKeyAfter::Enter;
    xOptions.Pace = TReadingPace{20, 100};
    xStation->SetOptionsP(xOptions);
    const qint64 iStart = xClock.iNowMsF();
    QString sKeys;
    QList<qint64> At;
    const auto TakeP = [&] {
        const QString s = sTypedF();
        sKeys += s;
        for (qsizetype i = 0; i < s.size(); ++i)
            At << xClock.iNowMsF() - iStart;
    };
    for (const QString& s : {u"1.5"_s, u"22"_s})
        Link->FeedP(BrokerPublishF(sValueTopic, s));
    TakeP();
    EXPECT_EQ(sKeys, u"1"_s) << "the first key at once, the rest from the event loop";
    EXPECT_TRUE(xStation->fTypingBusyF());
    EXPECT_EQ(xStation->iTypingQueuedF(), 1);
    for (int i = 0; i < 30; ++i) {
        xClock.AdvanceP(1);
        TakeP();
    }
    // one arriving meanwhile waits for the others
    Link->FeedP(BrokerPublishF(sValueTopic, u"-3"_s));
    TakeP();
    ASSERT_TRUE(xClock.fAdvanceUntilF(
        [&] {
            TakeP();
            return !xStation->fTypingBusyF();
        },
        2000));
    EXPECT_EQ(sKeys, u"1.5\r22\r-3\r"_s);
    // 20 ms between keys, 100 ms before each Enter, 20 ms from an Enter to the next reading
    EXPECT_EQ(At, (QList<qint64>{0, 20, 40, 140, 160, 180, 280, 300, 320, 420}));
    // each reading's outcome once its keys are out, in the order they came
    ASSERT_EQ(Outcomes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Outcomes[i].eFate, TReadingFate::Typed);
        EXPECT_EQ(Outcomes[i].sTyped, (QStringList{u"1.5"_s, u"22"_s, u"-3"_s}).at(qsizetype(i)));
    }
    // the pace rests once the queue is empty
    xClock.AdvanceP(10000);
    EXPECT_EQ(sTypedF(), QString());
    EXPECT_EQ(Outcomes.size(), 3u);
}

TEST_F(StationTest, AQueuedReadingIsNotTypedIntoTheOwnWindowBroughtToTheFront)
{
    TStationOptions xOptions = OptionsF();
    xOptions.Pace = TReadingPace{20, 0};
    xStation->SetOptionsP(xOptions);
    Link->FeedP(BrokerPublishF(sValueTopic, u"1.5"_s));
    Link->FeedP(BrokerPublishF(sValueTopic, u"2.5"_s));
    xClock.AdvanceP(40); // the first one is out
    fOwnWindow = true;
    ASSERT_TRUE(xClock.fAdvanceUntilF([&] { return !xStation->fTypingBusyF(); }, 1000));
    EXPECT_EQ(sTypedF(), u"1.5"_s);
    ASSERT_EQ(Outcomes.size(), 2u);
    EXPECT_EQ(Outcomes[0].eFate, TReadingFate::Typed);
    EXPECT_EQ(Outcomes[1].eFate, TReadingFate::OwnWindow);
    EXPECT_EQ(Outcomes[1].sPayload, u"2.5"_s);
}

// ---------------------------------------------------------------------------------------------
// The request and its watchdog

struct TRequestCase
{
    const char* sName;
    int iAnswerMs;                // the watchdog; 0: off
    std::optional<qint64> Answer; // a fresh reading this long after the request
    bool fRetainedFirst;          // a retained reading 100 ms after the request, before all else
    // The outcomes after the request's own, in order: fate, time since the request, late.
    std::vector<std::tuple<TReadingFate, qint64, bool>> After;
};

TEST_F(StationTest, ARequestGoesOnTheWireAndItsWatchdogReportsNoAnswerOrTheLateOne)
{
    using F = TReadingFate;
    const TRequestCase Cases[] = {
        {"answered in time", 5000, 300, false, {{F::Typed, 300, false}}},
        {"answered late", 5000, 7250, false, {{F::NoAnswer, 5000, false}, {F::Typed, 7250, true}}},
        {"not answered", 5000, std::nullopt, false, {{F::NoAnswer, 5000, false}}},
        {"a retained reading is no answer",
         5000,
         6000,
         true,
         {{F::Retained, -1, false}, {F::NoAnswer, 5000, false}, {F::Typed, 6000, true}}},
        {"no watchdog", 0, std::nullopt, false, {}},
    };
    for (const TRequestCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        TStationOptions xOptions = OptionsF();
        xOptions.iAnswerMs = c.iAnswerMs;
        xStation->SetOptionsP(xOptions);
        Outcomes.clear();
        xStation->RequestP();
        // on the wire: the payload at QoS 1, not retained, straight away
        EXPECT_EQ(sTakeAndAckF(), QStringList{sRequestOnWire});
        ASSERT_EQ(Outcomes.size(), 1u);
        EXPECT_EQ(Outcomes[0].eFate, TReadingFate::Requested);
        EXPECT_EQ(Outcomes[0].sTopic, sRequestTopic);
        EXPECT_EQ(Outcomes[0].sPayload, u"0"_s);
        const qint64 iAt = xClock.iNowMsF();
        if (c.fRetainedFirst) {
            xClock.AdvanceP(100);
            Link->FeedP(BrokerPublishF(sValueTopic, u"9.5"_s, true));
        }
        if (c.Answer) {
            xClock.AdvanceP(iAt + *c.Answer - xClock.iNowMsF());
            Link->FeedP(BrokerPublishF(sValueTopic, u"7.5"_s));
        }
        // long after: nothing more comes of it, and the request went out once
        xClock.AdvanceP(60000);
        EXPECT_EQ(sTakeAndAckF(), QStringList());
        std::vector<std::tuple<TReadingFate, qint64, bool>> After;
        for (std::size_t i = 1; i < Outcomes.size(); ++i)
            After.emplace_back(Outcomes[i].eFate, Outcomes[i].iSinceRequestMs, Outcomes[i].fLate);
        EXPECT_EQ(After, c.After);
        for (const TReadingOutcome& x : Outcomes) {
            if (x.eFate == TReadingFate::NoAnswer) {
                EXPECT_EQ(x.sReason, u"Kein Messwert 5,0 s nach der Anforderung"_s);
            }
        }
        sTypedF();
    }
}

// ---------------------------------------------------------------------------------------------
// Learning the MAC

struct TMacCase
{
    QString sTopic;
    QString sLearned; // empty: nothing learned
    QString sTyped;   // the reading on that topic
};

TEST_F(StationTest, TheMacIsLearnedFromTheFirstMatchingTopicWhileItIsUnknown)
{
    const TMacCase Cases[] = {
        {sValueTopic, sMac, u"1.5"_s}, // the reading that teaches the MAC is typed as well
        {u"VELM/AB:CD:EF:01:02:03/digimatic/value"_s, sMac, QString()}, // learned; typed only on the exact topic
        {u"velm/AB:CD:EF:01:02:03"_s, sMac, QString()},
        {u"other/AB:CD:EF:01:02:03/digimatic/value"_s, QString(), QString()},
        {u"velm"_s, QString(), QString()},
        {u"velm//digimatic/value"_s, QString(), QString()},
    };
    for (const TMacCase& c : Cases) {
        SCOPED_TRACE(c.sTopic.toStdString());
        TStationOptions xOptions = OptionsF();
        xOptions.sMac.clear();
        xStation->SetOptionsP(xOptions);
        QStringList Learned;
        xStation->OnMacLearned = [&](const QString& s) { Learned << s; };
        Link->FeedP(BrokerPublishF(c.sTopic, u"1.5"_s));
        EXPECT_EQ(Learned, c.sLearned.isEmpty() ? QStringList() : QStringList{c.sLearned});
        EXPECT_EQ(xStation->OptionsF().sMac, c.sLearned);
        EXPECT_EQ(sTypedF(), c.sTyped);
        EXPECT_EQ(xStation->sBaseTopicF(), u"velm/"_s + c.sLearned + (c.sLearned.isEmpty() ? u""_s : u"/"_s));
        // known now: another instrument teaches nothing, and the request goes to the learned one
        if (!c.sLearned.isEmpty()) {
            Link->FeedP(BrokerPublishF(u"velm/11:22:33:44:55:66/digimatic/value"_s, u"2.5"_s));
            EXPECT_EQ(Learned.size(), 1);
            EXPECT_EQ(sTypedF(), QString());
            xStation->RequestP();
            EXPECT_EQ(sTakeAndAckF(), QStringList{sRequestOnWire});
        }
    }
}

} // namespace

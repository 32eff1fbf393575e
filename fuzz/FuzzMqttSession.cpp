// libFuzzer target for the client session: a client on the fake transport in virtual time is
// fed broker bytes cut into arbitrary pieces, interleaved with timer expiries, link events and
// its own calls (subscribe, unsubscribe, publish at QoS 0/1/2, switching off and on).
//
// Input: one byte of settings (protocol level, clean session, renewal of subscriptions,
// keep-alive, retry period and count), then operations of one code byte and their arguments,
// until the input ends. Besides the sanitizers and the leak check, after every operation an
// oracle checks the session's bookkeeping: identifiers in flight are unique and non-zero and
// each stored packet is a whole packet of a kind that awaits an acknowledgement, carrying its
// entry's identifier, with no more retries in its phase than allowed; QoS 2 messages waiting
// for release are unique; subscriptions are unique with a QoS of 0..2; online means a
// connected link; a client switched off makes no connection attempt; and every packet the
// client sent is one whole, well-formed packet, with the fixed flags MQTT 3.1.1 demands at
// level 4. An exception that escapes the client aborts the run.

#include "mqtt/uMQTTComps.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/VirtualClock.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void FailP(const char* sWhy)
{
    std::fprintf(stderr, "session oracle: %s\n", sWhy);
    std::abort();
}

class TInput
{
public:
    TInput(const uint8_t* pData, size_t iSize) : p_(pData), e_(pData + iSize) {}
    bool fMoreF() const { return p_ < e_; }
    uint8_t ByteF() { return p_ < e_ ? *p_++ : 0; }
    QByteArray BytesF(size_t n)
    {
        n = std::min<size_t>(n, static_cast<size_t>(e_ - p_));
        QByteArray x(reinterpret_cast<const char*>(p_), static_cast<qsizetype>(n));
        p_ += n;
        return x;
    }

private:
    const uint8_t* p_;
    const uint8_t* e_;
};

const QString asTopics[] = {u"velm/a/value"_s, u"velm/+/value"_s, u"velm/#"_s, u"x"_s};

// The identifier a stored packet carries, and whether it is a whole packet of a kind that
// waits for an acknowledgement; 0 when it is not.
quint16 wStoredIdF(const QByteArray& x)
{
    if (x.size() < 2)
        return 0;
    const TMqttHeader xMh = TMqttHeader::FromByteF(static_cast<quint8>(x[0]));
    qsizetype i = 1;
    qsizetype iLen = 0;
    int iShift = 0;
    for (;; ++i) {
        if (i >= x.size() || iShift > 21)
            return 0;
        const auto b = static_cast<quint8>(x[i]);
        iLen |= qsizetype(b & 0x7F) << iShift;
        iShift += 7;
        if ((b & 0x80) == 0)
            break;
    }
    ++i;
    if (i + iLen != x.size())
        return 0;
    auto Word = [&](qsizetype at) {
        return at + 1 < x.size() ? quint16((quint8(x[at]) << 8) | quint8(x[at + 1])) : quint16(0);
    };
    switch (xMh.eMsgType) {
    case mtPUBLISH:
        if (xMh.eQos != qtAT_LEAST_ONCE && xMh.eQos != qtEXACTLY_ONCE)
            return 0;
        return Word(i + 2 + Word(i));
    case mtSUBSCRIBE:
    case mtUNSUBSCRIBE:
        return xMh.eQos == qtAT_LEAST_ONCE ? Word(i) : 0;
    default:
        return 0;
    }
}

class TSession
{
public:
    explicit TSession(uint8_t bSettings)
    {
        auto xLink = std::make_unique<TFakeTransport>(xClock);
        Link = xLink.get();
        Client = std::make_unique<TMQTTClient>(nullptr, std::move(xLink), xClock.TimerFactoryF());
        eLevel = (bSettings & 0x01) ? plMQTT311 : plMQTT31;
        Client->SetProtocolLevel(eLevel);
        Client->SetClean((bSettings & 0x02) != 0);
        Client->SetAutoSubscribe((bSettings & 0x04) != 0);
        Client->SetKeepAlive((bSettings & 0x08) ? 2 : 0);
        static constexpr int aiRetryTicks[] = {1, 2, 5, 60};
        static constexpr int aiRetries[] = {0, 1, 2, 8};
        Client->SetRetryTime(aiRetryTicks[(bSettings >> 4) & 3]);
        Client->SetMaxRetries(aiRetries[(bSettings >> 6) & 3]);
        Client->SetHost(u"broker.test"_s);
        Client->SetWill(u"velm/will"_s, u"gone"_s, qtAT_LEAST_ONCE, false);
        Client->OnDebug = [this](QObject*, const QString& s) { iTextChars += s.size(); };
        Client->OnReport = [this](QObject*, const QString& s, TMqttReportKind) { iTextChars += s.size(); };
        Client->OnMsg = [this](QObject*, const QString& t, const QString& m, TMQTTQOSType, bool) {
            iTextChars += t.size() + m.size();
        };

        xCheck.OnHeader = [this](TMQTTParser*, const TMqttHeader& h) {
            ++iHeaders;
            xLastHeader = h;
        };
        xCheck.OnConnect = [this](TMQTTParser*, const QString& sProtocol, quint8 bVersion, const QString& sClientID,
                                  const QString&, const QString&, quint16, bool) {
            const bool f311 = eLevel == plMQTT311;
            if (sProtocol != (f311 ? u"MQTT"_s : u"MQIsdp"_s) || bVersion != (f311 ? 4 : 3))
                FailP("CONNECT announces another protocol than the one set");
            if (sClientID.isEmpty())
                FailP("CONNECT without a client identifier");
        };
        xCheck.OnProtocolError = [](TMQTTParser*, const QString&) {
            FailP("the client sent a packet without framing");
        };
    }

    void CheckP()
    {
        QSet<quint16> Ids;
        for (int i = 0; i < Client->InFlight->Count(); ++i) {
            const TMQTTPacket* x = Client->InFlight->GetItem(i);
            if (x->ID == 0 || Ids.contains(x->ID))
                FailP("identifier in flight is zero or twice");
            Ids.insert(x->ID);
            if (wStoredIdF(x->Msg) != x->ID)
                FailP("stored packet is not a whole packet awaiting an acknowledgement with its identifier");
            const TMqttHeader xMh = TMqttHeader::FromByteF(static_cast<quint8>(x->Msg[0]));
            if (!x->Publishing && !(xMh.eMsgType == mtPUBLISH && xMh.eQos == qtEXACTLY_ONCE))
                FailP("a packet other than a QoS 2 PUBLISH waits for PUBCOMP");
            if (x->Counter > Client->RetryTime())
                FailP("retry countdown beyond the retry period");
            // Retries count per phase, the PUBREL's from the PUBREC on (also one that revives a
            // packet whose retries had run out); one beyond MaxRetries is the expiry that
            // reported the failure, after which the packet waits without repetitions.
            if (x->Retries > Client->MaxRetries() + 1)
                FailP("more retries than allowed in the packet's phase");
        }
        QSet<quint16> Rel;
        for (int i = 0; i < Client->Releasables->Count(); ++i) {
            const TMQTTMessage* x = Client->Releasables->GetItem(i);
            if (Rel.contains(x->ID) || x->Qos != qtEXACTLY_ONCE)
                FailP("message waiting for release twice or not at QoS 2");
            Rel.insert(x->ID);
        }
        QSet<QString> Filters;
        for (const TMQTTTopic& x : Client->Subscriptions) {
            if (x.sText.isEmpty() || Filters.contains(x.sText))
                FailP("subscription empty or twice");
            Filters.insert(x.sText);
            if ((x.iObject & 0xFF) > 2)
                FailP("subscription with a QoS beyond 2");
        }
        if (Client->Online() && Link->eStateF() != TFakeTransport::TState::Connected)
            FailP("online without a connected link");
        if (!Client->Enabled() && Link->iConnectCallsF() != iConnectsWhenDisabled)
            FailP("connection attempt while switched off");
        iConnectsWhenDisabled = Link->iConnectCallsF();

        for (const QByteArray& x : Link->TakeSentF()) {
            iHeaders = 0;
            xCheck.Parse(QByteArrayView(x));
            if (iHeaders != 1 || xCheck.RxState() != rsHdr)
                FailP("a send is not exactly one whole packet");
            if (eLevel == plMQTT311) {
                const quint8 b = xLastHeader.ByteF();
                const TMQTTMessageType e = xLastHeader.eMsgType;
                if ((e == mtSUBSCRIBE || e == mtUNSUBSCRIBE || e == mtPUBREL) && (b & 0x0F) != 0x02)
                    FailP("SUBSCRIBE, UNSUBSCRIBE or PUBREL without the fixed flags of 3.1.1");
            }
        }
    }

    // A well-formed answer of the broker to what the client has in flight or waiting.
    QByteArray CannedF(TInput& xIn)
    {
        const uint8_t bKind = xIn.ByteF();
        const uint8_t bArg = xIn.ByteF();
        auto Id = [](quint8 bType, quint16 w) {
            QByteArray x(4, 0);
            x[0] = static_cast<char>(bType);
            x[1] = 2;
            x[2] = static_cast<char>(w >> 8);
            x[3] = static_cast<char>(w & 0xFF);
            return x;
        };
        const int iInFlight = Client->InFlight->Count();
        const TMQTTPacket* xPacket = iInFlight > 0 ? Client->InFlight->GetItem(bArg % iInFlight) : nullptr;
        switch (bKind % 8) {
        case 0: {
            QByteArray x(4, 0);
            x[0] = 0x20;
            x[1] = 2;
            x[2] = static_cast<char>((bArg >> 4) & 1);
            x[3] = static_cast<char>((bArg & 0x0F) < 10 ? 0 : (bArg & 0x0F) - 9);
            return x;
        }
        case 1:
            return xPacket ? Id(0x40, xPacket->ID) : QByteArray();
        case 2:
            return xPacket ? Id(0x50, xPacket->ID) : QByteArray();
        case 3:
            return xPacket ? Id(0x70, xPacket->ID) : QByteArray();
        case 4: {
            if (!xPacket || TMqttHeader::FromByteF(static_cast<quint8>(xPacket->Msg[0])).eMsgType != mtSUBSCRIBE)
                return Id(0xB0, xPacket ? xPacket->ID : bArg);
            QByteArray x = Id(0x90, xPacket->ID);
            const int n = 1 + (bArg >> 5);
            static constexpr char acCodes[] = {0, 1, 2, char(0x80)};
            for (int i = 0; i < n; ++i)
                x.append(acCodes[(bArg >> i) & 3]);
            x[1] = static_cast<char>(2 + n);
            return x;
        }
        case 5: {
            const int n = Client->Releasables->Count();
            return n > 0 ? Id(0x62, Client->Releasables->GetItem(bArg % n)->ID) : Id(0x62, bArg);
        }
        case 6:
            return QByteArray("\xD0\x00", 2);
        default: {
            // A PUBLISH on a topic of the subscriptions at the QoS the argument chooses.
            const TMQTTQOSType eQos = static_cast<TMQTTQOSType>(bArg % 3);
            static const QString asPublished[] = {u"velm/a/value"_s, u"velm/b/value"_s, u"x"_s, u"y"_s};
            xBroker.SendPublish(quint16(1 + (bArg >> 2)), asPublished[(bArg >> 4) & 3], u"12.345"_s, eQos,
                                (bArg & 0x80) != 0, false);
            return xBroker.TxStream();
        }
        }
    }

    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    std::unique_ptr<TMQTTClient> Client;
    TMqttProtocolLevel eLevel = plMQTT31;
    TMQTTParser xCheck;
    TMQTTParser xBroker;
    TMqttHeader xLastHeader;
    int iHeaders = 0;
    int iConnectsWhenDisabled = 0;
    qsizetype iTextChars = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize < 1)
        return 0;
    TInput xIn(pData, iSize);
    TSession x(xIn.ByteF());
    TFakeTransport& Link = *x.Link;
    TMQTTClient& Client = *x.Client;
    using TState = TFakeTransport::TState;
    while (xIn.fMoreF()) {
        const uint8_t bOp = xIn.ByteF();
        const uint8_t bArg = xIn.ByteF();
        switch (bOp % 12) {
        case 0: {
            // Arbitrary broker bytes, in a piece of their own allocation so that a read past it
            // is caught.
            QByteArray xPiece = xIn.BytesF(bArg);
            xPiece.squeeze();
            if (Link.eStateF() == TState::Connected)
                Link.FeedP(xPiece);
            break;
        }
        case 1:
            x.xClock.AdvanceP(qint64(bArg) * 50);
            break;
        case 2:
            if (Link.eStateF() == TState::Connecting)
                Link.AcceptP();
            break;
        case 3:
            if (Link.eStateF() == TState::Connecting)
                Link.RefuseP({TTransportErrorKind::Refused, u"refused"_s});
            break;
        case 4:
            if (Link.eStateF() != TState::Closed)
                Link.DropP({static_cast<TTransportErrorKind>(1 + bArg % 11), u"dropped"_s});
            break;
        case 5:
            Client.Subscribe(asTopics[bArg & 3], static_cast<TMQTTQOSType>((bArg >> 2) % 3));
            break;
        case 6:
            Client.Subscribe(TMQTTTopicList{{asTopics[bArg & 3], (bArg >> 2) % 3}, {asTopics[(bArg >> 4) & 3], 1}});
            break;
        case 7:
            Client.Unsubscribe(asTopics[bArg & 3]);
            break;
        case 8:
            Client.Publish(asTopics[bArg & 3], QString::fromLatin1(xIn.BytesF(bArg >> 4)),
                           static_cast<TMQTTQOSType>((bArg >> 2) % 3), false);
            break;
        case 9:
            Client.Activate((bArg & 1) != 0);
            break;
        case 10:
            if (Link.eStateF() == TState::Connected) {
                const QByteArray xAnswer = x.CannedF(xIn);
                if (!xAnswer.isEmpty())
                    Link.FeedP(xAnswer);
            }
            break;
        default:
            if (Client.Online())
                Client.Ping();
            break;
        }
        x.CheckP();
    }
    return 0;
}

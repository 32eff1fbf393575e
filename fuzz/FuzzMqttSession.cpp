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
// level 4. An exception that escapes the client aborts the run. A second oracle
// (TDeliveryOracle) checks what reaches the application against what the broker sent: QoS 1
// at least once, QoS 2 exactly once when the broker releases it, in order per QoS, nothing the
// broker did not send, and only what the protocol guarantees across the link events.

#include "mqtt/uMQTTComps.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/VirtualClock.h"

#include <QMap>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A message as the application receives it, or as a PUBLISH of the broker would deliver it.
struct TDelivery
{
    QString sTopic;
    QString sMessage;
    TMQTTQOSType eQos = qtAT_MOST_ONCE;
    bool fRetained = false;

    friend bool operator==(const TDelivery&, const TDelivery&) = default;
    QString sKeyF() const
    {
        return sTopic + QChar(0) + sMessage + QChar(0) + QChar(u'0' + int(eQos)) + (fRetained ? u'R' : u'-');
    }
    // Control characters written as \xNN, so that a message with a NUL shows whole.
    std::string sShowF() const
    {
        auto Show = [](const QString& sText) {
            QString x;
            for (const QChar c : sText)
                x += c.unicode() < 0x20 ? u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QChar(u'0')) : QString(c);
            return x;
        };
        const QString s = u"\""_s + Show(sTopic) + u"\" = \""_s + Show(sMessage) + u"\" QoS "_s +
                          QString::number(int(eQos)) + (fRetained ? u" retained"_s : QString());
        return s.toStdString();
    }
};

[[noreturn]] void FailP(const char* sWhy, const TDelivery& x)
{
    std::fprintf(stderr, "session oracle: %s: %s\n", sWhy, x.sShowF().c_str());
    std::abort();
}

// The delivery oracle: what the broker's bytes oblige the client to hand to the application,
// what they allow, and in which order, judged from the broker's side alone. The bytes are
// decoded by a parser of the oracle's own that gets the same pieces as the client and starts
// afresh on every link (framing and text are the codec's, fuzzed on their own by
// fuzz_mqtt_parse). The session is followed as MQTT defines it:
// - it is established from a CONNACK that accepts it until the link ends or the client closes
//   it (a refused CONNACK, broken framing, a session reported present although a clean one was
//   asked for at 3.1.1, switching off, a failure); a guarantee holds only for what the broker
//   sends while it is established. What it sends outside may be delivered but need not be;
// - QoS 0: each PUBLISH at most once. QoS 1: each PUBLISH received while established at least
//   once, at once (the client acknowledges it); a repetition with DUP of a message sent at QoS 1
//   before may be delivered again or not, and a message delivered before may come again;
// - QoS 2: a PUBLISH opens the exchange of its identifier unless it is open; every further
//   PUBLISH with that identifier before the broker's PUBREL (with DUP or not) belongs to it and
//   delivers nothing. The broker's part of the exchange completes when its PUBREL for the
//   identifier arrives: the message of the first PUBLISH is then delivered exactly once, not
//   before and never again; required when the exchange was sent and released while
//   established. An identifier used after the PUBREL opens a new exchange. Open exchanges are
//   lost, never to be delivered, when a link starts with a clean session and when a 3.1.1
//   CONNACK says the broker holds no session of a client that asked to keep it; at 3.1 and with
//   a session kept they stay open across links;
// - within each QoS the deliveries keep the order in which the client received the messages
//   (for QoS 2: released them).
class TDeliveryOracle
{
public:
    struct TSent
    {
        quint16 wID = 0;
        TDelivery x;
    };

    TDeliveryOracle(TMqttProtocolLevel eLevel, bool fClean) : eLevel_(eLevel), fClean_(fClean)
    {
        xWire_.SetProtocolLevel(eLevel);
        xWire_.OnConnAck = [this](TMQTTParser*, TMqttRcCode eCode) { ConnAckP(eCode); };
        xWire_.OnPublish = [this](TMQTTParser*, quint16 wID, const QString& sTopic, const QString& sMessage) {
            PublishP(wID, sTopic, sMessage);
        };
        xWire_.OnPubRel = [this](TMQTTParser*, quint16 wID) { ReleaseP(wID); };
        xWire_.OnProtocolError = [this](TMQTTParser*, const QString&) { ClientClosesP(); };
    }

    // Link events, as the harness makes or observes them.
    void LinkUpP()
    {
        xWire_.Reset();
        eLink_ = TLink::AwaitingConnAck;
        if (fClean_)
            Open_.clear();
    }
    void LinkGoneP() { eLink_ = TLink::Down; }
    void ClientClosesP()
    {
        if (eLink_ != TLink::Down)
            eLink_ = TLink::Closing;
    }
    // Bytes of the broker, in the pieces the client gets them, before it gets them.
    void BrokerSendsP(const QByteArray& x) { xWire_.Parse(QByteArrayView(x)); }
    void DeliveredP(const TDelivery& x) { Got_[x.eQos & 3].append(x); }

    // After every step: what the application got against what the broker's bytes demanded.
    // Deliveries happen while the client reads, so nothing of a step is left for a later one.
    void SettleP()
    {
        for (int q = 0; q < 4; ++q) {
            QList<TDue>& Due = Due_[q];
            const QList<TDelivery>& Got = Got_[q];
            qsizetype iAt = 0;
            for (qsizetype g = 0; g < Got.size(); ++g) {
                const TDelivery& x = Got[g];
                // This delivery is one of Due[iAt..iReq]: the optional ones passed over are
                // not delivered, the required one iReq may not be passed over.
                qsizetype iReq = iAt;
                while (iReq < Due.size() && !Due[iReq].fRequired)
                    ++iReq;
                const qsizetype iLast = std::min(iReq, Due.size() - 1);
                qsizetype m = iAt;
                while (m <= iLast && !(Due[m].x == x))
                    ++m;
                // An optional copy before a required one with the same text: this delivery is
                // the required one unless the next delivery can be.
                if (m < iReq && iReq < Due.size() && Due[iReq].x == x) {
                    bool fNextCan = false;
                    for (qsizetype i = m + 1; g + 1 < Got.size() && i <= iReq; ++i)
                        fNextCan = fNextCan || Due[i].x == Got[g + 1];
                    if (!fNextCan)
                        m = iReq;
                }
                if (m <= iLast) {
                    iAt = m + 1;
                    if (q == qtAT_LEAST_ONCE)
                        DeliveredQos1_.insert(x.sKeyF());
                    continue;
                }
                if (q == qtAT_LEAST_ONCE && DeliveredQos1_.contains(x.sKeyF()))
                    continue;
                if (!Sent_.contains(x.sKeyF()))
                    FailP("delivered a message the broker never sent (no PUBLISH with its topic, payload, QoS and "
                          "retain flag)",
                          x);
                for (qsizetype i = iReq; i < Due.size(); ++i)
                    if (Due[i].x == x)
                        FailP("delivered out of the order received: a message received before it was not delivered "
                              "first",
                              Due[iReq].x);
                FailP(q == qtEXACTLY_ONCE ? "QoS 2 message delivered twice, before its PUBREL or after its exchange "
                                            "was lost with the session"
                                          : "message delivered more often than the broker sent it",
                      x);
            }
            for (qsizetype i = iAt; i < Due.size(); ++i)
                if (Due[i].fRequired)
                    FailP(q == qtEXACTLY_ONCE ? "QoS 2 message released in its session (PUBREL) not delivered"
                                              : "QoS 1 message received in the session not delivered",
                          Due[i].x);
            Due.clear();
            Got_[q].clear();
        }
    }

    // The broker's QoS 1 and 2 PUBLISHes, the latest last, for its repetitions.
    const QList<TSent>& RecentF() const { return Recent_; }
    // QoS 2 messages whose exchange is open, by identifier.
    QList<TSent> OpenF() const
    {
        QList<TSent> x;
        for (auto it = Open_.cbegin(); it != Open_.cend(); ++it)
            x.append({it.key(), it->x});
        return x;
    }

private:
    enum class TLink
    {
        Down,
        AwaitingConnAck,
        Established,
        Closing
    };
    struct TDue
    {
        TDelivery x;
        bool fRequired = false;
    };
    struct TExchange
    {
        TDelivery x;
        bool fRequired = false;
    };

    void ConnAckP(TMqttRcCode eCode)
    {
        // The client closes the link on a refusal and on a session present that it asked to
        // be cleared.
        const bool fPresent = xWire_.SessionPresent();
        if (eCode != rcACCEPTED || (eLevel_ >= plMQTT311 && fClean_ && fPresent)) {
            ClientClosesP();
            return;
        }
        if (eLevel_ >= plMQTT311 && !fClean_ && !fPresent)
            Open_.clear();
        if (eLink_ == TLink::AwaitingConnAck)
            eLink_ = TLink::Established;
    }

    void PublishP(quint16 wID, const QString& sTopic, const QString& sMessage)
    {
        const TMqttHeader xMh = xWire_.xMh;
        const TDelivery x{sTopic, sMessage, xMh.eQos, xMh.fRetain};
        const bool fSession = eLink_ == TLink::Established;
        const bool fSentBefore = Sent_.contains(x.sKeyF());
        Sent_.insert(x.sKeyF());
        switch (xMh.eQos) {
        case qtAT_MOST_ONCE:
            Due_[0].append({x, false});
            break;
        case qtAT_LEAST_ONCE:
            Due_[1].append({x, fSession && !(xMh.fDup && fSentBefore)});
            RememberP(wID, x);
            break;
        case qtEXACTLY_ONCE:
            if (auto it = Open_.find(wID); it != Open_.end())
                it->fRequired = it->fRequired || fSession;
            else
                Open_.insert(wID, {x, fSession});
            RememberP(wID, x);
            break;
        default:
            break;
        }
    }

    void ReleaseP(quint16 wID)
    {
        const auto it = Open_.find(wID);
        if (it == Open_.end())
            return;
        Due_[2].append({it->x, it->fRequired && eLink_ == TLink::Established});
        Open_.erase(it);
    }

    void RememberP(quint16 wID, const TDelivery& x)
    {
        Recent_.append({wID, x});
        if (Recent_.size() > 16)
            Recent_.removeFirst();
    }

    const TMqttProtocolLevel eLevel_;
    const bool fClean_;
    TMQTTParser xWire_;
    TLink eLink_ = TLink::Down;
    QMap<quint16, TExchange> Open_;
    // Per QoS (3 only to catch a delivery at QoS 3): due from this step's bytes, and delivered.
    QList<TDue> Due_[4];
    QList<TDelivery> Got_[4];
    QSet<QString> Sent_;
    QSet<QString> DeliveredQos1_;
    QList<TSent> Recent_;
};

class TSession
{
public:
    explicit TSession(uint8_t bSettings) : Oracle((bSettings & 0x01) ? plMQTT311 : plMQTT31, (bSettings & 0x02) != 0)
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
        Client->OnMsg = [this](QObject*, const QString& t, const QString& m, TMQTTQOSType eQos, bool fRetained) {
            iTextChars += t.size() + m.size();
            Oracle.DeliveredP({t, m, eQos, fRetained});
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
            if (bKind & 0x08) {
                // The broker repeats a QoS 1 or 2 PUBLISH with DUP and its identifier: a QoS 2
                // message awaiting release (odd argument) or one of the last it sent.
                const QList<TDeliveryOracle::TSent> Open = Oracle.OpenF();
                const QList<TDeliveryOracle::TSent>& From = (bArg & 1) && !Open.isEmpty() ? Open : Oracle.RecentF();
                if (From.isEmpty())
                    return {};
                const TDeliveryOracle::TSent& x = From[(bArg >> 1) % From.size()];
                xBroker.SendPublish(x.wID, x.x.sTopic, x.x.sMessage, x.x.eQos, true, x.x.fRetained);
                return xBroker.TxStream();
            }
            // A PUBLISH on a topic of the subscriptions at the QoS the argument chooses, with a
            // payload of its own, so that the oracle tells messages apart.
            const TMQTTQOSType eQos = static_cast<TMQTTQOSType>(bArg % 3);
            static const QString asPublished[] = {u"velm/a/value"_s, u"velm/b/value"_s, u"x"_s, u"y"_s};
            xBroker.SendPublish(quint16(1 + (bArg >> 2)), asPublished[(bArg >> 4) & 3], u"%1.5"_s.arg(++iPublished),
                                eQos, (bArg & 0x80) != 0, false);
            return xBroker.TxStream();
        }
        }
    }

    TDeliveryOracle Oracle;
    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    std::unique_ptr<TMQTTClient> Client;
    TMqttProtocolLevel eLevel = plMQTT31;
    TMQTTParser xCheck;
    TMQTTParser xBroker;
    TMqttHeader xLastHeader;
    int iHeaders = 0;
    int iConnectsWhenDisabled = 0;
    int iPublished = 0;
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
        const int iCloseRequests = Link.iCloseRequestsF();
        switch (bOp % 12) {
        case 0: {
            // Arbitrary broker bytes, in a piece of their own allocation so that a read past it
            // is caught.
            QByteArray xPiece = xIn.BytesF(bArg);
            xPiece.squeeze();
            if (Link.eStateF() == TState::Connected) {
                x.Oracle.BrokerSendsP(xPiece);
                Link.FeedP(xPiece);
            }
            break;
        }
        case 1:
            x.xClock.AdvanceP(qint64(bArg) * 50);
            break;
        case 2:
            if (Link.eStateF() == TState::Connecting) {
                Link.AcceptP();
                x.Oracle.LinkUpP();
            }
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
                if (!xAnswer.isEmpty()) {
                    x.Oracle.BrokerSendsP(xAnswer);
                    Link.FeedP(xAnswer);
                }
            }
            break;
        default:
            if (Client.Online())
                Client.Ping();
            break;
        }
        // The client closed the link (a failure, switching off or on) or it went.
        if (Link.iCloseRequestsF() != iCloseRequests)
            x.Oracle.ClientClosesP();
        if (Link.eStateF() != TState::Connected)
            x.Oracle.LinkGoneP();
        x.CheckP();
        x.Oracle.SettleP();
    }
    return 0;
}

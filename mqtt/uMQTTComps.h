#pragma once
// The MQTT client session and the stores it keeps between packets.

#include "mqtt/uMQTT.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <utility>

class QIODevice;

// ===== Packet and message stores =========================================================

// An outgoing packet kept until it is acknowledged, as the exact bytes that were sent.
class TMQTTPacket
{
public:
    TMQTTPacket();
    virtual ~TMQTTPacket();
    TMQTTPacket(const TMQTTPacket&) = delete;
    TMQTTPacket& operator=(const TMQTTPacket&) = delete;
    void Assign(const TMQTTPacket& From);

    quint16 ID = 0;
    QDateTime Stamp;
    // Ticks of 100 ms left until the next retry; 0: no retry pending.
    quint32 Counter = 0;
    // Repetitions in the current phase: of the packet, or of its PUBREL from the last PUBREC on.
    int Retries = 0;
    // True while the first acknowledgement is awaited; false once PUBREC came.
    bool Publishing = true;
    QByteArray Msg;
};

// A received QoS 2 message waiting for the broker's PUBREL.
class TMQTTMessage
{
public:
    TMQTTMessage();
    virtual ~TMQTTMessage();
    TMQTTMessage(const TMQTTMessage&) = delete;
    TMQTTMessage& operator=(const TMQTTMessage&) = delete;
    void Assign(const TMQTTMessage& From);

    quint16 ID = 0;
    QDateTime Stamp;
    QDateTime LastUsed;
    TMQTTQOSType Qos = qtAT_MOST_ONCE;
    bool Retained = false;
    quint32 Counter = 0;
    int Retries = 0;
    QString Topic;
    QString Message;
};

// An owning list searched linearly by message identifier; it holds a handful of entries.
template <class T> class TMQTTStore
{
public:
    TMQTTStore() : Stamp(QDateTime::currentDateTimeUtc()) {}
    virtual ~TMQTTStore() { Clear(); }
    TMQTTStore(const TMQTTStore&) = delete;
    TMQTTStore& operator=(const TMQTTStore&) = delete;

    int Count() const noexcept { return static_cast<int>(List.size()); }
    // nullptr when Index is out of range.
    T* GetItem(int Index) const noexcept { return Index >= 0 && Index < Count() ? List[Index] : nullptr; }
    // The store takes Value; the entry it replaces now belongs to the caller. Out of range:
    // nothing happens (and Value stays the caller's).
    void SetItem(int Index, T* Value) noexcept
    {
        if (Index >= 0 && Index < Count())
            List[Index] = Value;
    }
    void Clear()
    {
        const QList<T*> xOld = std::exchange(List, {});
        for (T* x : xOld)
            delete x;
    }
    void Assign(const TMQTTStore& From)
    {
        if (&From == this)
            return;
        Clear();
        for (const T* x : From.List) {
            T* xNew = new T;
            xNew->Assign(*x);
            List.append(xNew);
        }
    }
    // Takes the entry out without freeing it; the caller frees it.
    void Remove(T* aItem) noexcept
    {
        const qsizetype i = List.indexOf(aItem);
        if (i >= 0)
            List.removeAt(i);
    }

    QDateTime Stamp;

protected:
    T* FindF(quint16 anID) const noexcept
    {
        for (T* x : List)
            if (x->ID == anID)
                return x;
        return nullptr;
    }
    // The last entry with anID is removed and freed.
    void DeleteLastP(quint16 anID)
    {
        for (qsizetype i = List.size() - 1; i >= 0; --i)
            if (List[i]->ID == anID) {
                T* x = List.takeAt(i);
                delete x;
                return;
            }
    }
    T* AppendF(T* x)
    {
        List.append(x);
        return x;
    }

    QList<T*> List;
};

// Outgoing QoS 1 and 2 packets not yet acknowledged.
class TMQTTPacketStore : public TMQTTStore<TMQTTPacket>
{
public:
    // The new entry holds every byte of aMsg; there is no check for an existing identifier.
    TMQTTPacket* AddPacket(quint16 anID, const QByteArray& aMsg, quint32 aRetry, quint32 aCount);
    // Reads aMsg from its start whatever its position, and leaves it at its end.
    TMQTTPacket* AddPacket(quint16 anID, QIODevice& aMsg, quint32 aRetry, quint32 aCount);
    void DelPacket(quint16 anID) { DeleteLastP(anID); }
    TMQTTPacket* GetPacket(quint16 anID) const noexcept { return FindF(anID); }
};

// Received QoS 2 messages answered with PUBREC, waiting for PUBREL.
class TMQTTMessageStore : public TMQTTStore<TMQTTMessage>
{
public:
    TMQTTMessage* AddMsg(quint16 anID, const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos,
                         quint32 aRetry, quint32 aCount, bool aRetained);
    void DelMsg(quint16 anID) { DeleteLastP(anID); }
    TMQTTMessage* GetMsg(quint16 anID) const noexcept { return FindF(anID); }
};

// ===== end of packet and message stores ==================================================

// ===== Client session ====================================================================

#include "platform/OneShotTimer.h"
#include "platform/Transport.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

using TMQTTClientNotifyEvent = std::function<void(QObject* Sender)>;
using TMQTTClientDebugEvent = std::function<void(QObject* Sender, const QString& aStr)>;
// What a report is: a note of how things went (a new or continued session), or a problem the
// user must see (a refused link, a refused filter, a warning).
enum class TMqttReportKind
{
    Note,
    Problem,
};
using TMQTTClientReportEvent = std::function<void(QObject* Sender, const QString& sText, TMqttReportKind eKind)>;

// Topic levels: the text split at every "/"; empty levels count, an empty text is one level.
QStringList xTopicLevelsF(const QString& sText);
// MQTT filter matching with "+" and a trailing "#"; a "#" elsewhere is plain text.
bool fTopicMatchF(const QString& sFilter, const QString& sTopic);

// One MQTT 3.1 or 3.1.1 session to a broker: connects while enabled and reconnects 6 s after every
// loss, keeps the link alive, renews its subscriptions, carries out the QoS 1 and 2 handshakes
// both ways and re-sends unacknowledged packets on a 100 ms retry clock. It reaches the network
// and time only through its transport and its one-shot timers, so a test can supply both.
class TMQTTClient : public QObject
{
    Q_OBJECT

public:
    // The owner chooses the transport (plain or TLS, and how) and the timers; the client never
    // builds either itself, so that no link is made past the transport it was handed.
    TMQTTClient(QObject* anOwner, std::unique_ptr<TTransport> xLink, const TOneShotTimerFactory& NewTimerF);
    ~TMQTTClient() override;

    // Settings; most live in the parser, which writes them into CONNECT.
    QString ClientID() const { return Parser->ClientID; }
    void SetClientID(const QString& s) { Parser->ClientID = s; }
    quint16 KeepAlive() const { return Parser->KeepAlive(); }
    void SetKeepAlive(quint16 wSeconds) { Parser->SetKeepAlive(wSeconds); }
    int MaxRetries() const { return Parser->MaxRetries(); }
    // 0..65535; raises ERangeError otherwise and keeps the setting.
    void SetMaxRetries(qint64 iRetries);
    quint32 RetryTime() const { return Parser->RetryTime(); }
    // In 100 ms ticks, 0..65535; raises ERangeError otherwise and keeps the setting.
    void SetRetryTime(qint64 iTicks);
    bool Clean() const { return Parser->Clean; }
    void SetClean(bool f) { Parser->Clean = f; }
    bool AutoSubscribe() const { return FAutoSubscribe; }
    void SetAutoSubscribe(bool f) { FAutoSubscribe = f; }
    QString Username() const { return Parser->UserName; }
    void SetUsername(const QString& s) { Parser->UserName = s; }
    QString Password() const { return Parser->Password; }
    void SetPassword(const QString& s) { Parser->Password = s; }
    QString Host() const { return FHost; }
    void SetHost(const QString& s) { FHost = s; }
    int Port() const { return FPort; }
    // 1..65535; raises ERangeError otherwise and keeps the setting.
    void SetPort(int iPort);
    bool LocalBounce() const { return FLocalBounce; }
    void SetLocalBounce(bool f) { FLocalBounce = f; }
    // TLS or plain, and the certificates; counts from the next connect on.
    const TTransportOptions& LinkOptions() const { return FLinkOptions; }
    void SetLinkOptions(const TTransportOptions& xOptions) { FLinkOptions = xOptions; }
    // MQTT 3.1 (the default) or 3.1.1; counts from the next connect on.
    TMqttProtocolLevel ProtocolLevel() const { return Parser->ProtocolLevel(); }
    void SetProtocolLevel(TMqttProtocolLevel eLevel) { Parser->SetProtocolLevel(eLevel); }

    TMQTTClientIDEvent OnClientID;
    // Right before every connection attempt, reconnects included: the owner's last chance to
    // change host, port, link options or protocol level for it.
    TMQTTClientNotifyEvent OnConnecting;
    TMQTTClientDebugEvent OnDebug;
    // What the user should read whatever the debug level: how the broker answered where the
    // protocol leaves a choice (session present, a refused filter) and why a link failed. One
    // German sentence per call, with its kind.
    TMQTTClientReportEvent OnReport;
    TMQTTClientNotifyEvent OnOnline;
    TMQTTDisconnectEvent OnOffline;
    TMQTTClientNotifyEvent OnEnableChange;
    TMQTTFailureEvent OnFailure;
    TMQTTMsgEvent OnMsg;

    void Activate(bool Enable);
    bool Enabled() const { return FEnable; }
    bool Online() const { return FOnline; }
    // The next free identifier (1..65535, never 0); raises Exception when all are in flight.
    quint16 NextMessageID();
    void Subscribe(const QString& aTopic, TMQTTQOSType eQos);
    void Subscribe(const TMQTTTopicList& Topics);
    void Unsubscribe(const QString& aTopic);
    void Unsubscribe(const TMQTTTopicList& Topics);
    void Publish(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetain);
    void Ping();
    void SetWill(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetain);
    void Debug(const QString& aStr);
    void Report(const QString& sText, TMqttReportKind eKind = TMqttReportKind::Problem);

    // Owned parts; the owner reaches the parser's OnLog and OnHeader through Parser.
    const std::unique_ptr<TMQTTParser> Parser;
    const std::unique_ptr<TMQTTPacketStore> InFlight;
    const std::unique_ptr<TMQTTMessageStore> Releasables;
    // Subscribed filters; each integer packs the SUBSCRIBE's identifier (bits 31..16), the
    // filter's position in it (15..8; FF once acknowledged) and the QoS (7..0).
    TMQTTTopicList Subscriptions;

private:
    void ConnectAttemptP();
    void TransmitP(quint16 anID, int iRetry, const QByteArray& aPacket);
    void RetryTickP();
    // Starts the resting retry clock while online and enabled.
    void RetryClockWakeP();
    // The session-present flag of a 3.1.1 CONNACK weighed against what the client asked;
    // false when the link is being closed for it.
    bool SessionAnsweredF();
    void DeliverP(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetained);
    void MergeSubscriptionP(const QString& aTopic, quint32 iPacked);
    void DeleteSubscriptionP(const QString& aTopic);

    void HandleSessionConnected(const TTransportError& xError);
    void HandleSessionClosed(const TTransportError& xError);
    void HandleDataAvailable(const TTransportError& xError);
    // A failed attempt, once per reason until the next accepted connection.
    void ReportLinkErrorP(const TTransportError& xError, bool fWasOnline);
    void HandleConnAck(TMqttRcCode aCode);
    void HandlePublish(quint16 anID, const QString& aTopic, const QString& aMessage);
    void HandlePubAck(quint16 anID);
    void HandlePubRec(quint16 anID);
    void HandlePubRel(quint16 anID);
    void HandlePubComp(quint16 anID);
    void HandleSubAck(quint16 anID, const TMQTTQosArray& QosArray);
    void HandleUnsubAck(quint16 anID);
    void HandleProtocolError(const QString& sReason);

    quint16 FMessageID = 0;
    QString FHost;
    int FPort = 1883;
    bool FEnable = false;
    bool FOnline = false;
    bool FGraceful = false;
    bool FLocalBounce = false;
    bool FAutoSubscribe = false;
    TTransportOptions FLinkOptions;
    // The link failure reported last; the same one is not repeated every 6 s.
    TTransportError FReportedError;
    std::unique_ptr<TTransport> Link;
    // 1: connect, 2: keep-alive, 3: retry clock.
    std::unique_ptr<TOneShotTimer> xConnectTimer_;
    std::unique_ptr<TOneShotTimer> xKeepAliveTimer_;
    std::unique_ptr<TOneShotTimer> xRetryTimer_;
};

// One entry of TMQTTClient::Subscriptions, taken apart. The client keeps it packed beside the
// filter: bits 31..16 the identifier of the SUBSCRIBE whose SUBACK is awaited (0 once
// acknowledged), bits 15..8 the filter's position in that SUBSCRIBE (FF once acknowledged),
// bits 7..0 the QoS (the requested one, then the granted one). Read the entries through this
// type rather than by their bits.
struct TMQTTSubscriptionState
{
    quint16 wMessageID = 0;
    int iPosition = 0;
    TMQTTQOSType eQos = qtAT_MOST_ONCE;

    static TMQTTSubscriptionState FromPackedF(int iPacked) noexcept
    {
        const auto i = static_cast<quint32>(iPacked);
        return {static_cast<quint16>(i >> 16), static_cast<int>((i >> 8) & 0xFF), static_cast<TMQTTQOSType>(i & 3)};
    }
    // The broker granted the filter (its SUBACK arrived); eQos is the granted QoS then.
    bool fAcknowledgedF() const noexcept { return wMessageID == 0 && iPosition == 0xFF; }
};

// The state of sFilter in xClient's subscriptions (exact, case-sensitive text); false when
// the client holds no such filter.
bool fSubscriptionStateF(const TMQTTClient& xClient, const QString& sFilter, TMQTTSubscriptionState& xState);

// ===== end of client session =============================================================

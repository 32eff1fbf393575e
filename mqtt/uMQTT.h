#pragma once
// MQTT 3.1 ("MQIsdp", level 3) and 3.1.1 ("MQTT", level 4) packet codec: every encoder builds
// one whole packet in the transmit buffer and hands it to OnSend; Parse takes whatever bytes the transport delivered,
// keeps a partly received packet until the next call and reports each decoded packet
// through an event. Text on the wire is Windows-1252, one byte per character.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>

class QObject;
class TMQTTParser;

enum TMQTTMessageType : quint8
{
    mtReserved0 = 0,
    mtCONNECT = 1,
    mtCONNACK = 2,
    mtPUBLISH = 3,
    mtPUBACK = 4,
    mtPUBREC = 5,
    mtPUBREL = 6,
    mtPUBCOMP = 7,
    mtSUBSCRIBE = 8,
    mtSUBACK = 9,
    mtUNSUBSCRIBE = 10,
    mtUNSUBACK = 11,
    mtPINGREQ = 12,
    mtPINGRESP = 13,
    mtDISCONNECT = 14,
    mtReserved15 = 15
};

enum TMQTTQOSType : quint8
{
    qtAT_MOST_ONCE = 0,
    qtAT_LEAST_ONCE = 1,
    qtEXACTLY_ONCE = 2,
    qtReserved3 = 3,
    // Not a QoS: the return code of a refused filter in a SUBACK (MQTT 3.1.1).
    qtFAILURE = 0x80
};

// The protocol a CONNECT announces. 3.1 is the default: the brokers of the plants speak it.
enum TMqttProtocolLevel : quint8
{
    plMQTT31 = 3,
    plMQTT311 = 4
};

enum TMqttRcCode : quint8
{
    rcACCEPTED = 0,
    rcPROTOCOL = 1,
    rcIDENTIFIER = 2,
    rcSERVER = 3,
    rcUSER = 4,
    rcAUTHORISED = 5,
    rcReserved = 6
};

// rsPayload is never entered: a body is collected in rsVarHdr as a whole.
enum TRxState : quint8
{
    rsHdr = 0,
    rsLen = 1,
    rsVarHdr = 2,
    rsPayload = 3
};

enum TMqttFailure : quint8
{
    mfKeepalive = 0,
    mfMaxentries = 1
};

// The first byte of a packet, taken apart.
struct TMqttHeader
{
    TMQTTMessageType eMsgType = mtReserved15;
    bool fDup = false;
    TMQTTQOSType eQos = qtAT_MOST_ONCE;
    bool fRetain = false;

    static constexpr TMqttHeader FromByteF(quint8 b) noexcept
    {
        return TMqttHeader{static_cast<TMQTTMessageType>(b >> 4), (b & 0x08) != 0,
                           static_cast<TMQTTQOSType>((b & 0x06) >> 1), (b & 0x01) != 0};
    }
    constexpr quint8 ByteF() const noexcept
    {
        return static_cast<quint8>((eMsgType << 4) | (fDup ? 0x08 : 0) | ((eQos & 3) << 1) | (fRetain ? 0x01 : 0));
    }
    friend constexpr bool operator==(const TMqttHeader&, const TMqttHeader&) = default;
};

// A topic with the integer the list carries beside it (the requested QoS in a SUBSCRIBE,
// the client's packed subscription data in its own list). UNSUBSCRIBE ignores the integer.
struct TMQTTTopic
{
    QString sText;
    int iObject = 0;
    friend bool operator==(const TMQTTTopic&, const TMQTTTopic&) = default;
};
using TMQTTTopicList = QList<TMQTTTopic>;
using TMQTTQosArray = QList<TMQTTQOSType>;

// Events of the codec; Sender is the parser.
using TMQTTNotifyEvent = std::function<void(TMQTTParser* Sender)>;
using TMQTTStreamEvent = std::function<void(TMQTTParser* Sender, quint16 anID, int Retry, const QByteArray& aStream)>;
using TMQTTLogEvent = std::function<void(TMQTTParser* Sender, const TMqttHeader& xMh, quint16 anID,
                                         const QString& sTopic, const QString& sValue)>;
using TMQTTDebugEvent = std::function<void(TMQTTParser* Sender, const QString& aStr)>;
using TMQTTIDEvent = std::function<void(TMQTTParser* Sender, quint16 anID)>;
using TMQTTAckEvent = std::function<void(TMQTTParser* Sender, TMqttRcCode aCode)>;
using TMQTTSubAckEvent = std::function<void(TMQTTParser* Sender, quint16 anID, const TMQTTQosArray& QosArray)>;
using TMQTTPublishEvent =
    std::function<void(TMQTTParser* Sender, quint16 anID, const QString& aTopic, const QString& aMessage)>;
using TMQTTHeaderEvent = std::function<void(TMQTTParser* Sender, const TMqttHeader& xMh)>;
using TMQTTConnectEvent =
    std::function<void(TMQTTParser* Sender, const QString& Protocol, quint8 Version, const QString& ClientID,
                       const QString& UserName, const QString& Password, quint16 KeepAlive, bool Clean)>;
using TMQTTWillEvent = std::function<void(TMQTTParser* Sender, const QString& aTopic, const QString& aMessage,
                                          TMQTTQOSType Qos, bool aRetain)>;
using TMQTTSubscribeEvent = std::function<void(TMQTTParser* Sender, quint16 anID, const TMQTTTopicList& Topics)>;
using TMQTTUnsubscribeEvent = std::function<void(TMQTTParser* Sender, quint16 anID, const TMQTTTopicList& Topics)>;
// The input lost its framing (a remaining length longer than four bytes); the rest of that
// input was discarded. The owner should close the link.
using TMQTTProtocolErrorEvent = std::function<void(TMQTTParser* Sender, const QString& sReason)>;

// Events of the client session; Sender is the client.
using TMQTTMsgEvent = std::function<void(QObject* Sender, const QString& aTopic, const QString& aMessage,
                                         TMQTTQOSType Qos, bool aRetained)>;
using TMQTTDisconnectEvent = std::function<void(QObject* Sender, bool Graceful)>;
using TMQTTFailureEvent = std::function<void(QObject* Sender, TMqttFailure eReason, bool& CloseClient)>;
using TMQTTClientIDEvent = std::function<void(QObject* Sender, QString& aClientID)>;

// Display names, indexed by the ordinals of the enumerations.
extern const std::array<QString, 16> MsgTypeNames;
extern const std::array<QString, 4> QosNames;
extern const std::array<QString, 4> QosMarks;
extern const std::array<QString, 7> RcNames;
extern const std::array<QString, 2> FailureNames;

// The longest text, in characters, that OnLog receives.
inline constexpr int iLogTextMax = 100;
// The largest remaining length the four length bytes can carry.
inline constexpr int iMaxRemainingLength = 268435455;

// Text cut to iLogTextMax characters (97 and "...") with CR, LF and BS turned into spaces.
QString sLogTextF(const QString& s);
QString sMhTypeF(const TMqttHeader& xMh);
// "[Dup]", "[1+]"/"[=1]", "[RETAIN]" as the header has them; empty for a plain QoS 0 header.
QString sMhFlagsF(const TMqttHeader& xMh);

// Windows-1252 conversion: one byte per character; a character the code page lacks (and a
// byte the code page leaves undefined) becomes "?".
QString sAnsiTextF(QByteArrayView aBytes);
QByteArray xAnsiBytesF(QStringView sText);

// The remaining-length field of a fixed header (one to four bytes); ERangeError beyond
// iMaxRemainingLength or below 0.
QByteArray xRemainingLengthF(qsizetype iLength);

class TMQTTParser
{
public:
    TMQTTParser();
    virtual ~TMQTTParser();
    TMQTTParser(const TMQTTParser&) = delete;
    TMQTTParser& operator=(const TMQTTParser&) = delete;

    // Settings
    quint16 KeepAlive() const noexcept { return FKeepAlive; }
    // Also reloads the keep-alive countdown with the period in 100 ms ticks.
    void SetKeepAlive(quint16 wSeconds) noexcept;
    quint16 RetryTime() const noexcept { return FRetryTime; }
    void SetRetryTime(quint16 wTicks) noexcept { FRetryTime = wTicks; }
    quint16 MaxRetries() const noexcept { return FMaxRetries; }
    void SetMaxRetries(quint16 wRetries) noexcept { FMaxRetries = wRetries; }
    TMqttProtocolLevel ProtocolLevel() const noexcept { return FProtocolLevel; }
    // Read by SendConnect, SendPubRel and the CONNACK decoder.
    void SetProtocolLevel(TMqttProtocolLevel eLevel) noexcept { FProtocolLevel = eLevel; }
    // The session-present flag of the last CONNACK; always false at level 3, where the byte is
    // unused.
    bool SessionPresent() const noexcept { return FSessionPresent; }
    // The will flag is set exactly when both topic and message are non-empty.
    void SetWill(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetain);
    bool WillFlag() const noexcept { return FWillFlag; }

    // A new connection: forgets a partly received packet. May be called from an event
    // handler during Parse; the rest of that input is then dropped.
    void Reset();
    // Polled every 100 ms; false exactly once, KeepAlive seconds after the last packet.
    bool CheckKeepAlive() noexcept;
    quint32 KeepAliveCount() const noexcept { return FKeepAliveCount; }
    TRxState RxState() const noexcept { return FRxState; }
    void Debug(const QString& aStr);
    void DoLogP(const TMqttHeader& xHeader, quint16 anID, const QString& sTopic, const QString& sValue);

    // Receiving: bytes in any pieces; a packet cut off at the end of one call is finished
    // with the next call's bytes.
    void Parse(QByteArrayView aStream);
    void Parse(const QByteArray& aStream) { Parse(QByteArrayView(aStream)); }
    void Parse(const QString& aStr);

    // Encoders. At level 4 a password without a user name is left out of CONNECT (3.1.1
    // forbids it) and a repeated PUBREL carries no DUP flag (its flags are fixed). Each raises
    // ERangeError (before anything is sent) for a string longer than
    // 65535 bytes or a packet longer than iMaxRemainingLength.
    void SendConnect(const QString& aClientID, const QString& aUsername, const QString& aPassword, quint16 aKeepAlive,
                     bool aClean);
    void SendPublish(quint16 anID, const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aDup,
                     bool aRetain);
    void SendPing();
    void SendDisconnect();
    void SendSubscribe(quint16 anID, const QString& aTopic, TMQTTQOSType eQos);
    void SendSubscribe(quint16 anID, const TMQTTTopicList& Topics);
    void SendUnsubscribe(quint16 anID, const QString& aTopic);
    void SendUnsubscribe(quint16 anID, const TMQTTTopicList& Topics);
    void SendPubAck(quint16 anID);
    void SendPubRec(quint16 anID);
    void SendPubRel(quint16 anID, bool aDup = false);
    void SendPubComp(quint16 anID);
    // Broker side.
    void SendConnAck(TMqttRcCode eCode);
    void SendSubAck(quint16 anID, const TMQTTQosArray& aeQos);
    void SendUnsubAck(quint16 anID);
    void SendPingResp();

    // The last encoded packet; valid until the next encoder runs.
    const QByteArray& TxStream() const noexcept { return FTxStream; }

    // Header of the packet being received; during OnPublish that of the PUBLISH delivered.
    TMqttHeader xMh;
    QString UserName;
    QString Password;
    QString WillTopic;
    QString WillMessage;
    bool WillRetain = false;
    TMQTTQOSType WillQos = qtAT_LEAST_ONCE;
    QString ClientID;
    bool Clean = false;

    // Events used by the client and its owner.
    TMQTTStreamEvent OnSend;
    TMQTTAckEvent OnConnAck;
    TMQTTSubAckEvent OnSubAck;
    TMQTTIDEvent OnPubAck;
    TMQTTIDEvent OnPubRel;
    TMQTTIDEvent OnPubRec;
    TMQTTIDEvent OnPubComp;
    TMQTTIDEvent OnUnsubAck;
    TMQTTNotifyEvent OnPingResp;
    TMQTTPublishEvent OnPublish;
    TMQTTHeaderEvent OnHeader;
    TMQTTLogEvent OnLog;
    TMQTTProtocolErrorEvent OnProtocolError;
    // Broker-side events and the debug event; the client leaves them unassigned.
    TMQTTConnectEvent OnConnect;
    TMQTTWillEvent OnSetWill;
    TMQTTSubscribeEvent OnSubscribe;
    TMQTTUnsubscribeEvent OnUnsubscribe;
    TMQTTNotifyEvent OnPing;
    TMQTTNotifyEvent OnDisconnect;
    TMQTTDebugEvent OnDebug;

private:
    class TReader;
    void DecodeBodyP(const char* pBody, qsizetype iSize);
    void DecodePublishP(TReader& xRd);
    void DecodeConnectP(TReader& xRd);
    void DecodeSubscribeP(TReader& xRd);
    void DecodeUnsubscribeP(TReader& xRd);
    void ZeroLengthP();
    char* BeginPacketP(quint8 bFirst, qsizetype iRemaining);
    void FinishPacketP(quint16 anID);
    void SendIdPacketP(quint8 bFirst, quint16 anID);

    QByteArray FTxStream;
    QByteArray FRxStream;
    quint32 FKeepAliveCount = 0;
    quint16 FKeepAlive = 10;
    bool FWillFlag = false;
    bool FSessionPresent = false;
    TMqttProtocolLevel FProtocolLevel = plMQTT31;
    TRxState FRxState = rsHdr;
    int FRxMult = 0;
    int FRxVal = 0;
    int FRxLenBytes = 0;
    quint16 FMaxRetries = 8;
    quint16 FRetryTime = 60;
    // Counts Reset calls, so that Parse notices one made by an event handler.
    quint32 FResetCount = 0;
};

#include "mqtt/uMQTTComps.h"

#include "platform/SysUtils.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

// ===== Packet and message stores =========================================================

// Stamps in UTC: the same moment, without the time-zone lookup that local time costs on every
// packet (several microseconds and a file status call each).
TMQTTPacket::TMQTTPacket() : Stamp(QDateTime::currentDateTimeUtc()) {}

TMQTTPacket::~TMQTTPacket() = default;

void TMQTTPacket::Assign(const TMQTTPacket& From)
{
    ID = From.ID;
    Stamp = From.Stamp;
    Counter = From.Counter;
    Retries = From.Retries;
    Publishing = From.Publishing;
    Msg = From.Msg;
}

TMQTTMessage::TMQTTMessage() : Stamp(QDateTime::currentDateTimeUtc()), LastUsed(Stamp) {}

TMQTTMessage::~TMQTTMessage() = default;

void TMQTTMessage::Assign(const TMQTTMessage& From)
{
    ID = From.ID;
    Stamp = From.Stamp;
    LastUsed = From.LastUsed;
    Qos = From.Qos;
    Retained = From.Retained;
    Counter = From.Counter;
    Retries = From.Retries;
    Topic = From.Topic;
    Message = From.Message;
}

TMQTTPacket* TMQTTPacketStore::AddPacket(quint16 anID, const QByteArray& aMsg, quint32 aRetry, quint32 aCount)
{
    auto* x = new TMQTTPacket;
    x->ID = anID;
    x->Counter = aCount;
    x->Retries = static_cast<int>(aRetry);
    x->Msg = aMsg;
    return AppendF(x);
}

TMQTTPacket* TMQTTPacketStore::AddPacket(quint16 anID, QIODevice& aMsg, quint32 aRetry, quint32 aCount)
{
    if (!aMsg.isSequential())
        aMsg.seek(0);
    const QByteArray xBytes = aMsg.readAll();
    return AddPacket(anID, xBytes, aRetry, aCount);
}

TMQTTMessage* TMQTTMessageStore::AddMsg(quint16 anID, const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos,
                                        quint32 aRetry, quint32 aCount, bool aRetained)
{
    auto* x = new TMQTTMessage;
    x->ID = anID;
    x->Topic = aTopic;
    x->Message = aMessage;
    x->Qos = eQos;
    x->Counter = aCount;
    x->Retries = static_cast<int>(aRetry);
    x->Retained = aRetained;
    return AppendF(x);
}

// ===== end of packet and message stores ==================================================

// ===== Client session ====================================================================

#include "platform/SysUtils.h"
#include "platform/Transport.h"

#include <algorithm>
#include <bitset>
#include <memory>

namespace {

// Delays of the connect timer: the first attempt after Activate(true), later ones after a loss.
constexpr int iFirstConnectDelayMs = 100;
constexpr int iReconnectDelayMs = 6000;
// One tick of the retry clock; RetryTime counts these.
constexpr int iRetryTickMs = 100;
// A PINGREQ goes out when nothing was sent for three quarters of the keep-alive period.
constexpr int iKeepAliveMsPerSecond = 750;

bool fNeedsAckF(quint8 bFirst)
{
    const TMqttHeader xMh = TMqttHeader::FromByteF(bFirst);
    return (xMh.eQos == qtAT_LEAST_ONCE || xMh.eQos == qtEXACTLY_ONCE) &&
           (xMh.eMsgType == mtPUBLISH || xMh.eMsgType == mtSUBSCRIBE || xMh.eMsgType == mtUNSUBSCRIBE);
}

// Marks a stored packet as a repetition. MQTT 3.1.1 fixes the flags of SUBSCRIBE and
// UNSUBSCRIBE (a strict broker closes the link on a DUP there); only a PUBLISH carries it.
void SetDupP(QByteArray& aPacket, TMqttProtocolLevel eLevel)
{
    if (aPacket.isEmpty())
        return;
    if (eLevel >= plMQTT311 && (static_cast<quint8>(aPacket[0]) >> 4) != mtPUBLISH)
        return;
    aPacket[0] = static_cast<char>(static_cast<quint8>(aPacket[0]) | 0x08);
}

// A client identifier every 3.1.1 broker must take: 1 to 23 letters and digits. Brokers may
// take others, many do; the log says so beforehand, so that a refusal can be understood.
bool fPortableClientIdF(const QString& sClientID)
{
    if (sClientID.isEmpty() || sClientID.size() > 23)
        return false;
    return std::all_of(sClientID.cbegin(), sClientID.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

} // namespace

QStringList xTopicLevelsF(const QString& sText)
{
    return sText.split(u'/');
}

bool fTopicMatchF(const QString& sFilter, const QString& sTopic)
{
    const QStringList F = xTopicLevelsF(sFilter);
    const QStringList T = xTopicLevelsF(sTopic);
    const bool H = F.last() == u"#"_s;
    if (!H && F.size() != T.size())
        return false;
    if (H && (F.size() > T.size() + 1 || F.size() < 1))
        return false;
    for (qsizetype i = 0; i < F.size(); ++i) {
        if (i >= T.size())
            return H;
        if (i == F.size() - 1 && F[i] == u"#"_s)
            return true;
        if (F[i] == u"+"_s)
            continue;
        if (F[i] != T[i])
            return false;
    }
    return true;
}

TMQTTClient::TMQTTClient(QObject* anOwner, std::unique_ptr<TTransport> xLink, const TOneShotTimerFactory& NewTimerF)
    : QObject(anOwner), Parser(std::make_unique<TMQTTParser>()), InFlight(std::make_unique<TMQTTPacketStore>()),
      Releasables(std::make_unique<TMQTTMessageStore>()), Link(std::move(xLink)), xConnectTimer_(NewTimerF()),
      xKeepAliveTimer_(NewTimerF()), xRetryTimer_(NewTimerF())
{
    Parser->SetKeepAlive(10);
    Parser->OnSend = [this](TMQTTParser*, quint16 anID, int Retry, const QByteArray& aStream) {
        TransmitP(anID, Retry, aStream);
    };
    Parser->OnConnAck = [this](TMQTTParser*, TMqttRcCode aCode) { HandleConnAck(aCode); };
    Parser->OnPublish = [this](TMQTTParser*, quint16 anID, const QString& aTopic, const QString& aMessage) {
        HandlePublish(anID, aTopic, aMessage);
    };
    Parser->OnSubAck = [this](TMQTTParser*, quint16 anID, const TMQTTQosArray& QosArray) {
        HandleSubAck(anID, QosArray);
    };
    Parser->OnUnsubAck = [this](TMQTTParser*, quint16 anID) { HandleUnsubAck(anID); };
    Parser->OnPubAck = [this](TMQTTParser*, quint16 anID) { HandlePubAck(anID); };
    Parser->OnPubRel = [this](TMQTTParser*, quint16 anID) { HandlePubRel(anID); };
    Parser->OnPubRec = [this](TMQTTParser*, quint16 anID) { HandlePubRec(anID); };
    Parser->OnPubComp = [this](TMQTTParser*, quint16 anID) { HandlePubComp(anID); };
    Parser->OnProtocolError = [this](TMQTTParser*, const QString& sReason) { HandleProtocolError(sReason); };

    Link->OnSessionConnected = [this](const TTransportError& xError) { HandleSessionConnected(xError); };
    Link->OnSessionClosed = [this](const TTransportError& xError) { HandleSessionClosed(xError); };
    Link->OnDataAvailable = [this](const TTransportError& xError) { HandleDataAvailable(xError); };

    xConnectTimer_->OnTimer = [this] { ConnectAttemptP(); };
    xKeepAliveTimer_->OnTimer = [this] { Ping(); };
    xRetryTimer_->OnTimer = [this] { RetryTickP(); };
}

TMQTTClient::~TMQTTClient()
{
    Releasables->Clear();
    InFlight->Clear();
    xConnectTimer_->StopP();
    xKeepAliveTimer_->StopP();
    xRetryTimer_->StopP();
    // The transport reports nothing while it is destroyed, so no event reaches the owner.
    Link->OnSessionConnected = nullptr;
    Link->OnSessionClosed = nullptr;
    Link->OnDataAvailable = nullptr;
    Link.reset();
}

void TMQTTClient::SetMaxRetries(qint64 iRetries)
{
    if (iRetries < 0 || iRetries > 65535)
        throw ERangeError(u"MaxRetries must lie between 0 and 65535, not %1"_s.arg(iRetries));
    Parser->SetMaxRetries(static_cast<quint16>(iRetries));
}

void TMQTTClient::SetRetryTime(qint64 iTicks)
{
    if (iTicks < 0 || iTicks > 65535)
        throw ERangeError(u"RetryTime must lie between 0 and 65535, not %1"_s.arg(iTicks));
    Parser->SetRetryTime(static_cast<quint16>(iTicks));
}

void TMQTTClient::SetPort(int iPort)
{
    if (iPort < 1 || iPort > 65535)
        throw ERangeError(u"The broker port must lie between 1 and 65535, not %1"_s.arg(iPort));
    FPort = iPort;
}

void TMQTTClient::Activate(bool Enable)
{
    if (Enable == FEnable)
        return;
    FEnable = Enable;
    // The link's own failures must not keep the client from switching (the owner cannot act
    // on them); the close report still follows from the transport.
    try {
        if (Link->fConnectedF()) {
            Parser->SendDisconnect();
            FGraceful = true;
        }
        Link->CloseDelayedP();
    } catch (const std::exception& e) {
        Debug(u"Disconnect failed: "_s + QString::fromUtf8(e.what()));
    }
    if (Enable) {
        xConnectTimer_->StartP(iFirstConnectDelayMs);
    } else {
        xConnectTimer_->StopP();
        xKeepAliveTimer_->StopP();
        xRetryTimer_->StopP();
    }
    if (OnEnableChange)
        OnEnableChange(this);
}

void TMQTTClient::ConnectAttemptP()
{
    if (OnConnecting)
        OnConnecting(this);
    Debug(u"Connecting to "_s + FHost + u" on Port "_s + QString::number(FPort));
    try {
        Link->ConnectP(FHost, static_cast<quint16>(FPort), FLinkOptions);
    } catch (const std::exception& e) {
        // A transport that is still closing reports the close later, which schedules the next
        // attempt; one that refused at once would report nothing, so try again in any case.
        Debug(u"Connect failed: "_s + QString::fromUtf8(e.what()));
        if (FEnable)
            xConnectTimer_->StartP(iReconnectDelayMs);
    }
}

quint16 TMQTTClient::NextMessageID()
{
    const quint16 wID = FMessageID == 65535 ? 1 : static_cast<quint16>(FMessageID + 1);
    if (!InFlight->GetPacket(wID))
        return FMessageID = wID;
    // Rare: collect the identifiers in flight once instead of searching the store per candidate.
    std::bitset<65536> xUsed;
    for (int i = 0; i < InFlight->Count(); ++i)
        xUsed.set(InFlight->GetItem(i)->ID);
    quint16 wNext = wID;
    for (int i = 0; i < 65535; ++i) {
        if (!xUsed.test(wNext))
            return FMessageID = wNext;
        wNext = wNext == 65535 ? 1 : static_cast<quint16>(wNext + 1);
    }
    throw Exception(u"All 65535 message identifiers are waiting for an acknowledgement"_s);
}

void TMQTTClient::MergeSubscriptionP(const QString& aTopic, quint32 iPacked)
{
    for (TMQTTTopic& xEntry : Subscriptions)
        if (xEntry.sText == aTopic) {
            xEntry.iObject = static_cast<int>(iPacked);
            return;
        }
    Subscriptions.append(TMQTTTopic{aTopic, static_cast<int>(iPacked)});
}

void TMQTTClient::DeleteSubscriptionP(const QString& aTopic)
{
    for (qsizetype i = Subscriptions.size() - 1; i >= 0; --i)
        if (Subscriptions[i].sText == aTopic) {
            Subscriptions.removeAt(i);
            return;
        }
}

void TMQTTClient::Subscribe(const QString& aTopic, TMQTTQOSType eQos)
{
    if (aTopic.isEmpty())
        return;
    const quint16 wID = NextMessageID();
    MergeSubscriptionP(aTopic, (quint32(wID) << 16) | quint32(eQos & 3));
    Parser->SendSubscribe(wID, aTopic, eQos);
}

void TMQTTClient::Subscribe(const TMQTTTopicList& Topics)
{
    // A SUBSCRIBE must carry at least one filter; brokers close the link on an empty one.
    if (Topics.isEmpty())
        return;
    // Topics may be Subscriptions itself, which the merge changes.
    const TMQTTTopicList xTopics = Topics;
    const quint16 wID = NextMessageID();
    for (qsizetype i = 0; i < xTopics.size(); ++i) {
        const quint32 iQos = quint32(xTopics[i].iObject) & 3;
        MergeSubscriptionP(xTopics[i].sText, i <= 254 ? (quint32(wID) << 16) | (quint32(i) << 8) | iQos : iQos);
    }
    Parser->SendSubscribe(wID, xTopics);
}

void TMQTTClient::Unsubscribe(const QString& aTopic)
{
    if (aTopic.isEmpty())
        return;
    DeleteSubscriptionP(aTopic);
    Parser->SendUnsubscribe(NextMessageID(), aTopic);
}

void TMQTTClient::Unsubscribe(const TMQTTTopicList& Topics)
{
    if (&Topics == &Subscriptions) {
        Parser->SendUnsubscribe(NextMessageID(), u"#"_s);
        return;
    }
    // An UNSUBSCRIBE must carry at least one filter.
    if (Topics.isEmpty())
        return;
    for (const TMQTTTopic& xEntry : Topics)
        DeleteSubscriptionP(xEntry.sText);
    Parser->SendUnsubscribe(NextMessageID(), Topics);
}

void TMQTTClient::Publish(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetain)
{
    if (FLocalBounce && OnMsg) {
        const bool fMatch = std::any_of(Subscriptions.cbegin(), Subscriptions.cend(),
                                        [&](const TMQTTTopic& x) { return fTopicMatchF(x.sText, aTopic); });
        if (fMatch)
            OnMsg(this, aTopic, aMessage, eQos, false);
    }
    Parser->SendPublish(NextMessageID(), aTopic, aMessage, eQos, false, aRetain);
}

void TMQTTClient::Ping()
{
    Parser->SendPing();
}

void TMQTTClient::SetWill(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetain)
{
    Parser->SetWill(aTopic, aMessage, eQos, aRetain);
}

void TMQTTClient::Debug(const QString& aStr)
{
    if (OnDebug)
        OnDebug(this, aStr);
}

void TMQTTClient::Report(const QString& sText, TMqttReportKind eKind)
{
    if (OnReport)
        OnReport(this, sText, eKind);
}

void TMQTTClient::TransmitP(quint16 anID, int iRetry, const QByteArray& aPacket)
{
    // Offline packets are dropped; subscriptions are renewed and publications are the
    // owner's to repeat.
    if (!Link->fConnectedF() || aPacket.isEmpty())
        return;
    xKeepAliveTimer_->StopP();
    if (KeepAlive() > 0)
        xKeepAliveTimer_->StartP(int(KeepAlive()) * iKeepAliveMsPerSecond);
    const quint8 bFirst = static_cast<quint8>(aPacket[0]);
    const bool fStored = fNeedsAckF(bFirst) && anID > 0;
    if (fStored) {
        InFlight->AddPacket(anID, aPacket, static_cast<quint32>(iRetry), RetryTime());
        RetryClockWakeP();
    }
    // Every packet passes here: the text is only built for a listener.
    if (OnDebug)
        Debug(u"Send "_s + MsgTypeNames[bFirst >> 4] + u" "_s +
              (fStored ? u"New Message("_s + QString::number(anID) + u")"_s : QString()));
    // No yield after sending: the bytes are on the socket already, and handing the processor
    // to the broker here only delays what this handler does next (the delivery after a PUBACK).
    Link->SendP(aPacket);
}

void TMQTTClient::RetryTickP()
{
    for (int i = InFlight->Count() - 1; i >= 0; --i) {
        TMQTTPacket* xPacket = InFlight->GetItem(i);
        // A handler may have emptied the store meanwhile.
        if (!xPacket || xPacket->Counter == 0)
            continue;
        if (--xPacket->Counter > 0)
            continue;
        ++xPacket->Retries;
        if (xPacket->Retries > MaxRetries()) {
            bool fCloseClient = true;
            if (OnFailure)
                OnFailure(this, mfMaxentries, fCloseClient);
            if (fCloseClient)
                Link->CloseDelayedP();
        } else if (xPacket->Publishing) {
            InFlight->Remove(xPacket);
            const std::unique_ptr<TMQTTPacket> xOld(xPacket);
            Debug(u"Message "_s + QString::number(xOld->ID) + u" done."_s);
            Debug(u"Re-issuing Message "_s + QString::number(xOld->ID) + u" Retry "_s + QString::number(xOld->Retries));
            SetDupP(xOld->Msg, ProtocolLevel());
            TransmitP(xOld->ID, xOld->Retries, xOld->Msg);
        } else {
            Debug(u"Re-issuing PUBREL Message "_s + QString::number(xPacket->ID) + u" Retry "_s +
                  QString::number(xPacket->Retries));
            xPacket->Counter = RetryTime();
            Parser->SendPubRel(xPacket->ID, true);
        }
    }
    // The clock rests once nothing waits for an acknowledgement: an idle program is not woken
    // ten times a second for an empty scan. A handler may have switched the client off.
    if (FOnline && FEnable && InFlight->Count() > 0)
        xRetryTimer_->StartP(iRetryTickMs);
}

void TMQTTClient::RetryClockWakeP()
{
    // A resting clock starts with a full tick: the first scan of a new packet comes one tick
    // after it was sent, the latest moment a running clock would have made it.
    if (FOnline && FEnable && !xRetryTimer_->fActiveF())
        xRetryTimer_->StartP(iRetryTickMs);
}

void TMQTTClient::ReportLinkErrorP(const TTransportError& xError, bool fWasOnline)
{
    if (!xError.fFailedF())
        return;
    // A link that was online ends with the owner's own line (OnOffline). An attempt that fails
    // says why, once per reason.
    if (fWasOnline || xError == FReportedError)
        return;
    FReportedError = xError;
    const QString sWhere = FHost + u':' + QString::number(FPort) + (FLinkOptions.fTls ? u" (TLS)"_s : QString());
    const QString sAgain = FEnable ? u" Neuer Versuch in %1 s."_s.arg(iReconnectDelayMs / 1000) : QString();
    Report(u"Keine Verbindung zum Broker %1: %2."_s.arg(sWhere, xError.sText) + sAgain);
}

void TMQTTClient::HandleSessionConnected(const TTransportError& xError)
{
    if (xError.fFailedF())
        return;
    FGraceful = false;
    Parser->Reset();
    if (ClientID().isEmpty()) {
        QString sClientID = u"CID"_s + Link->sLocalPortF();
        if (OnClientID)
            OnClientID(this, sClientID);
        SetClientID(sClientID);
    }
    if (Clean()) {
        InFlight->Clear();
        Releasables->Clear();
    }
    if (ProtocolLevel() >= plMQTT311) {
        // Most brokers take longer identifiers: a note; a broker that refuses it says so in its
        // CONNACK, which is a problem.
        if (!fPortableClientIdF(ClientID()))
            Report(u"Die Client-Kennung \"%1\" besteht nicht nur aus höchstens 23 Buchstaben und Ziffern; ein "
                   "Broker nach MQTT 3.1.1 darf sie ablehnen."_s.arg(ClientID()),
                   TMqttReportKind::Note);
        if (Username().isEmpty() && !Password().isEmpty())
            Report(u"Kennwort ohne Benutzernamen: MQTT 3.1.1 erlaubt das nicht, das Kennwort wird nicht gesendet."_s);
    }
    const bool fPasswordSent = !Password().isEmpty() && (ProtocolLevel() < plMQTT311 || !Username().isEmpty());
    if (fPasswordSent && !FLinkOptions.fTls && !Link->fPeerOnThisMachineF())
        Report(u"Warnung: das MQTT-Passwort geht unverschlüsselt an %1:%2, einen Rechner im Netz; mit TLS wäre es "
               "geschützt."_s.arg(FHost)
                   .arg(FPort));
    Parser->SendConnect(ClientID(), Username(), Password(), KeepAlive(), Clean());
}

void TMQTTClient::HandleSessionClosed(const TTransportError& xError)
{
    xKeepAliveTimer_->StopP();
    xRetryTimer_->StopP();
    const bool fWasOnline = std::exchange(FOnline, false);
    ReportLinkErrorP(xError, fWasOnline);
    if (fWasOnline && OnOffline)
        OnOffline(this, FGraceful);
    if (FEnable)
        xConnectTimer_->StartP(iReconnectDelayMs);
}

void TMQTTClient::HandleDataAvailable(const TTransportError& xError)
{
    if (!xError.fFailedF())
        Parser->Parse(QByteArrayView(Link->ReceiveAllF()));
}

void TMQTTClient::HandleProtocolError(const QString& sReason)
{
    // Without framing nothing further on this link can be read; a new link starts clean.
    Debug(u"Protocol error: "_s + sReason);
    Link->CloseDelayedP();
}

void TMQTTClient::HandleConnAck(TMqttRcCode aCode)
{
    Debug(u"Connection "_s + RcNames[qMin<int>(aCode, rcReserved)]);
    if (aCode != rcACCEPTED) {
        if (ProtocolLevel() >= plMQTT311 && aCode == rcPROTOCOL)
            Report(u"Der Broker lehnt MQTT 3.1.1 ab (Protokollstufe 4 nicht angenommen)."_s);
        else if (aCode == rcIDENTIFIER)
            Report(u"Der Broker lehnt die Client-Kennung \"%1\" ab."_s.arg(ClientID()));
        Activate(false);
        return;
    }
    if (ProtocolLevel() >= plMQTT311 && !SessionAnsweredF())
        return;
    FOnline = true;
    FGraceful = false;
    FReportedError = {};
    // Packets kept from the session before wait for their acknowledgement again.
    if (InFlight->Count() > 0)
        RetryClockWakeP();
    if (OnOnline)
        OnOnline(this);
    if (FAutoSubscribe && !Subscriptions.isEmpty()) {
        // OnOnline or the renewal itself may change the list.
        const TMQTTTopicList xTopics = Subscriptions;
        try {
            // Subscribe stores the new identifier: the filter waits for this SUBACK now, also one
            // acknowledged in an earlier session (this broker may not know it) and one declared
            // before connecting.
            for (const TMQTTTopic& xEntry : xTopics)
                Subscribe(xEntry.sText, static_cast<TMQTTQOSType>(xEntry.iObject & 3));
        } catch (const std::exception& e) {
            // Raised inside the socket's report; the owner learns of it here and the next
            // connection tries again.
            Debug(u"Renewing the subscriptions failed: "_s + QString::fromUtf8(e.what()));
        }
    }
}

bool TMQTTClient::SessionAnsweredF()
{
    const bool fPresent = Parser->SessionPresent();
    if (Clean()) {
        if (fPresent) {
            // A broker that keeps a session the client asked to clear does not follow the
            // protocol; nothing it sends on this link can be trusted.
            Report(u"Der Broker meldet eine fortgesetzte Sitzung, obwohl eine neue verlangt war; "
                   "die Verbindung wird getrennt."_s);
            Link->CloseDelayedP();
            return false;
        }
        Report(u"Neue Sitzung beim Broker (MQTT 3.1.1)."_s, TMqttReportKind::Note);
        return true;
    }
    if (fPresent) {
        Report(u"Sitzung beim Broker fortgesetzt (MQTT 3.1.1, Sitzung vorhanden)."_s, TMqttReportKind::Note);
        return true;
    }
    // The broker holds nothing of an earlier session: it will neither acknowledge the packets
    // still waiting nor release the messages it sent at QoS 2, so they are dropped and said.
    const int iOut = InFlight->Count();
    const int iIn = Releasables->Count();
    InFlight->Clear();
    Releasables->Clear();
    if (iOut + iIn > 0)
        Report(u"Der Broker hat keine Sitzung mehr (MQTT 3.1.1, Sitzung nicht vorhanden): %1 unbestätigte "
               "gesendete und %2 unfreigegebene empfangene Nachrichten verworfen."_s.arg(iOut)
                   .arg(iIn));
    else
        Report(u"Neue Sitzung beim Broker (MQTT 3.1.1, Sitzung nicht vorhanden)."_s, TMqttReportKind::Note);
    return true;
}

void TMQTTClient::DeliverP(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetained)
{
    if (!OnMsg)
        return;
    // The owner's failure to handle one message must not break the session.
    try {
        OnMsg(this, aTopic, aMessage, eQos, aRetained);
    } catch (const std::exception& e) {
        Debug(u"Delivery of a message on "_s + aTopic + u" failed: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        Debug(u"Delivery of a message on "_s + aTopic + u" failed"_s);
    }
}

void TMQTTClient::HandlePublish(quint16 anID, const QString& aTopic, const QString& aMessage)
{
    const TMqttHeader xMh = Parser->xMh;
    try {
        switch (xMh.eQos) {
        case qtAT_MOST_ONCE:
            DeliverP(aTopic, aMessage, qtAT_MOST_ONCE, xMh.fRetain);
            break;
        case qtAT_LEAST_ONCE:
            Parser->SendPubAck(anID);
            DeliverP(aTopic, aMessage, qtAT_LEAST_ONCE, xMh.fRetain);
            break;
        case qtEXACTLY_ONCE:
            Parser->SendPubRec(anID);
            if (!Releasables->GetMsg(anID)) {
                Releasables->AddMsg(anID, aTopic, aMessage, qtEXACTLY_ONCE, 0, 0, xMh.fRetain);
                Debug(u"Message "_s + QString::number(anID) + u" stored and idle."_s);
            } else {
                Debug(u"Message "_s + QString::number(anID) + u" already stored."_s);
            }
            break;
        case qtReserved3:
        case qtFAILURE:
            break;
        }
    } catch (const std::exception& e) {
        Debug(u"Handling of message "_s + QString::number(anID) + u" failed: "_s + QString::fromUtf8(e.what()));
    }
}

void TMQTTClient::HandlePubAck(quint16 anID)
{
    InFlight->DelPacket(anID);
    if (OnDebug)
        Debug(u"ACK Message "_s + QString::number(anID) + u" done."_s);
}

void TMQTTClient::HandlePubRec(quint16 anID)
{
    const QString sID = QString::number(anID);
    TMQTTPacket* xPacket = InFlight->GetPacket(anID);
    // Only a QoS 2 PUBLISH is recorded: a PUBREC that names a SUBSCRIBE in flight must not turn
    // it into a packet that is repeated as PUBREL and never renewed.
    if (xPacket) {
        const TMqttHeader xMh =
            TMqttHeader::FromByteF(xPacket->Msg.isEmpty() ? 0 : static_cast<quint8>(xPacket->Msg[0]));
        if (xMh.eMsgType != mtPUBLISH || xMh.eQos != qtEXACTLY_ONCE)
            xPacket = nullptr;
    }
    if (xPacket) {
        // The PUBREL answered now starts a phase of its own with all of its retries: those the
        // PUBLISH used, up to running out of them, are not taken from it. A repeated PUBREC
        // starts it again, since the PUBREL goes out in answer at once.
        xPacket->Counter = RetryTime();
        xPacket->Retries = 0;
        if (xPacket->Publishing) {
            xPacket->Publishing = false;
            Debug(u"REC Message "_s + sID + u" recorded."_s);
        } else {
            Debug(u"REC Message "_s + sID + u" already recorded."_s);
        }
    } else {
        Debug(u"REC Message "_s + sID + u" not found."_s);
    }
    Parser->SendPubRel(anID, false);
}

void TMQTTClient::HandlePubRel(quint16 anID)
{
    const QString sID = QString::number(anID);
    if (TMQTTMessage* xFound = Releasables->GetMsg(anID)) {
        Debug(u"REL Message "_s + sID + u" publishing @ "_s + QosNames[xFound->Qos & 3]);
        // Out of the store before delivery: a failing or re-entrant handler must neither
        // deliver it twice nor keep the PUBCOMP back.
        Releasables->Remove(xFound);
        const std::unique_ptr<TMQTTMessage> xMsg(xFound);
        DeliverP(xMsg->Topic, xMsg->Message, xMsg->Qos, xMsg->Retained);
        Debug(u"REL Message "_s + sID + u" removed from storage."_s);
    } else {
        Debug(u"REL Message "_s + sID + u" has been already removed from storage."_s);
    }
    Parser->SendPubComp(anID);
}

void TMQTTClient::HandlePubComp(quint16 anID)
{
    InFlight->DelPacket(anID);
    Debug(u"COMP Message "_s + QString::number(anID) + u" done."_s);
}

void TMQTTClient::HandleSubAck(quint16 anID, const TMQTTQosArray& QosArray)
{
    InFlight->DelPacket(anID);
    Debug(u"Message "_s + QString::number(anID) + u" done."_s);
    const qsizetype iLast = std::min<qsizetype>(QosArray.size() - 1, 254);
    for (qsizetype p = 0; p <= iLast; ++p)
        for (qsizetype i = Subscriptions.size() - 1; i >= 0; --i) {
            const quint32 iPacked = static_cast<quint32>(Subscriptions[i].iObject);
            if ((iPacked >> 16) != anID || ((iPacked >> 8) & 0xFF) != quint32(p))
                continue;
            if (QosArray[p] == qtFAILURE) {
                // A refused filter is not kept: renewing it after a reconnect would only be
                // refused again.
                Report(u"Der Broker lehnt das Abonnement \"%1\" ab (SUBACK 0x80)."_s.arg(Subscriptions[i].sText));
                Subscriptions.removeAt(i);
            } else if (QosArray[p] == qtReserved3) {
                // No QoS 3 exists; what the broker granted is unknown, so nothing is recorded
                // as granted.
                Report(u"Der Broker beantwortet das Abonnement \"%1\" mit dem ungültigen Rückgabecode 3; es gilt "
                       "als abgelehnt."_s.arg(Subscriptions[i].sText));
                Subscriptions.removeAt(i);
            } else {
                Subscriptions[i].iObject = static_cast<int>(0xFF00u | quint32(QosArray[p] & 3));
            }
        }
}

void TMQTTClient::HandleUnsubAck(quint16 anID)
{
    InFlight->DelPacket(anID);
    Debug(u"Message "_s + QString::number(anID) + u" done."_s);
}

// ===== end of client session =============================================================

bool fSubscriptionStateF(const TMQTTClient& xClient, const QString& sFilter, TMQTTSubscriptionState& xState)
{
    for (const TMQTTTopic& xEntry : xClient.Subscriptions)
        if (xEntry.sText == sFilter) {
            xState = TMQTTSubscriptionState::FromPackedF(xEntry.iObject);
            return true;
        }
    return false;
}

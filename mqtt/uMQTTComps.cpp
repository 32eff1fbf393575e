#include "mqtt/uMQTTComps.h"

#include "platform/SysUtils.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

// ===== Packet and message stores =========================================================

TMQTTPacket::TMQTTPacket() : Stamp(QDateTime::currentDateTime()) {}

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

TMQTTMessage::TMQTTMessage() : Stamp(QDateTime::currentDateTime()), LastUsed(Stamp) {}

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

TMQTTMessage* TMQTTMessageStore::AddMsg(quint16 anID, const QString& aTopic, const QString& aMessage,
                                        TMQTTQOSType eQos, quint32 aRetry, quint32 aCount, bool aRetained)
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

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
template <class T>
class TMQTTStore
{
public:
    TMQTTStore() : Stamp(QDateTime::currentDateTime()) {}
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

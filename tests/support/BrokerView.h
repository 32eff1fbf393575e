#pragma once
// What a broker reads of the packets a client sent over a scripted transport, one line each:
//   CONNECT [<client id> ]<user>:<password>
//   SUB <filter>[ q<requested QoS>]
//   UNSUB <filter>
//   PUB <topic>=<payload> q<QoS>[ retained]
// The brief form leaves out the client identifier and the requested QoS, for tests that do
// not look at them.

#include "mqtt/uMQTT.h"
#include "platform/fake/FakeTransport.h"

#include <QStringList>
#include <utility>

class TBrokerView
{
public:
    enum class TForm
    {
        Brief,
        Full
    };

    explicit TBrokerView(TForm eForm = TForm::Full)
    {
        using namespace Qt::Literals::StringLiterals;
        const bool fFull = eForm == TForm::Full;
        Codec.OnSubscribe = [this, fFull](TMQTTParser*, quint16, const TMQTTTopicList& Topics) {
            for (const TMQTTTopic& t : Topics)
                Packets.append(u"SUB "_s + t.sText + (fFull ? u" q"_s + QString::number(t.iObject) : QString()));
        };
        Codec.OnUnsubscribe = [this](TMQTTParser*, quint16, const TMQTTTopicList& Topics) {
            for (const TMQTTTopic& t : Topics)
                Packets.append(u"UNSUB "_s + t.sText);
        };
        Codec.OnPublish = [this](TMQTTParser* p, quint16, const QString& sTopic, const QString& sMsg) {
            Packets.append(u"PUB "_s + sTopic + u'=' + sMsg + u" q"_s + QString::number(p->xMh.eQos) +
                           (p->xMh.fRetain ? u" retained"_s : QString()));
        };
        Codec.OnConnect = [this, fFull](TMQTTParser*, const QString&, quint8, const QString& sClientID,
                                        const QString& sUser, const QString& sPassword, quint16, bool) {
            Packets.append(u"CONNECT "_s + (fFull ? sClientID + u' ' : QString()) + sUser + u':' + sPassword);
        };
    }

    // The packets sent since the last call.
    QStringList TakeF(TFakeTransport& Link)
    {
        for (const QByteArray& b : Link.TakeSentF())
            Codec.Parse(b);
        return std::exchange(Packets, {});
    }

private:
    TMQTTParser Codec;
    QStringList Packets;
};

// A PUBLISH at QoS 0 as the broker sends it to the client, for a scripted transport to feed.
inline QByteArray BrokerPublishF(const QString& sTopic, const QString& sPayload, bool fRetain = false)
{
    const QByteArray sT = sTopic.toUtf8();
    QByteArray sBody;
    sBody.append(char(sT.size() >> 8)).append(char(sT.size() & 0xFF)).append(sT).append(sPayload.toUtf8());
    QByteArray x;
    x.append(char(0x30 | (fRetain ? 1 : 0)));
    qsizetype n = sBody.size();
    do {
        char b = char(n % 128);
        n /= 128;
        if (n > 0)
            b = char(b | 0x80);
        x.append(b);
    } while (n > 0);
    return x + sBody;
}

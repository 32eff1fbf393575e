// libFuzzer target for the MQTT receiver. Input: four bytes that choose the sizes of the
// pieces the stream is cut into (cyclically; 0 means the whole rest), then the stream.
//
// Besides the sanitizers it checks:
// - the pieces give the same events as the whole stream, up to the first framing error (after
//   which each input's rest is dropped by design);
// - every decoded packet that the program's own encoders can express, encoded again and
//   decoded, gives the same event.
// Each field of an event is written with its length in front, so that bytes moving from one
// field to the next (user to password, topic to message) change the event.

#include "mqtt/uMQTT.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString sEventF(QStringView sKind, std::initializer_list<QString> Fields)
{
    QString s = sKind.toString();
    for (const QString& x : Fields)
        s += u' ' + QString::number(x.size()) + u':' + x;
    return s;
}

QString sTopicsF(const TMQTTTopicList& x)
{
    QString s;
    for (const TMQTTTopic& t : x)
        s += sEventF(u"", {t.sText, QString::number(t.iObject)});
    return s;
}

// The packets of the first decoding, encoded again by the program's encoders, and the events
// they must give when decoded.
struct TEncodedAgain
{
    TMQTTParser Encoder;
    QByteArray Stream;
    QStringList Expected;
    // A CONNECT's will comes before its CONNECT event and is encoded with it.
    std::optional<QString> sWillEvent;
    QString sWillTopic;
    QString sWillMessage;
    TMQTTQOSType eWillQos = qtAT_MOST_ONCE;
    bool fWillRetain = false;

    void AddP(const QString& sEvent)
    {
        Stream += Encoder.TxStream();
        Expected << sEvent;
    }
};

// Records every event in Events; with xAgain, also encodes what it can again.
void BindP(TMQTTParser& xParser, QStringList& Events, TEncodedAgain* xAgain)
{
    auto fAdd = [&Events](const QString& s) { Events << s; };
    xParser.OnHeader = [fAdd](TMQTTParser*, const TMqttHeader& h) { fAdd(u"h"_s + QString::number(h.ByteF())); };
    xParser.OnConnAck = [fAdd, xAgain](TMQTTParser*, TMqttRcCode e) {
        const QString s = sEventF(u"connack", {RcNames.at(e)});
        fAdd(s);
        if (xAgain) {
            xAgain->Encoder.SendConnAck(e);
            xAgain->AddP(s);
        }
    };
    xParser.OnPublish = [fAdd, xAgain](TMQTTParser* p, quint16 id, const QString& t, const QString& m) {
        const TMqttHeader h = p->xMh;
        const QString s = sEventF(u"publish", {QString::number(id), t, m, QString::number(h.ByteF() & 0x0F)});
        fAdd(s);
        // A body shorter than four bytes is ignored on receipt: an empty topic without
        // identifier and with at most one character of message does not come back.
        const bool fId = h.eQos == qtAT_LEAST_ONCE || h.eQos == qtEXACTLY_ONCE;
        if (xAgain && 2 + t.size() + (fId ? 2 : 0) + m.size() >= 4) {
            xAgain->Encoder.SendPublish(id, t, m, h.eQos, h.fDup, h.fRetain);
            xAgain->AddP(s);
        }
    };
    using TSendId = std::function<void(TMQTTParser&, quint16)>;
    auto fId = [fAdd, xAgain](const char16_t* pName, TSendId xSend) {
        return [fAdd, xAgain, pName, xSend](TMQTTParser*, quint16 id) {
            const QString s = sEventF(QStringView(pName), {QString::number(id)});
            fAdd(s);
            if (xAgain) {
                xSend(xAgain->Encoder, id);
                xAgain->AddP(s);
            }
        };
    };
    xParser.OnPubAck = fId(u"puback", [](TMQTTParser& x, quint16 id) { x.SendPubAck(id); });
    xParser.OnPubRec = fId(u"pubrec", [](TMQTTParser& x, quint16 id) { x.SendPubRec(id); });
    xParser.OnPubRel = fId(u"pubrel", [](TMQTTParser& x, quint16 id) { x.SendPubRel(id); });
    xParser.OnPubComp = fId(u"pubcomp", [](TMQTTParser& x, quint16 id) { x.SendPubComp(id); });
    xParser.OnUnsubAck = fId(u"unsuback", [](TMQTTParser& x, quint16 id) { x.SendUnsubAck(id); });
    xParser.OnSubAck = [fAdd, xAgain](TMQTTParser*, quint16 id, const TMQTTQosArray& q) {
        QString sQos;
        for (TMQTTQOSType e : q)
            sQos += e == qtFAILURE ? u"F"_s : QString::number(int(e));
        const QString s = sEventF(u"suback", {QString::number(id), sQos});
        fAdd(s);
        if (xAgain) {
            xAgain->Encoder.SendSubAck(id, q);
            xAgain->AddP(s);
        }
    };
    auto fBare = [fAdd, xAgain](const char16_t* pName, void (TMQTTParser::*xSend)()) {
        return [fAdd, xAgain, pName, xSend](TMQTTParser*) {
            const QString s = QString::fromUtf16(pName);
            fAdd(s);
            if (xAgain) {
                (xAgain->Encoder.*xSend)();
                xAgain->AddP(s);
            }
        };
    };
    xParser.OnPingResp = fBare(u"pingresp", &TMQTTParser::SendPingResp);
    xParser.OnPing = fBare(u"ping", &TMQTTParser::SendPing);
    xParser.OnDisconnect = fBare(u"disconnect", &TMQTTParser::SendDisconnect);
    xParser.OnSetWill = [fAdd, xAgain](TMQTTParser*, const QString& t, const QString& m, TMQTTQOSType q, bool r) {
        const QString s = sEventF(u"will", {t, m, QString::number(int(q)), r ? u"r"_s : u"-"_s});
        fAdd(s);
        if (xAgain) {
            xAgain->sWillEvent = s;
            xAgain->sWillTopic = t;
            xAgain->sWillMessage = m;
            xAgain->eWillQos = q;
            xAgain->fWillRetain = r;
        }
    };
    xParser.OnConnect = [fAdd, xAgain](TMQTTParser*, const QString& sProtocol, quint8 v, const QString& sClient,
                                       const QString& sUser, const QString& sPassword, quint16 k, bool fClean) {
        const QString s = sEventF(u"connect", {sProtocol, QString::number(v), sClient, sUser, sPassword,
                                               QString::number(k), fClean ? u"c"_s : u"-"_s});
        fAdd(s);
        if (!xAgain)
            return;
        const std::optional<QString> sWill = std::exchange(xAgain->sWillEvent, std::nullopt);
        // The encoders speak 3.1 and 3.1.1 only, set the will flag only for a topic and a
        // message, and leave a password without user out at 3.1.1.
        std::optional<TMqttProtocolLevel> eLevel;
        if (sProtocol == u"MQIsdp"_s && v == 3)
            eLevel = plMQTT31;
        else if (sProtocol == u"MQTT"_s && v == 4)
            eLevel = plMQTT311;
        if (!eLevel || (sWill && (xAgain->sWillTopic.isEmpty() || xAgain->sWillMessage.isEmpty())) ||
            (*eLevel == plMQTT311 && sUser.isEmpty() && !sPassword.isEmpty()))
            return;
        TMQTTParser& xEnc = xAgain->Encoder;
        xEnc.SetProtocolLevel(*eLevel);
        xEnc.Clean = fClean;
        if (sWill)
            xEnc.SetWill(xAgain->sWillTopic, xAgain->sWillMessage, xAgain->eWillQos, xAgain->fWillRetain);
        else
            xEnc.SetWill(QString(), QString(), qtAT_MOST_ONCE, false);
        xEnc.SendConnect(sClient, sUser, sPassword, k, fClean);
        xEnc.SetProtocolLevel(plMQTT31);
        if (sWill) {
            xAgain->Stream += xEnc.TxStream();
            xAgain->Expected << *sWill << s;
        } else {
            xAgain->AddP(s);
        }
    };
    auto fTopics = [fAdd, xAgain](const char16_t* pName, bool fSubscribe) {
        return [fAdd, xAgain, pName, fSubscribe](TMQTTParser*, quint16 id, const TMQTTTopicList& x) {
            const QString s = sEventF(QStringView(pName), {QString::number(id), sTopicsF(x)});
            fAdd(s);
            if (xAgain) {
                if (fSubscribe)
                    xAgain->Encoder.SendSubscribe(id, x);
                else
                    xAgain->Encoder.SendUnsubscribe(id, x);
                xAgain->AddP(s);
            }
        };
    };
    xParser.OnSubscribe = fTopics(u"subscribe", true);
    xParser.OnUnsubscribe = fTopics(u"unsubscribe", false);
    xParser.OnProtocolError = [fAdd](TMQTTParser*, const QString&) { fAdd(u"ERROR"_s); };
}

QStringList xUpToErrorF(const QStringList& x)
{
    const qsizetype i = x.indexOf(u"ERROR"_s);
    return i < 0 ? x : x.first(i + 1);
}

QStringList xWithoutHeadersF(const QStringList& x)
{
    QStringList Out;
    for (const QString& s : x)
        if (!s.startsWith(u'h'))
            Out << s;
    return Out;
}

// A finding shows both event lists before the run ends.
void CheckSameP(const char* pWhat, const QStringList& x, const QStringList& y)
{
    if (x == y)
        return;
    std::fprintf(stderr, "%s differ:\n--- %s\n+++ %s\n", pWhat, qPrintable(x.join(u"\n    "_s)),
                 qPrintable(y.join(u"\n    "_s)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize < 4)
        return 0;
    const uint8_t* pCuts = pData;
    const char* pStream = reinterpret_cast<const char*>(pData + 4);
    const qsizetype n = static_cast<qsizetype>(iSize - 4);

    QStringList xWhole;
    TEncodedAgain xAgain;
    {
        TMQTTParser xParser;
        BindP(xParser, xWhole, &xAgain);
        xParser.Parse(QByteArrayView(pStream, n));
    }

    QStringList xPieces;
    {
        TMQTTParser xParser;
        BindP(xParser, xPieces, nullptr);
        qsizetype iPos = 0;
        for (int k = 0; iPos < n; k = (k + 1) % 4) {
            const qsizetype iPiece = pCuts[k] == 0 ? n - iPos : std::min<qsizetype>(pCuts[k], n - iPos);
            // Each piece in its own allocation, so that a read past it is caught.
            QByteArray xPiece(pStream + iPos, iPiece);
            xPiece.squeeze();
            xParser.Parse(QByteArrayView(xPiece));
            iPos += iPiece;
        }
    }
    CheckSameP("whole and pieces", xUpToErrorF(xWhole), xUpToErrorF(xPieces));

    QStringList xDecodedAgain;
    {
        TMQTTParser xParser;
        BindP(xParser, xDecodedAgain, nullptr);
        xParser.Parse(QByteArrayView(xAgain.Stream));
    }
    CheckSameP("decoded and encoded again", xAgain.Expected, xWithoutHeadersF(xDecodedAgain));
    return 0;
}

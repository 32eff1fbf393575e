// libFuzzer target for the MQTT receiver. Input: four bytes that choose the sizes of the
// pieces the stream is cut into (cyclically; 0 means the whole rest), then the stream.
// Besides the sanitizers, it checks that the pieces give the same events as the whole stream,
// up to the first framing error (after which each input's rest is dropped by design).

#include "mqtt/uMQTT.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

void BindP(TMQTTParser& xParser, QStringList& xEvents)
{
    auto fAdd = [&xEvents](QString s) { xEvents << std::move(s); };
    xParser.OnHeader = [fAdd](TMQTTParser*, const TMqttHeader& h) { fAdd(u"h"_s + QString::number(h.ByteF())); };
    xParser.OnConnAck = [fAdd](TMQTTParser*, TMqttRcCode e) { fAdd(RcNames.at(e)); };
    xParser.OnPublish = [fAdd](TMQTTParser* p, quint16 id, const QString& t, const QString& m) {
        fAdd(QString::number(id) + u'|' + t + u'|' + m + u'|' + sMhFlagsF(p->xMh));
    };
    auto fId = [fAdd](const char16_t* pName) {
        return [fAdd, pName](TMQTTParser*, quint16 id) { fAdd(QString::fromUtf16(pName) + QString::number(id)); };
    };
    xParser.OnPubAck = fId(u"ack");
    xParser.OnPubRec = fId(u"rec");
    xParser.OnPubRel = fId(u"rel");
    xParser.OnPubComp = fId(u"comp");
    xParser.OnUnsubAck = fId(u"unsuback");
    xParser.OnSubAck = [fAdd](TMQTTParser*, quint16 id, const TMQTTQosArray& q) {
        QString s = u"suback"_s + QString::number(id);
        for (TMQTTQOSType e : q)
            s += e == qtFAILURE ? u"FAILURE"_s : QosNames.at(e);
        fAdd(s);
    };
    xParser.OnPingResp = [fAdd](TMQTTParser*) { fAdd(u"pingresp"_s); };
    xParser.OnPing = [fAdd](TMQTTParser*) { fAdd(u"ping"_s); };
    xParser.OnDisconnect = [fAdd](TMQTTParser*) { fAdd(u"disc"_s); };
    xParser.OnConnect = [fAdd](TMQTTParser*, const QString& a, quint8 v, const QString& b, const QString& c,
                               const QString& d, quint16 k, bool f) {
        fAdd(a + b + c + d + QString::number(v) + QString::number(k) + (f ? u"c"_s : u"k"_s));
    };
    xParser.OnSetWill = [fAdd](TMQTTParser*, const QString& t, const QString& m, TMQTTQOSType q, bool r) {
        fAdd(t + m + QosNames.at(q) + (r ? u"r"_s : u"p"_s));
    };
    auto fTopics = [fAdd](TMQTTParser*, quint16 id, const TMQTTTopicList& x) {
        QString s = QString::number(id);
        for (const TMQTTTopic& t : x)
            s += t.sText + QString::number(t.iObject);
        fAdd(s);
    };
    xParser.OnSubscribe = fTopics;
    xParser.OnUnsubscribe = fTopics;
    xParser.OnProtocolError = [fAdd](TMQTTParser*, const QString&) { fAdd(u"ERROR"_s); };
}

QStringList xUpToErrorF(const QStringList& x)
{
    const qsizetype i = x.indexOf(u"ERROR"_s);
    return i < 0 ? x : x.first(i + 1);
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
    {
        TMQTTParser xParser;
        BindP(xParser, xWhole);
        xParser.Parse(QByteArrayView(pStream, n));
    }

    QStringList xPieces;
    {
        TMQTTParser xParser;
        BindP(xParser, xPieces);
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

    if (xUpToErrorF(xWhole) != xUpToErrorF(xPieces))
        std::abort();
    return 0;
}

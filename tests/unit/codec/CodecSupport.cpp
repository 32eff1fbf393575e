#include "tests/unit/codec/CodecSupport.h"

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace CodecTest {

QByteArray xHexF(const char* pHex)
{
    QByteArray x;
    int iNibbles = 0;
    int iByte = 0;
    bool fComment = false;
    for (const char* p = pHex; *p; ++p) {
        const char c = *p;
        if (fComment) {
            fComment = c != '\n';
            continue;
        }
        if (c == '#') {
            fComment = true;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\t' || c == '|')
            continue;
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        if (v < 0)
            throw std::invalid_argument(std::string("bad hex text: ") + pHex);
        iByte = iByte * 16 + v;
        if (++iNibbles == 2) {
            x.append(static_cast<char>(iByte));
            iNibbles = 0;
            iByte = 0;
        }
    }
    if (iNibbles != 0)
        throw std::invalid_argument(std::string("odd number of hex digits: ") + pHex);
    return x;
}

QString sHexF(const QByteArray& x)
{
    return QString::fromLatin1(x.toHex(' ').toUpper());
}

namespace {
QString sQosListF(const TMQTTQosArray& x)
{
    QStringList s;
    for (TMQTTQOSType e : x)
        s << QString::number(e);
    return u"("_s + s.join(u',') + u")"_s;
}
QString sTopicsF(const TMQTTTopicList& x)
{
    QStringList s;
    for (const TMQTTTopic& t : x)
        s << u"'"_s + t.sText + u"':"_s + QString::number(t.iObject);
    return u"("_s + s.join(u',') + u")"_s;
}
} // namespace

TRecorder::TRecorder(TMQTTParser& xParser, bool fHeaders)
{
    auto fAdd = [this](const QString& s) { Events << s; };
    xParser.OnSend = [this](TMQTTParser*, quint16, int, const QByteArray& x) { Sent << x; };
    if (fHeaders)
        xParser.OnHeader = [fAdd](TMQTTParser*, const TMqttHeader& h) {
            fAdd(u"header %1%2"_s.arg(sMhTypeF(h), sMhFlagsF(h)));
        };
    xParser.OnConnAck = [fAdd](TMQTTParser*, TMqttRcCode e) { fAdd(u"connack "_s + RcNames[e]); };
    xParser.OnPublish = [fAdd, &xParser](TMQTTParser* pSender, quint16 id, const QString& t, const QString& m) {
        fAdd(u"publish %1 '%2' '%3' qos%4%5%6"_s.arg(id)
                 .arg(t, m)
                 .arg(pSender->xMh.eQos)
                 .arg(pSender->xMh.fRetain ? u" retain" : u"")
                 .arg(pSender == &xParser ? u"" : u" other sender"));
    };
    xParser.OnPubAck = [fAdd](TMQTTParser*, quint16 id) { fAdd(u"puback %1"_s.arg(id)); };
    xParser.OnPubRec = [fAdd](TMQTTParser*, quint16 id) { fAdd(u"pubrec %1"_s.arg(id)); };
    xParser.OnPubRel = [fAdd](TMQTTParser*, quint16 id) { fAdd(u"pubrel %1"_s.arg(id)); };
    xParser.OnPubComp = [fAdd](TMQTTParser*, quint16 id) { fAdd(u"pubcomp %1"_s.arg(id)); };
    xParser.OnUnsubAck = [fAdd](TMQTTParser*, quint16 id) { fAdd(u"unsuback %1"_s.arg(id)); };
    xParser.OnSubAck = [fAdd](TMQTTParser*, quint16 id, const TMQTTQosArray& q) {
        fAdd(u"suback %1 %2"_s.arg(id).arg(sQosListF(q)));
    };
    xParser.OnPingResp = [fAdd](TMQTTParser*) { fAdd(u"pingresp"_s); };
    xParser.OnPing = [fAdd](TMQTTParser*) { fAdd(u"pingreq"_s); };
    xParser.OnDisconnect = [fAdd](TMQTTParser*) { fAdd(u"disconnect"_s); };
    xParser.OnConnect = [fAdd](TMQTTParser*, const QString& sProt, quint8 v, const QString& sId, const QString& sUser,
                               const QString& sPass, quint16 k, bool c) {
        fAdd(u"connect '%1' %2 '%3' '%4' '%5' %6 %7"_s.arg(sProt)
                 .arg(v)
                 .arg(sId, sUser, sPass)
                 .arg(k)
                 .arg(c ? u"clean" : u"keep"));
    };
    xParser.OnSetWill = [fAdd](TMQTTParser*, const QString& t, const QString& m, TMQTTQOSType q, bool r) {
        fAdd(u"will '%1' '%2' qos%3 %4"_s.arg(t, m).arg(q).arg(r ? u"retain" : u"plain"));
    };
    xParser.OnSubscribe = [fAdd](TMQTTParser*, quint16 id, const TMQTTTopicList& x) {
        fAdd(u"subscribe %1 %2"_s.arg(id).arg(sTopicsF(x)));
    };
    xParser.OnUnsubscribe = [fAdd](TMQTTParser*, quint16 id, const TMQTTTopicList& x) {
        fAdd(u"unsubscribe %1 %2"_s.arg(id).arg(sTopicsF(x)));
    };
    xParser.OnProtocolError = [fAdd](TMQTTParser*, const QString& s) { fAdd(u"error "_s + s); };
}

} // namespace CodecTest

#include "mqtt/uMQTT.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

const std::array<QString, 16> MsgTypeNames = {u"Reserved"_s,  u"CONNECT"_s,  u"CONNACK"_s,     u"PUBLISH"_s,
                                              u"PUBACK"_s,    u"PUBREC"_s,   u"PUBREL"_s,      u"PUBCOMP"_s,
                                              u"SUBSCRIBE"_s, u"SUBACK"_s,   u"UNSUBSCRIBE"_s, u"UNSUBACK"_s,
                                              u"PINGREQ"_s,   u"PINGRESP"_s, u"DISCONNECT"_s,  u"Reserved15"_s};
const std::array<QString, 4> QosNames = {u"AT_MOST_ONCE"_s, u"AT_LEAST_ONCE"_s, u"EXACTLY_ONCE"_s, u"RESERVED"_s};
const std::array<QString, 4> QosMarks = {QString(), u"1+"_s, u"=1"_s, QString()};
const std::array<QString, 7> RcNames = {u"ACCEPTED"_s,
                                        u"PROTOCOL UNACCEPTABLE"_s,
                                        u"IDENTIFIER REJECTED"_s,
                                        u"SERVER UNAVILABLE"_s,
                                        u"BAD LOGIN"_s,
                                        u"NOT AUTHORISED"_s,
                                        u"RESERVED"_s};
const std::array<QString, 2> FailureNames = {u"KEEP ALIVE TIMEOUT"_s, u"MAX RETRIES EXCEEDED"_s};

// ---------------------------------------------------------------------------------------
// Windows-1252

namespace {

// Unicode of the bytes 80..9F; 0 where the code page defines no character.
constexpr char16_t acCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct TAnsiTable
{
    char16_t acToUnicode[256];
    constexpr TAnsiTable() : acToUnicode{}
    {
        for (int i = 0; i < 256; ++i)
            acToUnicode[i] = static_cast<char16_t>(i);
        for (int i = 0; i < 32; ++i)
            acToUnicode[0x80 + i] = acCp1252High[i] ? acCp1252High[i] : u'?';
    }
};
constexpr TAnsiTable xAnsiTable;

// Bytes of the characters: those above FF all lie in 0100..02FF and 2000..21FF.
struct TAnsiReverse
{
    char acLow[0x100];   // 00..FF: themselves, but 80..9F have no character
    char acLatin[0x200]; // 0100..02FF
    char acPunct[0x200]; // 2000..21FF
    constexpr TAnsiReverse() : acLow{}, acLatin{}, acPunct{}
    {
        for (int i = 0; i < 0x100; ++i)
            acLow[i] = i >= 0x80 && i < 0xA0 ? '?' : static_cast<char>(i);
        for (int i = 0; i < 0x200; ++i)
            acLatin[i] = acPunct[i] = '?';
        for (int i = 0; i < 32; ++i) {
            const char16_t c = acCp1252High[i];
            if (c >= 0x100 && c < 0x300)
                acLatin[c - 0x100] = static_cast<char>(0x80 + i);
            else if (c >= 0x2000 && c < 0x2200)
                acPunct[c - 0x2000] = static_cast<char>(0x80 + i);
        }
    }
};
constexpr TAnsiReverse xAnsiReverse;

// The byte of one character outside 00..7F and A0..FF.
char cAnsiHighF(char16_t c) noexcept
{
    if (c >= 0x100 && c < 0x300)
        return xAnsiReverse.acLatin[c - 0x100];
    if (c >= 0x2000 && c < 0x2200)
        return xAnsiReverse.acPunct[c - 0x2000];
    return '?';
}

// True when every character is one byte of its own value (00..7F, A0..FF). Branch-free, so
// that it vectorises: most texts take the fast paths below.
bool fAllPlainF(const char16_t* p, qsizetype n) noexcept
{
    unsigned iOther = 0;
    for (qsizetype i = 0; i < n; ++i)
        iOther |= static_cast<unsigned>(p[i] > 0xFF) | static_cast<unsigned>(static_cast<char16_t>(p[i] - 0x80) < 0x20);
    return iOther == 0;
}

// Bytes the text takes in Windows-1252: one per code point (a surrogate pair is one "?").
qsizetype iAnsiLenF(QStringView s) noexcept
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    if (fAllPlainF(p, n))
        return n;
    qsizetype iPairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (QChar::isHighSurrogate(p[i]) && QChar::isLowSurrogate(p[i + 1])) {
            ++iPairs;
            ++i;
        }
    return n - iPairs;
}

// Writes iAnsiLenF(s) bytes.
char* AnsiWriteF(QStringView s, char* d) noexcept
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    if (fAllPlainF(p, n)) {
        for (qsizetype i = 0; i < n; ++i)
            d[i] = static_cast<char>(p[i]);
        return d + n;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x100) {
            *d++ = xAnsiReverse.acLow[c];
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            *d++ = '?';
            ++i;
        } else {
            *d++ = cAnsiHighF(c);
        }
    }
    return d;
}

QString AnsiToTextF(const char* p, qsizetype n)
{
    if (n <= 0)
        return QString();
    const auto* b = reinterpret_cast<const quint8*>(p);
    // Only 80..9F differ from Latin-1; the test is branch-free so that it vectorises.
    unsigned iHigh = 0;
    for (qsizetype i = 0; i < n; ++i)
        iHigh |= static_cast<unsigned>(static_cast<quint8>(b[i] - 0x80) < 0x20);
    if (!iHigh)
        return QString::fromLatin1(p, n);
    QString s(n, Qt::Uninitialized);
    auto* d = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = xAnsiTable.acToUnicode[b[i]];
    return s;
}

inline bool fBlankF(char c) noexcept
{
    return static_cast<quint8>(c) <= 32;
}

inline int iRemLenBytesF(qsizetype i) noexcept
{
    return i < 128 ? 1 : i < 16384 ? 2 : i < 2097152 ? 3 : 4;
}

char* PutRemainingLengthF(char* d, qsizetype i) noexcept
{
    do {
        quint8 b = static_cast<quint8>(i & 0x7F);
        i >>= 7;
        if (i > 0)
            b |= 0x80;
        *d++ = static_cast<char>(b);
    } while (i > 0);
    return d;
}

void CheckRemainingLengthP(qsizetype i)
{
    if (i < 0 || i > iMaxRemainingLength)
        throw ERangeError(u"MQTT packet body of %1 bytes is longer than the remaining length can express"_s.arg(i));
}

inline char* PutWordF(char* d, quint16 w) noexcept
{
    d[0] = static_cast<char>(w >> 8);
    d[1] = static_cast<char>(w & 0xFF);
    return d + 2;
}

// A string with its two-byte length; iLen from iAnsiLenF.
inline char* PutStringF(char* d, QStringView s, qsizetype iLen) noexcept
{
    d = PutWordF(d, static_cast<quint16>(iLen));
    return AnsiWriteF(s, d);
}

qsizetype iCheckedStringLenF(QStringView s)
{
    const qsizetype i = iAnsiLenF(s);
    if (i > 65535)
        throw ERangeError(u"MQTT string of %1 bytes is longer than 65535 bytes"_s.arg(i));
    return i;
}

QString sTopicListTextF(const TMQTTTopicList& Topics)
{
    QString s;
    for (const TMQTTTopic& x : Topics)
        s += x.sText + u"\r\n"_s;
    return s;
}

} // namespace

QString sAnsiTextF(QByteArrayView aBytes)
{
    return AnsiToTextF(aBytes.data(), aBytes.size());
}

QByteArray xRemainingLengthF(qsizetype iLength)
{
    CheckRemainingLengthP(iLength);
    QByteArray x(iRemLenBytesF(iLength), Qt::Uninitialized);
    PutRemainingLengthF(x.data(), iLength);
    return x;
}

QByteArray xAnsiBytesF(QStringView sText)
{
    QByteArray x(iAnsiLenF(sText), Qt::Uninitialized);
    AnsiWriteF(sText, x.data());
    return x;
}

// ---------------------------------------------------------------------------------------
// Log texts

QString sLogTextF(const QString& s)
{
    QString r = s.size() > iLogTextMax ? s.left(iLogTextMax - 3) + u"..."_s : s;
    for (QChar& c : r)
        if (c == u'\r' || c == u'\n' || c == u'\b')
            c = u' ';
    return r;
}

QString sMhTypeF(const TMqttHeader& xMh)
{
    return MsgTypeNames[xMh.eMsgType & 15];
}

QString sMhFlagsF(const TMqttHeader& xMh)
{
    QString s;
    if (xMh.fDup)
        s += u"[Dup]"_s;
    const QString& sMark = QosMarks[xMh.eQos & 3];
    if (!sMark.isEmpty())
        s += u"["_s + sMark + u"]"_s;
    if (xMh.fRetain)
        s += u"[RETAIN]"_s;
    return s;
}

// ---------------------------------------------------------------------------------------
// Reader over one packet body: a byte past the end reads as 0 without moving; a string whose
// length runs past the end reads as empty and consumes only its two length bytes.

class TMQTTParser::TReader
{
public:
    TReader(const char* p, qsizetype n) : p_(p), end_(p + n) {}
    qsizetype Left() const noexcept { return end_ - p_; }
    quint8 ByteF() noexcept { return p_ < end_ ? static_cast<quint8>(*p_++) : 0; }
    quint16 WordF() noexcept
    {
        const quint16 hi = ByteF();
        return static_cast<quint16>((hi << 8) | ByteF());
    }
    // Bounds of the string's bytes; empty when it runs past the end.
    QByteArrayView RawStringF() noexcept
    {
        const quint16 iLen = WordF();
        if (iLen > Left())
            return {};
        QByteArrayView v(p_, iLen);
        p_ += iLen;
        return v;
    }
    QString StringF() { return sAnsiTextF(RawStringF()); }
    QByteArrayView RestF() noexcept
    {
        QByteArrayView v(p_, end_ - p_);
        p_ = end_;
        return v;
    }

private:
    const char* p_;
    const char* end_;
};

// ---------------------------------------------------------------------------------------

TMQTTParser::TMQTTParser()
{
    SetKeepAlive(10);
    FKeepAliveCount = 0;
}

TMQTTParser::~TMQTTParser() = default;

void TMQTTParser::SetKeepAlive(quint16 wSeconds) noexcept
{
    FKeepAlive = wSeconds;
    FKeepAliveCount = static_cast<quint32>(wSeconds) * 10u;
}

void TMQTTParser::SetWill(const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos, bool aRetain)
{
    WillTopic = aTopic;
    WillMessage = aMessage;
    WillQos = eQos;
    WillRetain = aRetain;
    FWillFlag = !aTopic.isEmpty() && !aMessage.isEmpty();
}

void TMQTTParser::Reset()
{
    FRxState = rsHdr;
    // resize keeps the memory: a body being decoded during an event stays readable.
    FRxStream.resize(0);
    FTxStream.resize(0);
    xMh = TMqttHeader{};
    FSessionPresent = false;
    ++FResetCount;
}

bool TMQTTParser::CheckKeepAlive() noexcept
{
    if (FKeepAliveCount == 0)
        return true;
    --FKeepAliveCount;
    return FKeepAliveCount > 0;
}

void TMQTTParser::Debug(const QString& aStr)
{
    if (OnDebug)
        OnDebug(this, u"P "_s + aStr);
}

void TMQTTParser::DoLogP(const TMqttHeader& xHeader, quint16 anID, const QString& sTopic, const QString& sValue)
{
    if (OnLog)
        OnLog(this, xHeader, anID, sLogTextF(sTopic), sLogTextF(sValue));
}

// ---------------------------------------------------------------------------------------
// Receiving

void TMQTTParser::Parse(const QString& aStr)
{
    const QByteArray x = xAnsiBytesF(aStr);
    Parse(QByteArrayView(x));
}

void TMQTTParser::Parse(QByteArrayView aStream)
{
    const char* p = aStream.data();
    const char* const end = p + aStream.size();
    const quint32 iResets = FResetCount;
    while (p < end) {
        switch (FRxState) {
        case rsHdr:
            xMh = TMqttHeader::FromByteF(static_cast<quint8>(*p++));
            FRxMult = 1;
            FRxVal = 0;
            FRxLenBytes = 0;
            FRxState = rsLen;
            if (OnHeader) {
                OnHeader(this, xMh);
                if (iResets != FResetCount)
                    return;
            }
            break;
        case rsLen: {
            const quint8 b = static_cast<quint8>(*p++);
            FRxVal += (b & 0x7F) * FRxMult;
            ++FRxLenBytes;
            if (b & 0x80) {
                if (FRxLenBytes >= 4) {
                    // The stream has lost its framing: nothing after this point can be trusted.
                    FRxState = rsHdr;
                    FRxStream.resize(0);
                    if (OnProtocolError)
                        OnProtocolError(this, u"remaining length longer than four bytes in a %1 packet; "
                                              "%2 received bytes discarded"_s.arg(sMhTypeF(xMh))
                                                  .arg(end - p));
                    return;
                }
                FRxMult *= 128;
                break;
            }
            FKeepAliveCount = static_cast<quint32>(FKeepAlive) * 10u;
            FRxStream.resize(0);
            if (FRxVal == 0) {
                FRxState = rsHdr;
                ZeroLengthP();
                if (iResets != FResetCount)
                    return;
            } else {
                FRxState = rsVarHdr;
            }
            break;
        }
        case rsVarHdr:
        case rsPayload: {
            const qsizetype iAvail = end - p;
            if (FRxStream.isEmpty() && iAvail >= FRxVal) {
                // The whole body is in this input: decode it in place.
                const char* pBody = p;
                const qsizetype iSize = FRxVal;
                p += iSize;
                FRxVal = 0;
                FRxState = rsHdr;
                DecodeBodyP(pBody, iSize);
            } else {
                const qsizetype iTake = std::min<qsizetype>(iAvail, FRxVal);
                FRxStream.append(p, iTake);
                p += iTake;
                FRxVal -= static_cast<int>(iTake);
                if (FRxVal > 0)
                    break;
                FRxState = rsHdr;
                // Taken out of the receive buffer, the body stays alive should a handler
                // reset the parser.
                QByteArray xBody;
                xBody.swap(FRxStream);
                DecodeBodyP(xBody.constData(), xBody.size());
            }
            if (iResets != FResetCount)
                return;
            FKeepAliveCount = static_cast<quint32>(FKeepAlive) * 10u;
            break;
        }
        }
    }
}

void TMQTTParser::ZeroLengthP()
{
    switch (xMh.eMsgType) {
    case mtPINGREQ:
        if (OnPing)
            OnPing(this);
        break;
    case mtPINGRESP:
        if (OnPingResp)
            OnPingResp(this);
        break;
    case mtDISCONNECT:
        if (OnDisconnect)
            OnDisconnect(this);
        break;
    default:
        break;
    }
}

void TMQTTParser::DecodeBodyP(const char* pBody, qsizetype iSize)
{
    TReader xRd(pBody, iSize);
    switch (xMh.eMsgType) {
    case mtCONNACK:
        if (iSize == 2) {
            const quint8 bFlags = xRd.ByteF();
            FSessionPresent = FProtocolLevel >= plMQTT311 && (bFlags & 0x01) != 0;
            const quint8 b = xRd.ByteF();
            if (OnConnAck)
                OnConnAck(this, b <= 5 ? static_cast<TMqttRcCode>(b) : rcReserved);
        }
        break;
    case mtPUBLISH:
        if (iSize >= 4)
            DecodePublishP(xRd);
        break;
    case mtPUBACK:
    case mtPUBREC:
    case mtPUBREL:
    case mtPUBCOMP:
    case mtUNSUBACK:
        if (iSize == 2) {
            const quint16 wID = xRd.WordF();
            const TMQTTIDEvent* pEvent = nullptr;
            switch (xMh.eMsgType) {
            case mtPUBACK:
                pEvent = &OnPubAck;
                break;
            case mtPUBREC:
                pEvent = &OnPubRec;
                break;
            case mtPUBREL:
                pEvent = &OnPubRel;
                break;
            case mtPUBCOMP:
                pEvent = &OnPubComp;
                break;
            default:
                pEvent = &OnUnsubAck;
                break;
            }
            if (*pEvent)
                (*pEvent)(this, wID);
        }
        break;
    case mtSUBACK:
        if (iSize >= 2) {
            const quint16 wID = xRd.WordF();
            TMQTTQosArray xQos;
            xQos.reserve(xRd.Left());
            while (xRd.Left() > 0) {
                const quint8 b = xRd.ByteF();
                xQos.append(b == qtFAILURE ? qtFAILURE : static_cast<TMQTTQOSType>(b & 3));
            }
            if (OnSubAck)
                OnSubAck(this, wID, xQos);
        }
        break;
    case mtCONNECT:
        DecodeConnectP(xRd);
        break;
    case mtSUBSCRIBE:
        if (iSize >= 2)
            DecodeSubscribeP(xRd);
        break;
    case mtUNSUBSCRIBE:
        if (iSize >= 2)
            DecodeUnsubscribeP(xRd);
        break;
    default:
        break;
    }
}

void TMQTTParser::DecodePublishP(TReader& xRd)
{
    const QString sTopic = xRd.StringF();
    quint16 wID = 0;
    if (xMh.eQos == qtAT_LEAST_ONCE || xMh.eQos == qtEXACTLY_ONCE)
        wID = xRd.WordF();
    // Bytes 00..20 are the same characters in Windows-1252, so the bytes are trimmed.
    const QByteArrayView v = xRd.RestF();
    const char* b = v.data();
    const char* e = b + v.size();
    while (b < e && fBlankF(*b))
        ++b;
    while (e > b && fBlankF(e[-1]))
        --e;
    if (OnPublish)
        OnPublish(this, wID, sTopic, AnsiToTextF(b, e - b));
}

void TMQTTParser::DecodeConnectP(TReader& xRd)
{
    const QString sProtocol = xRd.StringF();
    const quint8 bVersion = xRd.ByteF();
    const quint8 bFlags = xRd.ByteF();
    const quint16 wKeepAlive = xRd.WordF();
    const QString sClientID = xRd.StringF();
    const quint32 iResets = FResetCount;
    if (bFlags & 0x04) {
        const QString sWillTopic = xRd.StringF();
        const QString sWillMessage = xRd.StringF();
        if (OnSetWill) {
            OnSetWill(this, sWillTopic, sWillMessage, static_cast<TMQTTQOSType>((bFlags >> 3) & 3),
                      (bFlags & 0x20) != 0);
            if (iResets != FResetCount)
                return;
        }
    }
    const QString sUser = (bFlags & 0x80) ? xRd.StringF() : QString();
    const QString sPassword = (bFlags & 0x40) ? xRd.StringF() : QString();
    if (OnConnect)
        OnConnect(this, sProtocol, bVersion, sClientID, sUser, sPassword, wKeepAlive, (bFlags & 0x02) != 0);
}

void TMQTTParser::DecodeSubscribeP(TReader& xRd)
{
    const quint16 wID = xRd.WordF();
    TMQTTTopicList xTopics;
    while (xRd.Left() >= 3) {
        QString sTopic = xRd.StringF();
        const int iQos = xRd.ByteF() & 3;
        xTopics.append(TMQTTTopic{std::move(sTopic), iQos});
    }
    if (OnSubscribe)
        OnSubscribe(this, wID, xTopics);
}

void TMQTTParser::DecodeUnsubscribeP(TReader& xRd)
{
    const quint16 wID = xRd.WordF();
    TMQTTTopicList xTopics;
    while (xRd.Left() >= 2)
        xTopics.append(TMQTTTopic{xRd.StringF(), 0});
    if (OnUnsubscribe)
        OnUnsubscribe(this, wID, xTopics);
}

// ---------------------------------------------------------------------------------------
// Encoders

// Sizes the transmit buffer for one packet and writes its fixed header; returns where the
// variable header goes.
char* TMQTTParser::BeginPacketP(quint8 bFirst, qsizetype iRemaining)
{
    CheckRemainingLengthP(iRemaining);
    FTxStream.resize(1 + iRemLenBytesF(iRemaining) + iRemaining);
    char* d = FTxStream.data();
    *d++ = static_cast<char>(bFirst);
    return PutRemainingLengthF(d, iRemaining);
}

void TMQTTParser::FinishPacketP(quint16 anID)
{
    if (OnSend)
        OnSend(this, anID, 0, FTxStream);
}

void TMQTTParser::SendIdPacketP(quint8 bFirst, quint16 anID)
{
    char* d = BeginPacketP(bFirst, 2);
    PutWordF(d, anID);
    FinishPacketP(anID);
}

void TMQTTParser::SendConnect(const QString& aClientID, const QString& aUsername, const QString& aPassword,
                              quint16 aKeepAlive, bool aClean)
{
    Q_UNUSED(aClean); // the clean flag comes from the field Clean, which the client sets alike
    const qsizetype iClient = iCheckedStringLenF(aClientID);
    const qsizetype iWillTopic = FWillFlag ? iCheckedStringLenF(WillTopic) : 0;
    const qsizetype iWillMsg = FWillFlag ? iCheckedStringLenF(WillMessage) : 0;
    const qsizetype iUser = iCheckedStringLenF(aUsername);
    const bool fPassword = !aPassword.isEmpty() && (FProtocolLevel < plMQTT311 || !aUsername.isEmpty());
    const qsizetype iPass = fPassword ? iCheckedStringLenF(aPassword) : 0;
    qsizetype iPayload = 2 + iClient;
    if (FWillFlag)
        iPayload += 4 + iWillTopic + iWillMsg;
    if (!aUsername.isEmpty())
        iPayload += 2 + iUser;
    if (fPassword)
        iPayload += 2 + iPass;

    quint8 bFlags = 0;
    if (!aUsername.isEmpty())
        bFlags |= 0x80;
    if (fPassword)
        bFlags |= 0x40;
    if (FWillFlag) {
        bFlags |= 0x04;
        if (WillRetain)
            bFlags |= 0x20;
        bFlags |= static_cast<quint8>((WillQos & 3) << 3);
    }
    if (Clean)
        bFlags |= 0x02;

    SetKeepAlive(aKeepAlive);
    static constexpr char acProtocol31[] = {0, 6, 'M', 'Q', 'I', 's', 'd', 'p', 3};
    static constexpr char acProtocol311[] = {0, 4, 'M', 'Q', 'T', 'T', 4};
    const bool f311 = FProtocolLevel >= plMQTT311;
    const qsizetype iProtocol = f311 ? sizeof acProtocol311 : sizeof acProtocol31;
    char* d = BeginPacketP(0x10, iProtocol + 3 + iPayload);
    std::memcpy(d, f311 ? acProtocol311 : acProtocol31, iProtocol);
    d += iProtocol;
    *d++ = static_cast<char>(bFlags);
    d = PutWordF(d, aKeepAlive);
    d = PutStringF(d, aClientID, iClient);
    if (FWillFlag) {
        d = PutStringF(d, WillTopic, iWillTopic);
        d = PutStringF(d, WillMessage, iWillMsg);
    }
    if (!aUsername.isEmpty())
        d = PutStringF(d, aUsername, iUser);
    if (fPassword)
        PutStringF(d, aPassword, iPass);
    DoLogP(TMqttHeader::FromByteF(0x10), 0, aUsername, fPassword ? u"***"_s : QString());
    FinishPacketP(0);
}

void TMQTTParser::SendPublish(quint16 anID, const QString& aTopic, const QString& aMessage, TMQTTQOSType eQos,
                              bool aDup, bool aRetain)
{
    const qsizetype iTopic = iCheckedStringLenF(aTopic);
    const qsizetype iMsg = iAnsiLenF(aMessage);
    const bool fId = eQos == qtAT_LEAST_ONCE || eQos == qtEXACTLY_ONCE;
    const TMqttHeader xHeader{mtPUBLISH, aDup, static_cast<TMQTTQOSType>(eQos & 3), aRetain};
    char* d = BeginPacketP(xHeader.ByteF(), 2 + iTopic + (fId ? 2 : 0) + iMsg);
    d = PutStringF(d, aTopic, iTopic);
    if (fId)
        d = PutWordF(d, anID);
    AnsiWriteF(aMessage, d);
    DoLogP(xHeader, anID, aTopic, aMessage);
    FinishPacketP(anID);
}

void TMQTTParser::SendPing()
{
    BeginPacketP(0xC0, 0);
    FinishPacketP(0);
}

void TMQTTParser::SendDisconnect()
{
    BeginPacketP(0xE0, 0);
    DoLogP(TMqttHeader::FromByteF(0xE0), 0, QString(), QString());
    FinishPacketP(0);
}

void TMQTTParser::SendSubscribe(quint16 anID, const QString& aTopic, TMQTTQOSType eQos)
{
    const qsizetype iTopic = iCheckedStringLenF(aTopic);
    char* d = BeginPacketP(0x82, iTopic + 5);
    d = PutWordF(d, anID);
    d = PutStringF(d, aTopic, iTopic);
    *d = static_cast<char>(eQos & 3);
    DoLogP(TMqttHeader::FromByteF(0x82), anID, aTopic, QString());
    FinishPacketP(anID);
}

void TMQTTParser::SendSubscribe(quint16 anID, const TMQTTTopicList& Topics)
{
    QList<qsizetype> xLens;
    xLens.reserve(Topics.size());
    qsizetype iRemaining = 2;
    for (const TMQTTTopic& x : Topics) {
        xLens.append(iCheckedStringLenF(x.sText));
        iRemaining += 3 + xLens.constLast();
    }
    char* d = BeginPacketP(0x82, iRemaining);
    d = PutWordF(d, anID);
    for (qsizetype i = 0; i < Topics.size(); ++i) {
        d = PutStringF(d, Topics[i].sText, xLens[i]);
        *d++ = static_cast<char>(Topics[i].iObject & 3);
    }
    DoLogP(TMqttHeader::FromByteF(0x82), anID, sTopicListTextF(Topics), QString());
    FinishPacketP(anID);
}

void TMQTTParser::SendUnsubscribe(quint16 anID, const QString& aTopic)
{
    const qsizetype iTopic = iCheckedStringLenF(aTopic);
    char* d = BeginPacketP(0xA2, iTopic + 4);
    d = PutWordF(d, anID);
    PutStringF(d, aTopic, iTopic);
    DoLogP(TMqttHeader::FromByteF(0xA2), anID, aTopic, QString());
    FinishPacketP(anID);
}

void TMQTTParser::SendUnsubscribe(quint16 anID, const TMQTTTopicList& Topics)
{
    QList<qsizetype> xLens;
    xLens.reserve(Topics.size());
    qsizetype iRemaining = 2;
    for (const TMQTTTopic& x : Topics) {
        xLens.append(iCheckedStringLenF(x.sText));
        iRemaining += 2 + xLens.constLast();
    }
    char* d = BeginPacketP(0xA2, iRemaining);
    d = PutWordF(d, anID);
    for (qsizetype i = 0; i < Topics.size(); ++i)
        d = PutStringF(d, Topics[i].sText, xLens[i]);
    DoLogP(TMqttHeader::FromByteF(0xA2), anID, sTopicListTextF(Topics), QString());
    FinishPacketP(anID);
}

void TMQTTParser::SendPubAck(quint16 anID)
{
    SendIdPacketP(0x40, anID);
}

void TMQTTParser::SendPubRec(quint16 anID)
{
    SendIdPacketP(0x50, anID);
}

void TMQTTParser::SendPubRel(quint16 anID, bool aDup)
{
    SendIdPacketP(aDup && FProtocolLevel < plMQTT311 ? 0x6A : 0x62, anID);
}

void TMQTTParser::SendPubComp(quint16 anID)
{
    SendIdPacketP(0x70, anID);
}

void TMQTTParser::SendConnAck(TMqttRcCode eCode)
{
    char* d = BeginPacketP(0x20, 2);
    d[0] = 0;
    d[1] = static_cast<char>(eCode);
    FinishPacketP(0);
}

void TMQTTParser::SendSubAck(quint16 anID, const TMQTTQosArray& aeQos)
{
    char* d = BeginPacketP(0x90, aeQos.size() + 2);
    d = PutWordF(d, anID);
    for (TMQTTQOSType e : aeQos)
        *d++ = static_cast<char>(e);
    FinishPacketP(anID);
}

void TMQTTParser::SendUnsubAck(quint16 anID)
{
    SendIdPacketP(0xB0, anID);
}

void TMQTTParser::SendPingResp()
{
    BeginPacketP(0xD0, 0);
    FinishPacketP(0);
}

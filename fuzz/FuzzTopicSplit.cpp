// libFuzzer target for splitting MQTT topics into segments (TVxMqttTopic); topics arrive
// from the network. Input: one byte that chooses how the rest becomes text (even: one
// character per byte, so that "/", quotes, blanks, control characters and NUL are frequent;
// odd: UTF-16 code units, surrogates included), then the topic.
//
// Besides the sanitizers it checks:
// - the segments joined back into a topic (quoted where a segment needs it) split into the
//   same segments again;
// - a topic without quotes, blanks or control characters splits exactly like a plain split
//   at "/" (none for the empty topic), up to the first NUL;
// - the queries agree with the segments (GetToken, fTopicCheckF, sTopicPartF, Count).

#include "Vx/mqtt/VxMqttHelper.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

bool fNeedsQuotesF(const QString& s)
{
    if (s.isEmpty() || s.front() == TVxMqttTopic::cQuoteChar)
        return true;
    for (const QChar c : s) {
        if (c.unicode() <= 32 || c == TVxMqttTopic::cDelimiter)
            return true;
    }
    return false;
}

QString sJoinF(const QStringList& Segments)
{
    QString sTopic;
    for (qsizetype i = 0; i < Segments.size(); ++i) {
        if (i > 0)
            sTopic += TVxMqttTopic::cDelimiter;
        QString s = Segments.at(i);
        if (fNeedsQuotesF(s)) {
            s.replace(u"\""_s, u"\"\""_s);
            s = TVxMqttTopic::cQuoteChar + s + TVxMqttTopic::cQuoteChar;
        }
        sTopic += s;
    }
    return sTopic;
}

bool fPlainF(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() <= 32 || c == TVxMqttTopic::cQuoteChar)
            return false;
    }
    return true;
}

// Only a-z change: the comparison ignores the case of ASCII letters and no other.
QString sAsciiUpperF(QString s)
{
    for (QChar& c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(static_cast<char16_t>(c.unicode() - (u'a' - u'A')));
    }
    return s;
}

void CheckP(bool fCond)
{
    if (!fCond)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize < 1)
        return 0;
    const auto* pText = reinterpret_cast<const char*>(pData + 1);
    const auto n = static_cast<qsizetype>(iSize - 1);
    QString sTopic;
    if ((pData[0] & 1) == 0) {
        sTopic = QString::fromLatin1(pText, n);
    } else {
        for (qsizetype i = 0; i + 1 < n; i += 2)
            sTopic += QChar(
                static_cast<char16_t>(static_cast<uint8_t>(pText[i]) | (static_cast<uint8_t>(pText[i + 1]) << 8)));
    }

    const TVxMqttTopic xTopic(sTopic);
    CheckP(xTopic.Topic() == sTopic);
    const QStringList Segments = xTopic;
    for (const QString& s : Segments)
        CheckP(!s.contains(QChar(u'\0')));

    const TVxMqttTopic xAgain(sJoinF(Segments));
    CheckP(QStringList(xAgain) == Segments);

    const qsizetype iNul = sTopic.indexOf(QChar(u'\0'));
    const QString sBeforeNul = iNul >= 0 ? sTopic.left(iNul) : sTopic;
    if (fPlainF(sBeforeNul))
        CheckP(Segments == (sBeforeNul.isEmpty() ? QStringList() : sBeforeNul.split(TVxMqttTopic::cDelimiter)));

    CheckP(xTopic.Count() == Segments.size());
    QString sPart;
    for (int i = 0; i < xTopic.Count(); ++i) {
        CheckP(xTopic.GetToken(i) == Segments.at(i));
        CheckP(xTopic.fTopicCheckF(i, sAsciiUpperF(Segments.at(i))));
        CheckP(!xTopic.fTopicCheckF(i, Segments.at(i) + u'x'));
        sPart += Segments.at(i) + TVxMqttTopic::cDelimiter;
        CheckP(xTopic.sTopicPartF(i + 1) == sPart);
    }
    CheckP(xTopic.GetToken(xTopic.Count()).isEmpty());
    CheckP(xTopic.fTopicCheckF(xTopic.Count(), QString()));
    CheckP(xTopic.sTopicPartF(xTopic.Count() + 1) == sPart);
    CheckP(xTopic.sTopicPartF(0).isEmpty());
    return 0;
}

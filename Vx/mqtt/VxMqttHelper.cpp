#include "Vx/mqtt/VxMqttHelper.h"

#include "platform/SysUtils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A character with the code 0 ends the text, as it ends a C string; nothing after it is read.
bool fBlankF(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool fSameAsciiTextF(const QString& s1, const QString& s2)
{
    if (s1.size() != s2.size())
        return false;
    auto cLowerF = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < s1.size(); ++i)
        if (cLowerF(s1[i].unicode()) != cLowerF(s2[i].unicode()))
            return false;
    return true;
}

} // namespace

void TVxMqttTopic::SetTopic(const QString& sNewTopic)
{
    sTopic = sNewTopic;
    clear();
    const qsizetype iNul = sNewTopic.indexOf(QChar(u'\0'));
    const qsizetype n = iNul >= 0 ? iNul : sNewTopic.size();
    qsizetype i = 0;
    while (i < n && fBlankF(sNewTopic[i]))
        ++i;
    while (i < n) {
        QString sSegment;
        if (sNewTopic[i] == cQuoteChar) {
            ++i;
            while (i < n) {
                if (sNewTopic[i] == cQuoteChar) {
                    if (i + 1 < n && sNewTopic[i + 1] == cQuoteChar) {
                        sSegment += cQuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                sSegment += sNewTopic[i++];
            }
        } else {
            const qsizetype iStart = i;
            while (i < n && sNewTopic[i].unicode() > 32 && sNewTopic[i] != cDelimiter)
                ++i;
            sSegment = sNewTopic.mid(iStart, i - iStart);
        }
        append(sSegment);
        while (i < n && fBlankF(sNewTopic[i]))
            ++i;
        if (i < n && sNewTopic[i] == cDelimiter) {
            if (i + 1 == n)
                append(QString());
            ++i;
            while (i < n && fBlankF(sNewTopic[i]))
                ++i;
        }
    }
}

QString TVxMqttTopic::GetToken(int iPos) const
{
    if (iPos < 0)
        throw EListError(u"List index out of bounds ("_s + QString::number(iPos) + u')');
    return iPos < size() ? at(iPos) : QString();
}

bool TVxMqttTopic::fTopicCheckF(int iNo, const QString& sCompare) const
{
    return fSameAsciiTextF(GetToken(iNo), sCompare);
}

QString TVxMqttTopic::sTopicPartF(int iCnt) const
{
    QString sResult;
    for (int i = 0; i < iCnt && i < size(); ++i)
        sResult += at(i) + cDelimiter;
    return sResult;
}

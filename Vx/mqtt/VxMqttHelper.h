#pragma once
// An MQTT topic split into its segments.

#include <QString>
#include <QStringList>

// A string list whose items are the segments of Topic, in topic order. Besides "/", blanks and
// control characters separate segments and are never part of an unquoted segment; a segment
// that starts with a double quotation mark runs to the closing one ("" stands for one).
class TVxMqttTopic : public QStringList
{
public:
    static constexpr QChar cDelimiter = u'/';
    static constexpr QChar cQuoteChar = u'"';

    TVxMqttTopic() = default;
    explicit TVxMqttTopic(const QString& sNewTopic) { SetTopic(sNewTopic); }

    const QString& Topic() const { return sTopic; }
    // Keeps sTopic and replaces all segments by those of sTopic.
    void SetTopic(const QString& sNewTopic);

    int Count() const { return int(size()); }

    // The segment at iPos (0 = first); empty at or beyond Count. A negative iPos raises
    // EListError.
    QString GetToken(int iPos) const;
    // True when the segment at iNo equals sCompare without regard to ASCII case; an absent
    // segment equals the empty text.
    bool fTopicCheckF(int iNo, const QString& sCompare) const;
    // The first iCnt segments, each followed by "/"; empty for iCnt <= 0.
    QString sTopicPartF(int iCnt) const;

private:
    QString sTopic;
};

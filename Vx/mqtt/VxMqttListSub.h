#pragma once
// The subscription list of the MQTT panel: items found by their topic suffix without regard to
// ASCII letter case, created when missing (which subscribes them), deleted by suffix (which
// unsubscribes them).

#include "Vx/GUI/VxFrList.h"

#include <QString>
#include <functional>

class TfrVxMqttLiSub;

using TItemProcMqttSub = std::function<void(TfrVxMqttLiSub* xLi)>;

// Topic suffixes of the panel match when they are equal apart from the case of ASCII letters
// (two empty texts are equal).
bool fSameTopicSubF(const QString& a, const QString& b);

class TfrVxMqttListSub : public TfrVxFrList
{
    Q_OBJECT

public:
    explicit TfrVxMqttListSub(QWidget* AOwner = nullptr);

    // Every item in list order; an error of xIp ends the walk and propagates.
    void IterateMqttItemsP(const TItemProcMqttSub& xIp) const;
    // The first item whose suffix (the caption of its box) matches sSub, or nullptr.
    TfrVxMqttLiSub* xFindF(const QString& sSub) const;
    // The matching item, or a new selected one with the suffix sSub (which subscribes it).
    TfrVxMqttLiSub* xAddSubF(const QString& sSub);
    // Deletes the matching item (it unsubscribes itself); false when there is none.
    bool fSubDelF(const QString& sSub);
};

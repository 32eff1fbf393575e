#pragma once
// The publish list of the MQTT panel: the twin of the subscription list for publish items.

#include "Vx/GUI/VxFrList.h"

#include <QString>
#include <functional>

class TfrVxMqttLiPub;

using TItemProcMqttPub = std::function<void(TfrVxMqttLiPub* xLi)>;

class TfrVxMqttListPub : public TfrVxFrList
{
    Q_OBJECT

public:
    explicit TfrVxMqttListPub(QWidget* AOwner = nullptr);

    void IterateMqttItemsP(const TItemProcMqttPub& xIp) const;
    // The first item whose suffix (the text of its topic edit) matches sPub without regard
    // to ASCII case, or nullptr.
    TfrVxMqttLiPub* xFindF(const QString& sPub) const;
    // The matching item, or a new selected one showing the suffix sPub.
    TfrVxMqttLiPub* xAddPubF(const QString& sPub);
    bool fPubDelF(const QString& sPub);
};

#include "Vx/mqtt/VxMqttListPub.h"

#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "platform/SysUtils.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

TfrVxMqttListPub::TfrVxMqttListPub(QWidget* AOwner) : TfrVxFrList(AOwner)
{
    setObjectName(u"frVxMqttListPub"_s);
    lbTitle->setText(u"Publish"_s);
    lbTitle->adjustSize();
    xClassItem = TfrVxFrLitemClass::Of<TfrVxMqttLiPub>();
}

void TfrVxMqttListPub::IterateMqttItemsP(const TItemProcMqttPub& xIp) const
{
    const TfrVxFrLitemList xItems = xList;
    for (TfrVxFrLitem* x : xItems)
        if (auto* xLi = qobject_cast<TfrVxMqttLiPub*>(x))
            xIp(xLi);
}

TfrVxMqttLiPub* TfrVxMqttListPub::xFindF(const QString& sPub) const
{
    for (TfrVxFrLitem* x : xList)
        if (auto* xLi = qobject_cast<TfrVxMqttLiPub*>(x); xLi != nullptr && fSameTopicSubF(xLi->edTopic->text(), sPub))
            return xLi;
    return nullptr;
}

TfrVxMqttLiPub* TfrVxMqttListPub::xAddPubF(const QString& sPub)
{
    if (TfrVxMqttLiPub* xFound = xFindF(sPub))
        return xFound;
    TfrVxFrLitem* x = xItemAddF();
    auto* xLi = qobject_cast<TfrVxMqttLiPub*>(x);
    if (xLi == nullptr)
        throw Exception(u"Die Einträge von ["_s + objectName() + u"] sind keine Publish-Einträge"_s);
    xLi->SetTopicSub(sPub);
    return xLi;
}

bool TfrVxMqttListPub::fPubDelF(const QString& sPub)
{
    return fDeleteF(xFindF(sPub));
}

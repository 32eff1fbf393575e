#include "Vx/mqtt/VxMqttListSub.h"

#include "Vx/mqtt/VxMqttLiSub.h"
#include "platform/SysUtils.h"

#include <QCheckBox>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

bool fSameTopicSubF(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    const auto LowerF = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (LowerF(a[i].unicode()) != LowerF(b[i].unicode()))
            return false;
    return true;
}

TfrVxMqttListSub::TfrVxMqttListSub(QWidget* AOwner) : TfrVxFrList(AOwner)
{
    setObjectName(u"frVxMqttListSub"_s);
    lbTitle->setText(u"Subscriptions"_s);
    lbTitle->adjustSize();
    xClassItem = TfrVxFrLitemClass::Of<TfrVxMqttLiSub>();
}

void TfrVxMqttListSub::IterateMqttItemsP(const TItemProcMqttSub& xIp) const
{
    const TfrVxFrLitemList xItems = xList;
    for (TfrVxFrLitem* x : xItems)
        if (auto* xLi = qobject_cast<TfrVxMqttLiSub*>(x))
            xIp(xLi);
}

TfrVxMqttLiSub* TfrVxMqttListSub::xFindF(const QString& sSub) const
{
    for (TfrVxFrLitem* x : xList)
        if (auto* xLi = qobject_cast<TfrVxMqttLiSub*>(x); xLi != nullptr && fSameTopicSubF(xLi->cbxTopic->text(), sSub))
            return xLi;
    return nullptr;
}

TfrVxMqttLiSub* TfrVxMqttListSub::xAddSubF(const QString& sSub)
{
    if (TfrVxMqttLiSub* xFound = xFindF(sSub))
        return xFound;
    TfrVxFrLitem* x = xItemAddF();
    auto* xLi = qobject_cast<TfrVxMqttLiSub*>(x);
    if (xLi == nullptr)
        throw Exception(u"Die Einträge von ["_s + objectName() + u"] sind keine Subscriptions"_s);
    xLi->SetTopicSub(sSub);
    return xLi;
}

bool TfrVxMqttListSub::fSubDelF(const QString& sSub)
{
    return fDeleteF(xFindF(sSub));
}

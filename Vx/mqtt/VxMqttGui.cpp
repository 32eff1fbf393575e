#include "Vx/mqtt/VxMqttGui.h"

#include "Vx/core/VxConsole.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "platform/qt/QtOneShotTimer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TMeasClock
{
    TOneShotTimerFactory xTimers;
    std::function<qint64()> xNowMs;
};

TMeasClock& xMeasClock()
{
    static TMeasClock x;
    return x;
}

std::unique_ptr<TOneShotTimer> xNewTimerF()
{
    const TMeasClock& c = xMeasClock();
    return c.xTimers ? c.xTimers() : TQtOneShotTimer::xCreateF();
}

qint64 iNowMsF()
{
    static QElapsedTimer xSteady;
    if (!xSteady.isValid())
        xSteady.start();
    const TMeasClock& c = xMeasClock();
    return c.xNowMs ? c.xNowMs() : xSteady.elapsed();
}

} // namespace

void TfrVxMqttGui::SetClockP(const TOneShotTimerFactory& xTimers, const std::function<qint64()>& xNowMs)
{
    xMeasClock() = TMeasClock{xTimers, xNowMs};
}

TfrVxMqttGui::TfrVxMqttGui(QWidget* AOwner, TCreateKey Key) : TfrVxMqttGuiBase(AOwner, Key)
{
    setObjectName(u"frVxMqttGui"_s);
    // The protocol is a record, not an input; long lines wrap, so that every line reads from
    // its time stamp on.
    mmo->setReadOnly(true);
    mmo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

TfrVxMqttGui::~TfrVxMqttGui() = default;

void TfrVxMqttGui::InitClassesP()
{
    TfrVxMqttGuiBase::InitClassesP();
    fBaseTopicUse = true;
}

void TfrVxMqttGui::InitP()
{
    TfrVxMqttGuiBase::InitP();
    // The station takes the client's messages over; the items hear of them through it.
    xStation_ = std::make_unique<TStation>(*xMqtt, &xNewTimerF, &iNowMsF);
    xStation_->OnMessage = [this](const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos, bool fRetained,
                                  const std::optional<QString>& Shown) {
        if (!OnDeferShow)
            return MessageShowP(sTopic, sMessage, eQos, fRetained, Shown);
        OnDeferShow([xThis = QPointer<TfrVxMqttGui>(this), sTopic, sMessage, eQos, fRetained, Shown] {
            if (xThis)
                xThis->MessageShowP(sTopic, sMessage, eQos, fRetained, Shown);
        });
    };
}

void TfrVxMqttGui::TopicsInitP()
{
    TfrVxMqttGuiBase::TopicsInitP();
    xSubAddF(QString::fromUtf16(sMeasValueSuffix));
    xPubReq = xPubReqAddF();
}

TfrVxMqttLiPub* TfrVxMqttGui::xPubReqAddF()
{
    TfrVxMqttLiPub* xItem = xPubAddF(QString::fromUtf16(sMeasRequestSuffix));
    xItem->edValue->setText(QString::fromUtf16(sMeasRequestPayload));
    xItem->edValue->setEnabled(false);
    return xItem;
}

bool TfrVxMqttGui::fBaseTopicDefinedF() const
{
    return xStation_ && !xStation_->OptionsF().sMac.isEmpty();
}

void TfrVxMqttGui::SetBaseTopic(const QString& Value)
{
    const QString sNew = Value.endsWith(u'/') ? Value : Value + u'/';
    if (xListSub == nullptr || sNew == BaseTopic()) {
        TfrVxMqttGuiBase::SetBaseTopic(Value);
        return;
    }
    const bool fDefined = fBaseTopicDefinedF();
    // The wildcard has taught what it could; its item unsubscribes it as it goes.
    if (fDefined)
        fSubDelF(u"#"_s);
    // The suffixes of the subscribed items (nothing below changes the items).
    QStringList Suffixes;
    static_cast<TfrVxMqttListSub*>(xListSub)->IterateMqttItemsP([&](TfrVxMqttLiSub* xLi) {
        if (xLi->cbxTopic->isChecked() && !xLi->TopicSub().isEmpty())
            Suffixes << xLi->TopicSub();
    });
    for (const QString& sSuffix : std::as_const(Suffixes))
        UnsubscribeP(sSuffix);
    TfrVxMqttGuiBase::SetBaseTopic(Value);
    for (const QString& sSuffix : std::as_const(Suffixes))
        SubscribeP(sSuffix);
    if (!fDefined)
        xSubAddF(u"#"_s);
}

const TReadingOutcome& TfrVxMqttGui::xLastOutcomeF() const
{
    static const TReadingOutcome xNone;
    return xStation_ ? xStation_->xLastOutcomeF() : xNone;
}

void TfrVxMqttGui::MeasRequestP()
{
    // The user may have deleted the item through the list's menu; it shows the request again.
    if (xPubReq.isNull() && xListPub != nullptr)
        xPubReq = xPubReqAddF();
    if (xStation_)
        xStation_->RequestP();
}

void TfrVxMqttGui::OnMsg(QObject* /*Sender*/, const QString& aTopic, const QString& aMessage, TMQTTQOSType Qos,
                         bool aRetained)
{
    if (xStation_)
        xStation_->MessageP(aTopic, aMessage, Qos, aRetained);
}

void TfrVxMqttGui::MessageShowP(const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos, bool fRetained,
                                const std::optional<QString>& Shown)
{
    // Formatted only when shown: the line is on the way of every message.
    if (cbxDebug->isChecked())
        LogP(sFmtF(u"SUBSCRIPTION [%s] = \"%s\" %s[%s]"_s,
                   {sTopic, sMessage, QosNames[eQos & 3], fRetained ? u"Retained"_s : QString()}));
    if (!Shown)
        return;
    const QString sSuffix = sTopicToTopicSubF(sTopic);
    static_cast<TfrVxMqttListSub*>(xListSub)->IterateMqttItemsP([&](TfrVxMqttLiSub* xLi) {
        if (fSameTopicSubF(xLi->TopicSub(), sSuffix))
            xLi->SetValueP(*Shown, fRetained);
    });
}

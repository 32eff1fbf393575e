#include "Vx/mqtt/VxMqttGui.h"

#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "platform/SysUtils.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

const QString TfrVxMqttGui::sOwnWindowText = u"Kein Senden an eigenes Fenster"_s;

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
    return xHost && !xHost->sMeasMacF().isEmpty();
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
    QList<QPointer<TfrVxMqttLiSub>> Items;
    static_cast<TfrVxMqttListSub*>(xListSub)->IterateMqttItemsP([&](TfrVxMqttLiSub* xLi) {
        if (xLi->cbxTopic->isChecked() && !xLi->TopicSub().isEmpty())
            Items.append(QPointer<TfrVxMqttLiSub>(xLi));
    });
    for (const QPointer<TfrVxMqttLiSub>& xLi : std::as_const(Items))
        UnsubscribeP(xLi->TopicSub());
    TfrVxMqttGuiBase::SetBaseTopic(Value);
    for (const QPointer<TfrVxMqttLiSub>& xLi : std::as_const(Items))
        if (xLi != nullptr)
            SubscribeP(xLi->TopicSub());
    if (!fDefined)
        xSubAddF(u"#"_s);
}

void TfrVxMqttGui::DoBaseTopicUndefinedP(const QString& sTopic)
{
    TfrVxMqttGuiBase::DoBaseTopicUndefinedP(sTopic);
    if (xHost)
        xHost->BaseTopicUndefinedP(sTopic);
}

void TfrVxMqttGui::MeasRequestP()
{
    // The user may have deleted the item through the list's menu; the request must still go out.
    TfrVxMqttLiPub* xItem = xPubReq.data();
    if (xItem == nullptr) {
        xItem = xPubReqAddF();
        xPubReq = xItem;
    }
    if (xItem != nullptr && xItem->btnPublish != nullptr)
        xItem->btnPublish->click();
}

void TfrVxMqttGui::ReceiveP(const QString& sTopicSuffix, QString& sMessage, TMQTTQOSType aQos, bool fRetained)
{
    TfrVxMqttGuiBase::ReceiveP(sTopicSuffix, sMessage, aQos, fRetained);
    // Case-sensitive on purpose: the item matching ignores case, the typing does not.
    if (sTopicSuffix != QString::fromUtf16(sMeasValueSuffix) || fRetained || !xHost)
        return;
    // The tray icon blinks for every fresh reading, on every way out; after the keys, which
    // must not wait for the icon's repaint.
    const auto Blink = qScopeGuard([this] { xHost->MeasBlinkP(); });
    if (xHost->fOwnWindowActiveF()) {
        LogP(sOwnWindowText);
        xHost->MeasStatusP(sOwnWindowText);
        return;
    }
    if (!xHost->fMeasToKeysF())
        return;
    // Refused or not typeable: the user learns it from the status line and the protocol; the
    // delivery ends here, so the item keeps its last value.
    const auto RefuseP = [this](const QString& sWhy) {
        LogP(sWhy);
        xHost->MeasStatusP(sWhy);
    };
    TMeasTyping xTyping;
    try {
        xTyping = MeasTypingF(sMessage, xHost->fMeasConvertF(), xHost->fMeasAddCrF(), QLocale());
    } catch (const EConvertError& e) {
        RefuseP(e.Message());
        throw;
    }
    try {
        TVxKeyboard::SendString(xTyping.sType, false);
    } catch (const Exception& e) {
        RefuseP(u"Messwert nicht getippt: "_s + e.Message());
        throw;
    }
    if (xHost->fMeasConvertF())
        sMessage = xTyping.sStatus;
    xHost->MeasStatusP(xTyping.sStatus);
}

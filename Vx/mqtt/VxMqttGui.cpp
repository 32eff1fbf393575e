#include "Vx/mqtt/VxMqttGui.h"

#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtOneShotTimer.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

const QString TfrVxMqttGui::sOwnWindowText = u"Kein Senden an eigenes Fenster"_s;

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
    return c.xTimers ? c.xTimers() : std::make_unique<TQtOneShotTimer>();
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
    xPaceTimer_ = xNewTimerF();
    xPaceTimer_->OnTimer = [this] { TypeStepP(); };
    xAnswerTimer_ = xNewTimerF();
    xAnswerTimer_->OnTimer = [this] { AnswerTimeoutP(); };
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
    if (xHost == nullptr)
        return;
    iRequestAtMs_ = iNowMsF();
    fRequestGivenUp_ = false;
    if (const int iMs = xHost->iMeasAnswerMsF(); iMs > 0)
        xAnswerTimer_->StartP(iMs);
    TReadingOutcome x;
    x.xAt = QDateTime::currentDateTime();
    x.sMac = xHost->sMeasMacF();
    x.sTopic = sTopicSubToTopicF(QString::fromUtf16(sMeasRequestSuffix));
    x.sPayload = QString::fromUtf16(sMeasRequestPayload);
    x.eFate = TReadingFate::Requested;
    OutcomeP(x);
}

void TfrVxMqttGui::AnswerTimeoutP()
{
    if (!iRequestAtMs_ || xHost == nullptr)
        return;
    fRequestGivenUp_ = true;
    TReadingOutcome x;
    x.xAt = QDateTime::currentDateTime();
    x.sMac = xHost->sMeasMacF();
    x.sTopic = sTopicSubToTopicF(QString::fromUtf16(sMeasValueSuffix));
    x.eFate = TReadingFate::NoAnswer;
    x.iSinceRequestMs = iNowMsF() - *iRequestAtMs_;
    x.sReason =
        u"Kein Messwert %1 s nach der Anforderung"_s.arg(QLocale().toString(x.iSinceRequestMs / 1000.0, 'f', 1));
    OutcomeP(x);
}

void TfrVxMqttGui::OutcomeP(TReadingOutcome x)
{
    x.xAt = x.xAt.toLocalTime();
    xLastOutcome = x;
    if (xHost != nullptr)
        xHost->MeasOutcomeP(x);
}

void TfrVxMqttGui::ReceiveP(const QString& sTopicSuffix, QString& sMessage, TMQTTQOSType aQos, bool fRetained)
{
    TfrVxMqttGuiBase::ReceiveP(sTopicSuffix, sMessage, aQos, fRetained);
    // Case-sensitive on purpose: the item matching ignores case, the typing does not.
    if (sTopicSuffix != QString::fromUtf16(sMeasValueSuffix) || !xHost)
        return;
    TReadingOutcome x;
    // The clock alone: local time looks up the time zone (a file read each time), which is
    // done when the outcome is reported, after the keys.
    x.xAt = QDateTime::currentDateTimeUtc();
    x.sMac = xHost->sMeasMacF();
    x.sTopic = sTopicSubToTopicF(sTopicSuffix);
    x.sPayload = sMessage;
    if (fRetained) {
        // The broker's stored reading comes with every subscription; it is no fresh one.
        x.eFate = TReadingFate::Retained;
        OutcomeP(x);
        return;
    }
    // A fresh reading answers the request that waits.
    if (iRequestAtMs_) {
        x.iSinceRequestMs = iNowMsF() - *std::exchange(iRequestAtMs_, std::nullopt);
        x.fLate = std::exchange(fRequestGivenUp_, false);
        xAnswerTimer_->StopP();
    }
    // The tray icon blinks for every fresh reading, on every way out; after the keys, which
    // must not wait for the icon's repaint.
    const auto Blink = qScopeGuard([this] { xHost->MeasBlinkP(); });
    if (xHost->fOwnWindowActiveF()) {
        x.eFate = TReadingFate::OwnWindow;
        OutcomeP(x);
        return;
    }
    if (!xHost->fMeasToKeysF()) {
        x.eFate = TReadingFate::TypingOff;
        OutcomeP(x);
        return;
    }
    const TReadingRules Rules = xHost->MeasRulesF();
    ReadingDecideP(x, Rules);
    if (x.eFate == TReadingFate::Refused) {
        // The delivery ends here, so the item keeps its last value.
        OutcomeP(x);
        throw EConvertError(x.sReason);
    }
    if (Rules.fConvert)
        sMessage = x.sTyped;
    if (fTyping_ || xHost->MeasPaceF().fPacedF()) {
        Queue_.push_back(x);
        if (!fTyping_)
            TypeNextP();
        return;
    }
    try {
        TVxKeyboard::SendString(x.sKeysF(), false);
    } catch (const Exception& e) {
        x.eFate = TReadingFate::Refused;
        x.sReason = u"Messwert nicht getippt: "_s + e.Message();
        OutcomeP(x);
        throw;
    }
    // Asked after the keys: the question to the display server must not delay them.
    xHost->MeasTargetP(x);
    OutcomeP(x);
}

void TfrVxMqttGui::TypeNextP()
{
    if (Queue_.empty() || xHost == nullptr) {
        fTyping_ = false;
        return;
    }
    fTyping_ = true;
    xTyping_ = Queue_.front();
    Queue_.pop_front();
    // The user may have brought the program's own window to the front meanwhile.
    if (xHost->fOwnWindowActiveF()) {
        xTyping_.eFate = TReadingFate::OwnWindow;
        OutcomeP(xTyping_);
        return TypeNextP();
    }
    sKeysLeft_ = xTyping_.sKeysF();
    TypeStepP();
}

void TfrVxMqttGui::TypeStepP()
{
    if (!fTyping_ || xHost == nullptr)
        return;
    // The reading before is out: the next one begins, a key delay after its last key.
    if (sKeysLeft_.isEmpty())
        return TypeNextP();
    const TReadingPace Pace = xHost->MeasPaceF();
    // The value's keys one per tick; without a delay between keys the whole value at once, and
    // only the key after it waits for its pause.
    const bool fKeyAfterLeft = xTyping_.eKeyAfter != TKeyAfter::None;
    qsizetype iLen = sKeysLeft_.front().isHighSurrogate() && sKeysLeft_.size() > 1 ? 2 : 1;
    if (Pace.iKeyDelayMs <= 0)
        iLen = fKeyAfterLeft && sKeysLeft_.size() > 1 ? sKeysLeft_.size() - 1 : sKeysLeft_.size();
    const QString sKeys = sKeysLeft_.left(iLen);
    sKeysLeft_.remove(0, iLen);
    try {
        TVxKeyboard::SendString(sKeys, false);
    } catch (const Exception& e) {
        xTyping_.eFate = TReadingFate::Refused;
        xTyping_.sReason = u"Messwert nicht vollständig getippt: "_s + e.Message();
        sKeysLeft_.clear();
    }
    if (sKeysLeft_.isEmpty()) {
        xHost->MeasTargetP(xTyping_);
        OutcomeP(xTyping_);
        if (Queue_.empty()) {
            fTyping_ = false;
            return;
        }
        xPaceTimer_->StartP(Pace.iKeyDelayMs);
        return;
    }
    const bool fKeyAfterNext = fKeyAfterLeft && sKeysLeft_.size() == 1;
    xPaceTimer_->StartP(fKeyAfterNext ? std::max(Pace.iKeyAfterPauseMs, Pace.iKeyDelayMs) : Pace.iKeyDelayMs);
}

#include "Vx/mqtt/Station.h"

#include "Vx/core/VxConsole.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "mqtt/uMQTTComps.h"
#include "platform/KeyInjector.h"
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QLocale>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

TStation::TStation(TMQTTClient& xClient, const TOneShotTimerFactory& xTimers, std::function<qint64()> xNowMs)
    : xClient_(&xClient), xNowMs_(std::move(xNowMs))
{
    xPaceTimer_ = xTimers();
    xPaceTimer_->OnTimer = [this] { TypeStepP(); };
    xAnswerTimer_ = xTimers();
    xAnswerTimer_->OnTimer = [this] { AnswerTimeoutP(); };
    sValueTopic_ = sBaseTopicF() + QString::fromUtf16(sMeasValueSuffix);
    xClient.OnMsg = [this](QObject*, const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos,
                           bool fRetained) { MessageP(sTopic, sMessage, eQos, fRetained); };
}

TStation::~TStation()
{
    if (TMQTTClient* x = xClient_.data())
        x->OnMsg = nullptr;
}

void TStation::SetOptionsP(const TStationOptions& xOptions)
{
    Options_ = xOptions;
    sValueTopic_ = sBaseTopicF() + QString::fromUtf16(sMeasValueSuffix);
}

void TStation::SetInjectorP(std::shared_ptr<TKeyInjector> xInjector)
{
    xInjector_ = std::move(xInjector);
}

QString TStation::sBaseTopicF() const
{
    const QString s = Options_.sTopic1st + u'/' + Options_.sMac;
    return s.endsWith(u'/') ? s : s + u'/';
}

void TStation::MessageP(const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos, bool fRetained)
{
    if (Options_.sMac.isEmpty())
        LearnMacP(sTopic);
    // Case-sensitive on purpose: the view's item matching ignores case, the typing does not.
    std::optional<QString> Shown = sMessage;
    if (sTopic == sValueTopic_)
        Shown = ReadingF(sTopic, sMessage, fRetained);
    if (OnMessage)
        OnMessage(sTopic, sMessage, eQos, fRetained, Shown);
}

void TStation::LearnMacP(const QString& sTopic)
{
    const std::optional<QString> Mac = MacFromTopicF(sTopic, Options_.sTopic1st);
    if (!Mac)
        return;
    // Followed at once: the reading that teaches the MAC is typed as well.
    Options_.sMac = *Mac;
    sValueTopic_ = sBaseTopicF() + QString::fromUtf16(sMeasValueSuffix);
    if (OnMacLearned)
        OnMacLearned(*Mac);
}

void TStation::RequestP()
{
    const QString sTopic = sBaseTopicF() + QString::fromUtf16(sMeasRequestSuffix);
    const QString sPayload = QString::fromUtf16(sMeasRequestPayload);
    if (TMQTTClient* x = xClient_.data())
        x->Publish(sTopic, sPayload, qtAT_LEAST_ONCE, false);
    iRequestAtMs_ = xNowMs_();
    fRequestGivenUp_ = false;
    if (Options_.iAnswerMs > 0)
        xAnswerTimer_->StartP(Options_.iAnswerMs);
    TReadingOutcome x;
    x.xAt = QDateTime::currentDateTimeUtc();
    x.sMac = Options_.sMac;
    x.sTopic = sTopic;
    x.sPayload = sPayload;
    x.eFate = TReadingFate::Requested;
    OutcomeP(x);
}

void TStation::AnswerTimeoutP()
{
    if (!iRequestAtMs_)
        return;
    fRequestGivenUp_ = true;
    TReadingOutcome x;
    x.xAt = QDateTime::currentDateTimeUtc();
    x.sMac = Options_.sMac;
    x.sTopic = sValueTopic_;
    x.eFate = TReadingFate::NoAnswer;
    x.iSinceRequestMs = xNowMs_() - *iRequestAtMs_;
    x.sReason =
        u"Kein Messwert %1 s nach der Anforderung"_s.arg(QLocale().toString(x.iSinceRequestMs / 1000.0, 'f', 1));
    OutcomeP(x);
}

void TStation::OutcomeP(TReadingOutcome x)
{
    xLastOutcome_ = x;
    if (OnOutcome)
        OnOutcome(x);
}

void TStation::KeysP(const QString& sKeys)
{
    if (!xInjector_)
        throw EOwnUnexpected(u"No typing backend is set: the desktop way's injector is handed to the station"_s);
    TVxKeyboard::SendString(*xInjector_, sKeys, false);
}

std::optional<QString> TStation::ReadingF(const QString& sTopic, const QString& sMessage, bool fRetained)
{
    TReadingOutcome x;
    // The clock alone: local time looks up the time zone (a file read each time), which is
    // done when the outcome is reported, after the keys.
    x.xAt = QDateTime::currentDateTimeUtc();
    x.sMac = Options_.sMac;
    x.sTopic = sTopic;
    x.sPayload = sMessage;
    if (fRetained) {
        // The broker's stored reading comes with every subscription; it is no fresh one.
        x.eFate = TReadingFate::Retained;
        OutcomeP(x);
        return sMessage;
    }
    // A fresh reading answers the request that waits.
    if (iRequestAtMs_) {
        x.iSinceRequestMs = xNowMs_() - *std::exchange(iRequestAtMs_, std::nullopt);
        x.fLate = std::exchange(fRequestGivenUp_, false);
        xAnswerTimer_->StopP();
    }
    // The tray icon blinks for every fresh reading, on every way out; after the keys, which
    // must not wait for the icon's repaint.
    const auto Blink = qScopeGuard([this] {
        if (OnBlink)
            OnBlink();
    });
    if (fOwnWindowActiveF()) {
        x.eFate = TReadingFate::OwnWindow;
        OutcomeP(x);
        return sMessage;
    }
    if (!Options_.fToKeys) {
        x.eFate = TReadingFate::TypingOff;
        OutcomeP(x);
        return sMessage;
    }
    ReadingDecideP(x, Options_.Rules);
    if (x.eFate == TReadingFate::Refused) {
        // The reading ends here, so the view keeps its last value.
        OutcomeP(x);
        return std::nullopt;
    }
    const QString sShown = Options_.Rules.fConvert ? x.sTyped : sMessage;
    if (fTyping_ || Options_.Pace.fPacedF()) {
        Queue_.push_back(x);
        if (!fTyping_)
            TypeNextP();
        return sShown;
    }
    try {
        KeysP(x.sKeysF());
    } catch (const Exception& e) {
        x.eFate = TReadingFate::Refused;
        x.sReason = u"Messwert nicht getippt: "_s + e.Message();
        OutcomeP(x);
        return std::nullopt;
    }
    // Asked after the keys: the question to the display server must not delay them.
    TargetP(x);
    OutcomeP(x);
    return sShown;
}

void TStation::TypeNextP()
{
    if (Queue_.empty()) {
        fTyping_ = false;
        return;
    }
    fTyping_ = true;
    xTyping_ = Queue_.front();
    Queue_.pop_front();
    // The user may have brought the program's own window to the front meanwhile.
    if (fOwnWindowActiveF()) {
        xTyping_.eFate = TReadingFate::OwnWindow;
        OutcomeP(xTyping_);
        return TypeNextP();
    }
    sKeysLeft_ = xTyping_.sKeysF();
    TypeStepP();
}

void TStation::TypeStepP()
{
    if (!fTyping_)
        return;
    // The reading before is out: the next one begins, a key delay after its last key.
    if (sKeysLeft_.isEmpty())
        return TypeNextP();
    const TReadingPace Pace = Options_.Pace;
    // The value's keys one per tick; without a delay between keys the whole value at once, and
    // only the key after it waits for its pause.
    const bool fKeyAfterLeft = xTyping_.eKeyAfter != TKeyAfter::None;
    qsizetype iLen = sKeysLeft_.front().isHighSurrogate() && sKeysLeft_.size() > 1 ? 2 : 1;
    if (Pace.iKeyDelayMs <= 0)
        iLen = fKeyAfterLeft && sKeysLeft_.size() > 1 ? sKeysLeft_.size() - 1 : sKeysLeft_.size();
    const QString sKeys = sKeysLeft_.left(iLen);
    sKeysLeft_.remove(0, iLen);
    try {
        KeysP(sKeys);
    } catch (const Exception& e) {
        xTyping_.eFate = TReadingFate::Refused;
        xTyping_.sReason = u"Messwert nicht vollständig getippt: "_s + e.Message();
        sKeysLeft_.clear();
    }
    if (sKeysLeft_.isEmpty()) {
        TargetP(xTyping_);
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

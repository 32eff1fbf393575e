#pragma once
// The measurement frame: the MQTT panel specialised for one measuring instrument behind an
// MQTT gateway. It declares the gateway's two topics (readings on "digimatic/value", requests
// on "digimatic/request/set"), treats the base topic as complete only once the instrument's
// MAC is known (until then every received topic goes to the host, which learns the MAC from
// it), types every fresh reading into the window that has the keyboard focus, and publishes
// the measurement request on the host's demand.
//
// The frame reads the options and reaches the status line, the tray icon, the MAC learning and
// the records of readings and requests (TReadingOutcome) through its host (the main window),
// TVxMeasHost. With a pace it types one key per tick of its clock, so that the event loop (the
// MQTT keep-alive, the window) runs between the keys.

#include "Vx/mqtt/ReadingOutcome.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "platform/OneShotTimer.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class TfrVxMqttLiPub;

// What the measurement frame needs of the window that holds it.
class TVxMeasHost
{
public:
    virtual ~TVxMeasHost() = default;

    // The instrument MAC as entered (the second segment of the base topic).
    virtual QString sMeasMacF() const = 0;
    // "Messwert als Tastatureingabe weitergeben": readings are typed at all.
    virtual bool fMeasToKeysF() const = 0;
    // What a reading may be and how it is typed: conversion, text readings, the key after it.
    virtual TReadingRules MeasRulesF() const = 0;
    // The pace of typing.
    virtual TReadingPace MeasPaceF() const = 0;
    // How long a request waits for its reading before it counts as unanswered; 0: no watchdog.
    virtual int iMeasAnswerMsF() const = 0;
    // Right after a reading's keys: the window that has the keyboard focus into x, as the
    // desktop's handle (x.iTargetWindow, named when the record is reported) or its name
    // (x.sTarget) where the host knows it at once.
    virtual void MeasTargetP(TReadingOutcome& x) const = 0;
    // The program's own window is the active one (nothing may be typed into it).
    virtual bool fOwnWindowActiveF() const = 0;
    // Blinks the tray icon.
    virtual void MeasBlinkP() = 0;
    // Shows sText in the status line.
    virtual void MeasStatusP(const QString& sText) = 0;
    // A topic received while the MAC is unknown.
    virtual void BaseTopicUndefinedP(const QString& sTopic) = 0;
    // The record of a reading or request, once its road has ended (for a typed reading: after
    // the keys are out).
    virtual void MeasOutcomeP(const TReadingOutcome& x) = 0;
};

class TfrVxMqttGui : public TfrVxMqttGuiBase
{
    Q_OBJECT

public:
    // The clock of the typing pace and of the answer watchdog: its timers and its time in ms.
    // The program leaves the Qt timers and the steady clock; tests pass a virtual clock.
    static void SetClockP(const TOneShotTimerFactory& xTimers, const std::function<qint64()>& xNowMs);

    TfrVxMqttGui(QWidget* AOwner, TCreateKey Key);
    ~TfrVxMqttGui() override;

    // The window whose options the frame follows; nullptr: nothing is typed and the base
    // topic counts as incomplete.
    TVxMeasHost* xHost = nullptr;

    // The request item; empty before the first connect and after the user deleted it.
    QPointer<TfrVxMqttLiPub> xPubReq;

    // Publishes the measurement request: a click on the request item's "Publish" button
    // ("0", QoS 1, not retained). An item the user deleted is created again first. The
    // request's record goes to the host, and the answer watchdog starts.
    void MeasRequestP();

    // The newest record handed to the host.
    TReadingOutcome xLastOutcome;
    // Readings waiting to be typed behind the one being typed (paced typing only).
    int iTypingQueuedF() const { return static_cast<int>(Queue_.size()); }
    bool fTypingBusyF() const { return fTyping_; }

    // The status and log text of a reading that arrives while the program's own window is
    // active.
    static const QString sOwnWindowText;

    void InitP() override;
    bool fBaseTopicDefinedF() const override;
    // The subscription items follow a new base topic at once, on the running connection: the
    // old filters are unsubscribed, then the new ones subscribed (never both at a time, so that
    // no reading arrives twice). The wildcard item "#" that learns the MAC exists only while
    // the base topic is incomplete.
    void SetBaseTopic(const QString& Value) override;
    void DoBaseTopicUndefinedP(const QString& sTopic) override;
    // A reading on the value topic: decided (TReadingRules), typed, its record to the host. A
    // refused reading raises EConvertError after its record, so that its item keeps the last
    // value. With a pace, readings are typed one after another from the event loop, in the
    // order they came.
    void ReceiveP(const QString& sTopicSuffix, QString& sMessage, TMQTTQOSType aQos, bool fRetained) override;
    void TopicsInitP() override;
    void InitClassesP() override;

private:
    // The request item with its fixed, read-only payload.
    TfrVxMqttLiPub* xPubReqAddF();
    void OutcomeP(TReadingOutcome x);
    // Starts the next queued reading, or the next key of the current one.
    void TypeNextP();
    void TypeStepP();
    void AnswerTimeoutP();

    std::unique_ptr<TOneShotTimer> xPaceTimer_;
    std::unique_ptr<TOneShotTimer> xAnswerTimer_;
    std::deque<TReadingOutcome> Queue_;
    TReadingOutcome xTyping_; // the reading being typed (paced)
    QString sKeysLeft_;
    bool fTyping_ = false;
    std::optional<qint64> iRequestAtMs_; // the request that waits for its reading
    bool fRequestGivenUp_ = false;       // the watchdog reported it
};

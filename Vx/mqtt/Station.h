#pragma once
// The station: the road of a reading from the instrument's value topic to its outcome, without
// a window. It hears every message of the MQTT client it is attached to, learns the instrument
// MAC from the first matching topic while none is known, and types each fresh reading into the
// focused window through the typing backend it was handed; it publishes the measurement request
// on demand and watches for its answer. Each reading and each request ends as one
// TReadingOutcome through OnOutcome: a refused reading is an outcome, never an exception
// through the client.
//
// The window hands in its options as one value (SetOptionsP, whenever they change) and answers
// three small questions (its own window active, the focused window, the tray blink); a view
// (the measurement frame) shows every message after the station has dealt with it. With a pace
// it types one key per tick of its clock, so that the event loop (the MQTT keep-alive, the
// window) runs between the keys. Its timers and its time come from outside: the Qt timers and
// the steady clock in the program, a virtual clock in tests. QtCore only.

#include "Vx/mqtt/ReadingOutcome.h"
#include "mqtt/uMQTT.h"
#include "platform/OneShotTimer.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class TKeyInjector;
class TMQTTClient;

// What the station follows, as the options page sets it.
struct TStationOptions
{
    // "Messwert als Tastatureingabe weitergeben": readings are typed at all.
    bool fToKeys = true;
    // What a reading may be and how it is typed: conversion, text readings, the key after it.
    TReadingRules Rules;
    TReadingPace Pace;
    // How long a request waits for its reading before it counts as unanswered; 0: no watchdog.
    int iAnswerMs = 0;
    // The first segment of the base topic ("velm") and the instrument MAC (the second segment);
    // an empty MAC is learned from the topics received.
    QString sTopic1st;
    QString sMac;
};

class TStation
{
public:
    // Takes over xClient's OnMsg while it lives. xNowMs: the time in ms of the clock of xTimers.
    TStation(TMQTTClient& xClient, const TOneShotTimerFactory& xTimers, std::function<qint64()> xNowMs);
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    // The options from now on: the next reading is decided and paced by them, the next request
    // watched by them; a reading already queued keeps its decision.
    void SetOptionsP(const TStationOptions& xOptions);
    const TStationOptions& OptionsF() const { return Options_; }

    // The typing backend of the desktop way; without one a reading to type ends refused.
    void SetInjectorP(std::shared_ptr<TKeyInjector> xInjector);

    // The base topic, "<first segment>/<MAC>/" ("<first segment>/" while the MAC is unknown).
    QString sBaseTopicF() const;

    // Publishes the measurement request (sMeasRequestPayload on the request topic, QoS 1, not
    // retained) straight through the client, reports it and starts the answer watchdog.
    void RequestP();

    // One message of the client: MAC learning, a reading on the value topic, then the view.
    void MessageP(const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos, bool fRetained);

    // The newest outcome reported.
    const TReadingOutcome& xLastOutcomeF() const { return xLastOutcome_; }
    // Readings waiting to be typed behind the one being typed (paced typing only).
    int iTypingQueuedF() const { return static_cast<int>(Queue_.size()); }
    bool fTypingBusyF() const { return fTyping_; }

    // The record of every reading and request, once its road has ended (for a typed reading:
    // after the keys are out).
    std::function<void(const TReadingOutcome& x)> OnOutcome;
    // A MAC learned from a topic; the station follows it already, the window shows and keeps it.
    std::function<void(const QString& sMac)> OnMacLearned;
    // The program's own window is the active one (nothing may be typed into it); none: never.
    std::function<bool()> OnOwnWindowActive;
    // Right after a reading's keys: the window that has the keyboard focus into the record, as
    // the desktop's handle (iTargetWindow, named when the record is reported) or its name
    // (sTarget).
    std::function<void(TReadingOutcome& x)> OnTarget;
    // Blinks the tray icon, for every fresh reading, after its keys.
    std::function<void()> OnBlink;
    // Every message, after the station dealt with it, for a view. Shown: the text the view shows
    // (the value typed where converted); nothing for a refused reading, whose view keeps the last
    // value.
    std::function<void(const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos, bool fRetained,
                       const std::optional<QString>& Shown)>
        OnMessage;

private:
    // The road of a message on the value topic; the text to show, nothing when refused.
    std::optional<QString> ReadingF(const QString& sTopic, const QString& sMessage, bool fRetained);
    void LearnMacP(const QString& sTopic);
    void OutcomeP(TReadingOutcome x);
    // Types sKeys through the injector; raises Exception where it cannot.
    void KeysP(const QString& sKeys);
    bool fOwnWindowActiveF() const { return OnOwnWindowActive && OnOwnWindowActive(); }
    void TargetP(TReadingOutcome& x) const
    {
        if (OnTarget)
            OnTarget(x);
    }
    // Starts the next queued reading, or the next key of the current one.
    void TypeNextP();
    void TypeStepP();
    void AnswerTimeoutP();

    QPointer<TMQTTClient> xClient_;
    std::function<qint64()> xNowMs_;
    std::shared_ptr<TKeyInjector> xInjector_;
    TStationOptions Options_;
    QString sValueTopic_; // the base topic and the value suffix, compared with every message
    std::unique_ptr<TOneShotTimer> xPaceTimer_;
    std::unique_ptr<TOneShotTimer> xAnswerTimer_;
    std::deque<TReadingOutcome> Queue_;
    TReadingOutcome xTyping_; // the reading being typed (paced)
    QString sKeysLeft_;
    bool fTyping_ = false;
    std::optional<qint64> iRequestAtMs_; // the request that waits for its reading
    bool fRequestGivenUp_ = false;       // the watchdog reported it
    TReadingOutcome xLastOutcome_;
};

#pragma once
// The measurement frame: the MQTT panel specialised for one measuring instrument behind an
// MQTT gateway, and the view of the station (TStation) that owns a reading's road. It declares
// the gateway's two topics (readings on "digimatic/value", requests on
// "digimatic/request/set") as its items, treats the base topic as complete only once the
// station knows the instrument's MAC (until then the wildcard item "#" lets the station learn
// it), shows every message in its matching items as the station made it (the value typed; a
// refused reading leaves the item alone), and publishes the measurement request through the
// station on the window's demand.

#include "Vx/mqtt/ReadingOutcome.h"
#include "Vx/mqtt/Station.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "platform/OneShotTimer.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TfrVxMqttLiPub;

class TfrVxMqttGui : public TfrVxMqttGuiBase
{
    Q_OBJECT

public:
    // The clock of the station's typing pace and answer watchdog: its timers and its time in ms.
    // The program leaves the Qt timers and the steady clock; tests pass a virtual clock.
    static void SetClockP(const TOneShotTimerFactory& xTimers, const std::function<qint64()>& xNowMs);

    TfrVxMqttGui(QWidget* AOwner, TCreateKey Key);
    ~TfrVxMqttGui() override;

    // The station on the frame's client; created by InitP, with the clock of SetClockP.
    TStation* xStationF() const { return xStation_.get(); }
    // Where the items' display of a message goes once the station has dealt with it: none, at
    // once; the program hands it to the queue of its work after a reading, so that the repaint
    // of a shown item waits until the reading's keys had their turn.
    std::function<void(std::function<void()> Show)> OnDeferShow;

    // The request item; empty before the first connect and after the user deleted it.
    QPointer<TfrVxMqttLiPub> xPubReq;

    // Publishes the measurement request through the station ("0", QoS 1, not retained); the
    // request item shows it, and an item the user deleted is created again first.
    void MeasRequestP();

    // The station's newest record and its typing queue (paced typing only).
    const TReadingOutcome& xLastOutcomeF() const;
    int iTypingQueuedF() const { return xStation_ ? xStation_->iTypingQueuedF() : 0; }
    bool fTypingBusyF() const { return xStation_ && xStation_->fTypingBusyF(); }

    void InitP() override;
    bool fBaseTopicDefinedF() const override;
    // The subscription items follow a new base topic at once, on the running connection: the
    // old filters are unsubscribed, then the new ones subscribed (never both at a time, so that
    // no reading arrives twice). The wildcard item "#" that learns the MAC exists only while
    // the base topic is incomplete.
    void SetBaseTopic(const QString& Value) override;
    // A message of the client: the station's road first (the keys do not wait for the panel),
    // then the matching items show what the station made of it.
    void OnMsg(QObject* Sender, const QString& aTopic, const QString& aMessage, TMQTTQOSType Qos,
               bool aRetained) override;
    void TopicsInitP() override;
    void InitClassesP() override;

private:
    // The request item with its fixed, read-only payload.
    TfrVxMqttLiPub* xPubReqAddF();
    // The view of a message the station dealt with: the debug line and the matching items.
    void MessageShowP(const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos, bool fRetained,
                      const std::optional<QString>& Shown);

    std::unique_ptr<TStation> xStation_;
};

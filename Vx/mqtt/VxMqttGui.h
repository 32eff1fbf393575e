#pragma once
// The measurement frame: the MQTT panel specialised for one measuring instrument behind an
// MQTT gateway. It declares the gateway's two topics (readings on "digimatic/value", requests
// on "digimatic/request/set"), treats the base topic as complete only once the instrument's
// MAC is known (until then every received topic goes to the host, which learns the MAC from
// it), types every fresh reading into the window that has the keyboard focus, and publishes
// the measurement request on the host's demand.
//
// The frame reads the options and reaches the status line, the tray icon and the MAC learning
// through its host (the main window), TVxMeasHost.

#include "Vx/mqtt/VxMqttGuiBase.h"

#include <QPointer>
#include <QString>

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
    // "Dezimalstelle landesspezifisch anpassen".
    virtual bool fMeasConvertF() const = 0;
    // "Nach Messwert Eingabetaste senden".
    virtual bool fMeasAddCrF() const = 0;
    // The program's own window is the active one (nothing may be typed into it).
    virtual bool fOwnWindowActiveF() const = 0;
    // Blinks the tray icon.
    virtual void MeasBlinkP() = 0;
    // Shows sText in the status line.
    virtual void MeasStatusP(const QString& sText) = 0;
    // A topic received while the MAC is unknown.
    virtual void BaseTopicUndefinedP(const QString& sTopic) = 0;
};

class TfrVxMqttGui : public TfrVxMqttGuiBase
{
    Q_OBJECT

public:
    TfrVxMqttGui(QWidget* AOwner, TCreateKey Key);
    ~TfrVxMqttGui() override;

    // The window whose options the frame follows; nullptr: nothing is typed and the base
    // topic counts as incomplete.
    TVxMeasHost* xHost = nullptr;

    // The request item; empty before the first connect and after the user deleted it.
    QPointer<TfrVxMqttLiPub> xPubReq;

    // Publishes the measurement request: a click on the request item's "Publish" button
    // ("0", QoS 1, not retained). An item the user deleted is created again first.
    void MeasRequestP();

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
    void ReceiveP(const QString& sTopicSuffix, QString& sMessage, TMQTTQOSType aQos, bool fRetained) override;
    void TopicsInitP() override;
    void InitClassesP() override;

private:
    // The request item with its fixed, read-only payload.
    TfrVxMqttLiPub* xPubReqAddF();
};

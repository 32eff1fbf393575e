#pragma once
// A measuring gateway as the program sees it: it answers every request on
// <prefix>/<MAC>/digimatic/request/set with a reading on <prefix>/<MAC>/digimatic/value, can
// publish a reading every few milliseconds and a retained reading once it is subscribed.

#include "mqtt/uMQTTComps.h"

#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// A fixed text, or a range "10.000..12.500" drawn from uniformly with as many decimals as
// the bounds carry.
class TReadingSource
{
public:
    // Raises EConvertError for a range whose bounds are no numbers or are reversed.
    explicit TReadingSource(const QString& sSpec);
    QString sNextF();

private:
    QString sFixed_;
    bool fRange_ = false;
    double dLow_ = 0;
    double dHigh_ = 0;
    int iDecimals_ = 0;
    QRandomGenerator xRandom_;
};

struct TGatewaySimSettings
{
    QString sHost = QStringLiteral("127.0.0.1");
    int iPort = 1883;
    QString sMac;
    QString sPrefix = QStringLiteral("velm");
    QString sValue = QStringLiteral("12.345");
    int iEveryMs = 0;
    QString sRetained;
};

class TGatewaySim : public QObject
{
    Q_OBJECT

public:
    // xOut receives one line per message sent, "READY" once subscribed, and state lines.
    TGatewaySim(const TGatewaySimSettings& xSettings, std::function<void(const QString&)> xOut,
                QObject* anOwner = nullptr);

    void StartP();
    QString sValueTopicF() const;
    QString sRequestTopicF() const;

private:
    void HandleOnlineP();
    void CheckSubscribedP();
    void PublishReadingP(const QString& sText, bool fRetain, const QString& sWhy);

    TGatewaySimSettings xSettings_;
    std::function<void(const QString&)> xOut_;
    TReadingSource xSource_;
    TMQTTClient* xClient_;
    QTimer xEvery_;
    bool fReady_ = false;
};

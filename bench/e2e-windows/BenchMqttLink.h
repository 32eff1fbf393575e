#pragma once
// A broker link for the Windows end-to-end benchmark, without an event loop: the project's MQTT
// codec (TMQTTParser) over a QTcpSocket in blocking use. A publication is written and handed to
// the system before fPublishF returns, so a time stamp taken right before the call is the
// publication (the program's own client would write it in a later turn of the event loop).
// MQTT 3.1, clean session, no keep-alive: the link lives for one run of the benchmark.

#include "mqtt/uMQTT.h"

#include <QString>
#include <QTcpSocket>
#include <deque>
#include <utility>

class TBenchMqttLink
{
public:
    TBenchMqttLink();
    TBenchMqttLink(const TBenchMqttLink&) = delete;
    TBenchMqttLink& operator=(const TBenchMqttLink&) = delete;

    // Connects to 127.0.0.1:wPort as sClientId and waits for the broker's CONNACK.
    bool fConnectF(quint16 wPort, const QString& sClientId, int iTimeoutMs);
    // A PUBLISH at QoS 0, not retained.
    bool fPublishF(const QString& sTopic, const QString& sMessage);
    // Subscribes sTopic at QoS 0 and waits for the broker's SUBACK.
    bool fSubscribeF(const QString& sTopic, int iTimeoutMs);
    // The next message of a subscription; waits up to iTimeoutMs (-1: without end).
    bool fNextMessageF(QString& sTopic, QString& sMessage, int iTimeoutMs);
    // Why the last call failed.
    const QString& sErrorF() const { return sError_; }

private:
    bool fSendF();
    bool fReadF(int iTimeoutMs);

    QTcpSocket xSocket_;
    TMQTTParser xCodec_;
    bool fConnAck_ = false;
    TMqttRcCode eConnRc_ = rcReserved;
    bool fSubAck_ = false;
    std::deque<std::pair<QString, QString>> Messages_;
    QString sError_;
};

#include "bench/e2e-windows/BenchMqttLink.h"

#include <QHostAddress>

using namespace Qt::Literals::StringLiterals;

TBenchMqttLink::TBenchMqttLink()
{
    xCodec_.OnConnAck = [this](TMQTTParser*, TMqttRcCode eRc) {
        fConnAck_ = true;
        eConnRc_ = eRc;
    };
    xCodec_.OnSubAck = [this](TMQTTParser*, quint16, const TMQTTQosArray&) { fSubAck_ = true; };
    xCodec_.OnPublish = [this](TMQTTParser*, quint16, const QString& sTopic, const QString& sMessage) {
        Messages_.emplace_back(sTopic, sMessage);
    };
}

bool TBenchMqttLink::fConnectF(quint16 wPort, const QString& sClientId, int iTimeoutMs)
{
    xSocket_.connectToHost(QHostAddress::LocalHost, wPort);
    if (!xSocket_.waitForConnected(iTimeoutMs)) {
        sError_ = u"no connection to 127.0.0.1:%1: %2"_s.arg(wPort).arg(xSocket_.errorString());
        return false;
    }
    xSocket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    xCodec_.SendConnect(sClientId, QString(), QString(), 0, true);
    if (!fSendF())
        return false;
    while (!fConnAck_)
        if (!fReadF(iTimeoutMs)) {
            sError_ = u"no CONNACK from the broker: "_s + sError_;
            return false;
        }
    if (eConnRc_ != rcACCEPTED) {
        sError_ = u"the broker refused the connection (%1)"_s.arg(RcNames[eConnRc_]);
        return false;
    }
    return true;
}

bool TBenchMqttLink::fPublishF(const QString& sTopic, const QString& sMessage)
{
    xCodec_.SendPublish(0, sTopic, sMessage, qtAT_MOST_ONCE, false, false);
    return fSendF();
}

bool TBenchMqttLink::fSubscribeF(const QString& sTopic, int iTimeoutMs)
{
    fSubAck_ = false;
    xCodec_.SendSubscribe(1, sTopic, qtAT_MOST_ONCE);
    if (!fSendF())
        return false;
    while (!fSubAck_)
        if (!fReadF(iTimeoutMs)) {
            sError_ = u"no SUBACK from the broker: "_s + sError_;
            return false;
        }
    return true;
}

bool TBenchMqttLink::fNextMessageF(QString& sTopic, QString& sMessage, int iTimeoutMs)
{
    while (Messages_.empty())
        if (!fReadF(iTimeoutMs))
            return false;
    sTopic = std::move(Messages_.front().first);
    sMessage = std::move(Messages_.front().second);
    Messages_.pop_front();
    return true;
}

bool TBenchMqttLink::fSendF()
{
    const QByteArray& Packet = xCodec_.TxStream();
    if (xSocket_.state() != QAbstractSocket::ConnectedState || xSocket_.write(Packet) != Packet.size()) {
        sError_ = u"the broker link is down: "_s + xSocket_.errorString();
        return false;
    }
    // Hands the bytes to the system now, not in a later turn of an event loop.
    xSocket_.flush();
    while (xSocket_.bytesToWrite() > 0)
        if (!xSocket_.waitForBytesWritten(5000)) {
            sError_ = u"the broker takes no more: "_s + xSocket_.errorString();
            return false;
        }
    return true;
}

bool TBenchMqttLink::fReadF(int iTimeoutMs)
{
    if (xSocket_.bytesAvailable() == 0 && !xSocket_.waitForReadyRead(iTimeoutMs)) {
        sError_ = xSocket_.state() == QAbstractSocket::ConnectedState ? u"nothing came in time"_s
                                                                      : u"the broker closed the link"_s;
        return false;
    }
    xCodec_.Parse(xSocket_.readAll());
    return true;
}

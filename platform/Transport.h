#pragma once
// The byte stream the MQTT client talks through. Connect and send never block; every report
// arrives on the thread that owns the transport, from its event loop. A failed attempt is
// reported as OnSessionConnected with a non-zero error followed by OnSessionClosed, so that the
// owner's reconnect schedule can rest on the close report alone. Destroying a transport closes
// it at once and reports nothing.

#include <QByteArray>
#include <QString>
#include <functional>

class TTransport
{
public:
    // Error code of the reports; 0 is success.
    using TTransportEvent = std::function<void(int iError)>;

    TTransport() = default;
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;
    virtual ~TTransport() = default;

    // Starts a connection attempt and returns; raises Exception when the transport is still
    // busy with a previous link (its close report is then still to come).
    virtual void ConnectP(const QString& sHost, quint16 wPort) = 0;
    virtual bool fConnectedF() const = 0;
    // Queues the bytes; only meaningful while connected.
    virtual void SendP(const QByteArray& Data) = 0;
    // Every byte received and not yet read.
    virtual QByteArray ReceiveAllF() = 0;
    // Local port of the current link as decimal text (empty when there is none).
    virtual QString sLocalPortF() const = 0;
    // Closes after control has returned to the event loop; queued bytes are sent first.
    virtual void CloseDelayedP() = 0;
    // Closes at once; the close report still follows from the event loop.
    virtual void CloseP() = 0;

    TTransportEvent OnSessionConnected;
    TTransportEvent OnDataAvailable;
    TTransportEvent OnSessionClosed;
};

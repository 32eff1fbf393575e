#pragma once
// The byte stream the MQTT client talks through. Connect and send never block; every report
// arrives on the thread that owns the transport, from its event loop. A failed attempt is
// reported as OnSessionConnected with an error followed by OnSessionClosed, so that the
// owner's reconnect schedule can rest on the close report alone. Destroying a transport closes
// it at once and reports nothing.
//
// A link is plain TCP or TLS, as the connection options of the attempt say. A TLS link is
// reported connected only once the handshake has verified the broker's certificate against
// the chosen certificate authorities and the broker's name against the certificate; a
// transport never falls back to a plain link and has no way to accept an unverified broker.
// Errors carry their kind and a text that names the reason (in German, for log and status
// line).

#include <QByteArray>
#include <QString>
#include <functional>

// What a connection attempt needs besides host and port.
struct TTransportOptions
{
    bool fTls = false;
    // PEM file of the certificate authorities to trust; empty: the system's store.
    QString sCaFile;
    // PEM files of a client certificate and its key; both empty: none is offered.
    QString sCertFile;
    QString sKeyFile;
    // For an encrypted key; never logged.
    QString sKeyPassphrase;

    friend bool operator==(const TTransportOptions&, const TTransportOptions&) = default;
};

enum class TTransportErrorKind
{
    None,
    // TCP: the host refused, is unknown or unreachable, the link timed out or broke.
    Refused,
    HostNotFound,
    Network,
    RemoteClosed,
    // TLS, each a reason of its own for the user.
    TlsNotOffered,
    UnknownIssuer,
    Expired,
    NameMismatch,
    ClientCertificateRefused,
    TlsOther,
    // The options cannot be used (a file unreadable, a key that does not open).
    Settings
};

struct TTransportError
{
    TTransportErrorKind eKind = TTransportErrorKind::None;
    QString sText;

    bool fFailedF() const { return eKind != TTransportErrorKind::None; }
    friend bool operator==(const TTransportError&, const TTransportError&) = default;
};

class TTransport
{
public:
    // The error of the report; eKind None is success.
    using TTransportEvent = std::function<void(const TTransportError& xError)>;

    TTransport() = default;
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;
    virtual ~TTransport() = default;

    // Starts a connection attempt and returns; raises Exception when the transport is still
    // busy with a previous link (its close report is then still to come). Options that cannot
    // be used are reported as a failed attempt.
    virtual void ConnectP(const QString& sHost, quint16 wPort, const TTransportOptions& xOptions) = 0;
    // A plain TCP link.
    void ConnectP(const QString& sHost, quint16 wPort) { ConnectP(sHost, wPort, TTransportOptions{}); }
    virtual bool fConnectedF() const = 0;
    // Queues the bytes; only meaningful while connected.
    virtual void SendP(const QByteArray& Data) = 0;
    // Every byte received and not yet read.
    virtual QByteArray ReceiveAllF() = 0;
    // Local port of the current link as decimal text (empty when there is none).
    virtual QString sLocalPortF() const = 0;
    // The current link ends on this machine (a loopback address or one of its own): what is
    // sent over it in the clear crosses no network.
    virtual bool fPeerOnThisMachineF() const = 0;
    // Closes after control has returned to the event loop; queued bytes are sent first.
    virtual void CloseDelayedP() = 0;
    // Closes at once; the close report still follows from the event loop.
    virtual void CloseP() = 0;

    TTransportEvent OnSessionConnected;
    TTransportEvent OnDataAvailable;
    TTransportEvent OnSessionClosed;
};

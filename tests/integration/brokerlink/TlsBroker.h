#pragma once
// A mosquitto with TLS listeners for the tests, and the certificates it needs, made with the
// openssl command at start: a test CA and a second, unrelated CA; broker certificates for
// 127.0.0.1 and localhost (good, expired, from the other CA, for another name); a client
// certificate with a passphrase-protected key, and one from the other CA.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TTlsBroker
{
public:
    enum TListener
    {
        lnPlain,
        lnGood,
        lnExpired,
        lnOtherCa,
        lnOtherName,
        lnClientCert,
        lnCount
    };

    static constexpr char sKeyPassphrase[] = "Schl\xc3\xbcssel-42";

    TTlsBroker() = default;
    ~TTlsBroker();
    TTlsBroker(const TTlsBroker&) = delete;
    TTlsBroker& operator=(const TTlsBroker&) = delete;

    // Makes the certificates and starts mosquitto; fails the test (and returns false) otherwise.
    bool fStartF();
    void StopP();

    quint16 wPortF(TListener eListener) const { return awPorts_[eListener]; }
    // A file in the certificate folder: ca.crt, client.crt, client.key, other-client.crt ...
    QString sFileF(const QString& sName) const { return xDir_.filePath(sName); }
    QString sOutputF();

private:
    bool fMakeCertificatesF();

    QTemporaryDir xDir_;
    quint16 awPorts_[lnCount] = {};
    QProcess xProc_;
    QString sOutput_;
};

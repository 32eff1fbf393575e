#include "tests/integration/brokerlink/TlsBroker.h"

#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool fWriteF(const QString& sPath, const QString& sText)
{
    QFile xFile(sPath);
    if (!xFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return xFile.write(sText.toUtf8()) == sText.toUtf8().size();
}

} // namespace

TTlsBroker::~TTlsBroker()
{
    StopP();
}

bool TTlsBroker::fMakeCertificatesF()
{
    const QString sOpenssl = sProgramPathF(u"openssl"_s);
    if (sOpenssl.isEmpty()) {
        ADD_FAILURE() << "openssl is not installed";
        return false;
    }
    auto fRun = [&](const QStringList& Args) {
        const TestSupport::TRun x = TestSupport::RunF(sOpenssl, Args, 60000);
        if (x.iExit != 0)
            ADD_FAILURE() << "openssl " << Args.join(u' ').toStdString() << ": " << x.sErr.toStdString();
        return x.iExit == 0;
    };
    auto F = [&](const QString& s) { return xDir_.filePath(s); };
    // Two authorities; only the first is handed to the client.
    for (const QString& sCa : {u"ca"_s, u"other-ca"_s})
        if (!fRun({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                   u"-nodes"_s, u"-keyout"_s, F(sCa + u".key"_s), u"-out"_s, F(sCa + u".crt"_s), u"-days"_s, u"30"_s,
                   u"-subj"_s, u"/CN=Tessaro Test "_s + sCa}))
            return false;
    // "openssl ca" signs with dates of its choice, so that an expired certificate can be made.
    const QString sConf = F(u"ca.cnf"_s);
    if (!fWriteF(sConf, u"[ca]\ndefault_ca = test\n[test]\ndatabase = %1\nnew_certs_dir = %2\n"
                        "serial = %3\ndefault_md = sha256\npolicy = any\ncopy_extensions = copy\n"
                        "unique_subject = no\n[any]\ncommonName = supplied\n"_s.arg(F(u"index.txt"_s), xDir_.path(),
                                                                                    F(u"serial"_s))) ||
        !fWriteF(F(u"index.txt"_s), QString()) || !fWriteF(F(u"serial"_s), u"01\n"_s))
        return false;
    struct TCert
    {
        QString sName;
        QString sCa;
        QString sSan; // empty: a client certificate
        QString sStart;
        QString sEnd;
        QString sPass; // empty: key without passphrase
    };
    const QString sFar = QDateTime::currentDateTimeUtc().addDays(30).toString(u"yyyyMMddHHmmss'Z'"_s);
    const QString sPast = QDateTime::currentDateTimeUtc().addDays(-1).toString(u"yyyyMMddHHmmss'Z'"_s);
    const TCert Certs[] = {
        {u"server"_s, u"ca"_s, u"DNS:localhost,IP:127.0.0.1"_s, u"20240101000000Z"_s, sFar, QString()},
        {u"expired"_s, u"ca"_s, u"DNS:localhost,IP:127.0.0.1"_s, u"20240101000000Z"_s, sPast, QString()},
        {u"other-ca-server"_s, u"other-ca"_s, u"DNS:localhost,IP:127.0.0.1"_s, u"20240101000000Z"_s, sFar, QString()},
        {u"other-name"_s, u"ca"_s, u"DNS:broker.elsewhere.test"_s, u"20240101000000Z"_s, sFar, QString()},
        {u"client"_s, u"ca"_s, QString(), u"20240101000000Z"_s, sFar, QString::fromUtf8(sKeyPassphrase)},
        {u"other-client"_s, u"other-ca"_s, QString(), u"20240101000000Z"_s, sFar, QString()},
    };
    for (const TCert& c : Certs) {
        QStringList KeyArgs = {u"genpkey"_s, u"-algorithm"_s,       u"RSA"_s, u"-pkeyopt"_s, u"rsa_keygen_bits:2048"_s,
                               u"-out"_s,    F(c.sName + u".key"_s)};
        if (!c.sPass.isEmpty())
            KeyArgs << u"-aes256"_s << u"-pass"_s << u"pass:"_s + c.sPass;
        QStringList ReqArgs = {u"req"_s,   u"-new"_s,
                               u"-key"_s,  F(c.sName + u".key"_s),
                               u"-out"_s,  F(c.sName + u".csr"_s),
                               u"-subj"_s, u"/CN=tessaro-"_s + c.sName};
        if (!c.sPass.isEmpty())
            ReqArgs << u"-passin"_s << u"pass:"_s + c.sPass;
        if (!c.sSan.isEmpty())
            ReqArgs << u"-addext"_s << u"subjectAltName="_s + c.sSan;
        if (!fRun(KeyArgs) || !fRun(ReqArgs) ||
            !fRun({u"ca"_s, u"-batch"_s, u"-config"_s, sConf, u"-cert"_s, F(c.sCa + u".crt"_s), u"-keyfile"_s,
                   F(c.sCa + u".key"_s), u"-in"_s, F(c.sName + u".csr"_s), u"-out"_s, F(c.sName + u".crt"_s),
                   u"-notext"_s, u"-startdate"_s, c.sStart, u"-enddate"_s, c.sEnd}))
            return false;
    }
    // mosquitto started as root reads the files after switching to its own user.
    QFile::setPermissions(xDir_.path(), QFile::permissions(xDir_.path()) | QFile::ReadOther | QFile::ExeOther);
    for (const QString& s : QDir(xDir_.path()).entryList(QDir::Files))
        QFile::setPermissions(F(s), QFile::permissions(F(s)) | QFile::ReadOther);
    return true;
}

bool TTlsBroker::fStartF()
{
    if (!xDir_.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    if (awPorts_[0] == 0) {
        if (!fMakeCertificatesF())
            return false;
        for (quint16& w : awPorts_) {
            w = TestSupport::iFreeTcpPortF();
            while (std::count(std::begin(awPorts_), std::end(awPorts_), w) > 1)
                w = TestSupport::iFreeTcpPortF();
        }
    }
    auto F = [&](const QString& s) { return xDir_.filePath(s); };
    QString sText = u"per_listener_settings false\nallow_anonymous true\npersistence false\nlog_dest stderr\n"
                    "log_type all\nlistener %1 127.0.0.1\n"_s.arg(awPorts_[lnPlain]);
    struct TTls
    {
        TListener eListener;
        QString sCert;
        bool fRequireClient;
    };
    const TTls Listeners[] = {{lnGood, u"server"_s, false},
                              {lnExpired, u"expired"_s, false},
                              {lnOtherCa, u"other-ca-server"_s, false},
                              {lnOtherName, u"other-name"_s, false},
                              {lnClientCert, u"server"_s, true}};
    for (const TTls& x : Listeners) {
        sText += u"listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\n"_s.arg(awPorts_[x.eListener])
                     .arg(F(u"ca.crt"_s), F(x.sCert + u".crt"_s), F(x.sCert + u".key"_s));
        if (x.fRequireClient)
            sText += u"require_certificate true\n"_s;
    }
    const QString sConf = F(u"mosquitto.conf"_s);
    if (!fWriteF(sConf, sText)) {
        ADD_FAILURE() << "cannot write " << sConf.toStdString();
        return false;
    }
    sOutputF();
    return TestSupport::fStartAndWaitForLineF(xProc_, sProgramPathF(u"mosquitto"_s), {u"-c"_s, sConf}, u" running"_s,
                                              15000);
}

void TTlsBroker::StopP()
{
    sOutputF();
    TestSupport::StopProcessP(xProc_);
    sOutputF();
}

QString TTlsBroker::sOutputF()
{
    sOutput_ += TestSupport::sTakeOutputF(xProc_);
    return sOutput_;
}

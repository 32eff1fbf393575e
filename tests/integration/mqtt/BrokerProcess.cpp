#include "tests/integration/mqtt/BrokerProcess.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

QString sProgramPathF(const QString& sName)
{
    QString sPath = QStandardPaths::findExecutable(sName);
    if (sPath.isEmpty())
        sPath = QStandardPaths::findExecutable(sName, {u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/sbin"_s});
    return sPath;
}

QString sGatewaySimPathF()
{
    return QString::fromUtf8(TESSARO_GATEWAY_SIM);
}

TBrokerProcess::TBrokerProcess(TBrokerKind eKind) : eKind_(eKind) {}

TBrokerProcess::~TBrokerProcess()
{
    StopP();
}

QString TBrokerProcess::sNameF() const
{
    return eKind_ == TBrokerKind::Mosquitto ? u"mosquitto"_s : u"aedes"_s;
}

void TBrokerProcess::RequireLoginP(const QString& sUser, const QString& sPassword)
{
    ASSERT_EQ(eKind_, TBrokerKind::Mosquitto);
    sPasswordFile_ = xDir_.filePath(u"passwd"_s);
    QProcess xPasswd;
    xPasswd.start(sProgramPathF(u"mosquitto_passwd"_s), {u"-b"_s, u"-c"_s, sPasswordFile_, sUser, sPassword});
    ASSERT_TRUE(xPasswd.waitForFinished(10000));
    ASSERT_EQ(xPasswd.exitCode(), 0) << xPasswd.readAllStandardError().toStdString();
    // mosquitto started as root reads the file after switching to its own user.
    QFile::setPermissions(xDir_.path(), QFile::permissions(xDir_.path()) | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(sPasswordFile_, QFile::permissions(sPasswordFile_) | QFile::ReadOther);
}

bool TBrokerProcess::fStartF()
{
    if (!xDir_.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    if (wPort_ == 0)
        wPort_ = TestSupport::iFreeTcpPortF();
    QString sProgram;
    QStringList Args;
    QString sReady;
    if (eKind_ == TBrokerKind::Mosquitto) {
        const QString sConf = xDir_.filePath(u"mosquitto.conf"_s);
        QFile xConf(sConf);
        if (!xConf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ADD_FAILURE() << "cannot write " << sConf.toStdString();
            return false;
        }
        QString sText = u"listener %1 127.0.0.1\npersistence false\nlog_dest stderr\nlog_type all\n"_s.arg(wPort_);
        sText += sPasswordFile_.isEmpty() ? u"allow_anonymous true\n"_s
                                          : u"allow_anonymous false\npassword_file %1\n"_s.arg(sPasswordFile_);
        xConf.write(sText.toUtf8());
        xConf.close();
        sProgram = sProgramPathF(u"mosquitto"_s);
        Args = {u"-c"_s, sConf};
        sReady = u" running"_s;
    } else {
        const QString sScript = QString::fromUtf8(TESSARO_AEDES_SCRIPT);
        if (!QFileInfo::exists(QFileInfo(sScript).dir().filePath(u"node_modules/aedes"_s))) {
            ADD_FAILURE() << "aedes is not installed; run tools/install-deps.sh";
            return false;
        }
        sProgram = sProgramPathF(u"node"_s);
        Args = {sScript, QString::number(wPort_)};
        sReady = u"READY"_s;
    }
    if (sProgram.isEmpty()) {
        ADD_FAILURE() << "the program for " << sNameF().toStdString() << " is not installed";
        return false;
    }
    sOutputF();
    return TestSupport::fStartAndWaitForLineF(xProc_, sProgram, Args, sReady, 15000);
}

void TBrokerProcess::StopP()
{
    sOutputF();
    TestSupport::StopProcessP(xProc_);
    sOutputF();
}

QString TBrokerProcess::sOutputF()
{
    sOutput_ += TestSupport::sTakeOutputF(xProc_);
    return sOutput_;
}

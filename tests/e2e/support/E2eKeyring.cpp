#include "tests/e2e/support/E2eKeyring.h"

#include "tests/integration/request/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TE2eKeyring::~TE2eKeyring()
{
    if (xDaemon_.state() != QProcess::NotRunning)
        TestSupport::StopProcessP(xDaemon_);
    QDBusConnection::disconnectFromBus(u"tessaro-e2e-keyring"_s);
}

bool TE2eKeyring::fStartF(const QString& sBusAddress)
{
    if (!xHome_.isValid()) {
        ADD_FAILURE() << "no temporary folder for the keyring";
        return false;
    }
    const QString sRuntime = xHome_.filePath(u"run"_s);
    for (const QString& sDir : {u"data"_s, u"config"_s, u"run"_s})
        QDir().mkpath(xHome_.filePath(sDir));
    // The daemon refuses a runtime folder that others may enter.
    QFile::setPermissions(sRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    xEnv.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, sBusAddress);
    xEnv.insert(u"HOME"_s, xHome_.path());
    xEnv.insert(u"XDG_DATA_HOME"_s, xHome_.filePath(u"data"_s));
    xEnv.insert(u"XDG_CONFIG_HOME"_s, xHome_.filePath(u"config"_s));
    xEnv.insert(u"XDG_RUNTIME_DIR"_s, sRuntime);
    xDaemon_.setProcessEnvironment(xEnv);
    xDaemon_.setProcessChannelMode(QProcess::MergedChannels);
    // --unlock reads the password of the login keyring from standard input and creates that
    // keyring when there is none.
    xDaemon_.start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
    if (!xDaemon_.waitForStarted(10000)) {
        ADD_FAILURE() << "gnome-keyring-daemon does not start (tools/install-deps.sh installs it): "
                      << xDaemon_.errorString().toStdString();
        return false;
    }
    xDaemon_.write("tessaro-test");
    xDaemon_.closeWriteChannel();
    QDBusConnection xBus = QDBusConnection::connectToBus(sBusAddress, u"tessaro-e2e-keyring"_s);
    if (!TPrivateSessionBus::fWaitForNameF(xBus, u"org.freedesktop.secrets"_s, xDaemon_, 20000)) {
        ADD_FAILURE() << "gnome-keyring-daemon does not serve the Secret Service on " << sBusAddress.toStdString()
                      << ":\n"
                      << sOutputF().toStdString();
        return false;
    }
    return true;
}

QString TE2eKeyring::sOutputF()
{
    sOutput_ += TestSupport::sTakeOutputF(xDaemon_);
    return sOutput_;
}

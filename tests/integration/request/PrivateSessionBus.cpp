#include "tests/integration/request/PrivateSessionBus.h"

#include "tests/support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

const QString sBackendName = u"org.freedesktop.impl.portal.desktop.tessarotest"_s;

// Anyone may own and call anything; no service is ever started by activation.
constexpr char sBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

bool fWriteF(const QString& sPath, const QString& sText)
{
    QFile xFile(sPath);
    if (!xFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return xFile.write(sText.toUtf8()) >= 0;
}

QDBusMessage xControlCallF(QDBusConnection xBus, const QString& sMethod, const QList<QVariant>& Args)
{
    QDBusMessage Call = QDBusMessage::createMethodCall(sBackendName, u"/com/velmora/TessaroTest"_s,
                                                       u"com.velmora.TessaroTest.GlobalShortcuts"_s, sMethod);
    Call.setArguments(Args);
    return xBus.call(Call, QDBus::BlockWithGui, 10000);
}

} // namespace

TPrivateSessionBus::TPrivateSessionBus()
{
    static std::atomic<int> iCount{0};
    sConnectionName_ = u"tessaro-private-bus-%1"_s.arg(++iCount);
}

TPrivateSessionBus::~TPrivateSessionBus()
{
    StopPortalP();
    QDBusConnection::disconnectFromBus(sConnectionName_);
    if (xDaemon_.state() != QProcess::NotRunning)
        TestSupport::StopProcessP(xDaemon_);
}

bool TPrivateSessionBus::fStartF()
{
    if (!xDir_.isValid()) {
        ADD_FAILURE() << "no temporary folder for the bus";
        return false;
    }
    const QString sConfig = xDir_.filePath(u"bus.conf"_s);
    if (!fWriteF(sConfig, QString::fromUtf8(sBusConfig).arg(xDir_.path()))) {
        ADD_FAILURE() << "cannot write " << sConfig.toStdString();
        return false;
    }
    xDaemon_.setProcessChannelMode(QProcess::SeparateChannels);
    xDaemon_.start(u"dbus-daemon"_s, {u"--nofork"_s, u"--config-file="_s + sConfig, u"--print-address=1"_s});
    if (!xDaemon_.waitForStarted(10000)) {
        ADD_FAILURE() << "dbus-daemon does not start: " << xDaemon_.errorString().toStdString();
        return false;
    }
    QByteArray sOut;
    const bool fUp = fWaitForF(
        [&] {
            sOut += xDaemon_.readAllStandardOutput();
            return sOut.contains('\n') || xDaemon_.state() == QProcess::NotRunning;
        },
        10000);
    if (!fUp || !sOut.contains('\n')) {
        ADD_FAILURE() << "dbus-daemon printed no address: " << xDaemon_.readAllStandardError().toStdString();
        return false;
    }
    sAddress_ = QString::fromUtf8(sOut.left(sOut.indexOf('\n'))).trimmed();
    return true;
}

QProcessEnvironment TPrivateSessionBus::EnvF() const
{
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    xEnv.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, sAddress_);
    return xEnv;
}

QDBusConnection TPrivateSessionBus::BusF()
{
    return QDBusConnection::connectToBus(sAddress_, sConnectionName_);
}

bool TPrivateSessionBus::fStartPortalF(const QStringList& BackendArgs, bool fWithShortcuts)
{
    StopPortalP();
    const QString sPortals = xDir_.filePath(u"portals"_s);
    QDir().mkpath(sPortals);
    // Without GlobalShortcuts the backend still routes another interface that this backend does
    // not answer: the frontend then runs with no GlobalShortcuts at all.
    const QString sInterfaces =
        fWithShortcuts ? u"org.freedesktop.impl.portal.GlobalShortcuts"_s : u"org.freedesktop.impl.portal.Inhibit"_s;
    if (!fWriteF(sPortals + u"/tessarotest.portal"_s, u"[portal]\nDBusName=%1\nInterfaces=%2\nUseIn=%3\n"_s.arg(
                                                          sBackendName, sInterfaces, QString::fromUtf16(sDesktop)))) {
        ADD_FAILURE() << "cannot write the .portal file";
        return false;
    }
    QProcessEnvironment xEnv = EnvF();
    xEnv.insert(u"XDG_CURRENT_DESKTOP"_s, QString::fromUtf16(sDesktop));
    xEnv.insert(u"XDG_DESKTOP_PORTAL_DIR"_s, sPortals);
    xBackend_.setProcessEnvironment(xEnv);
    // Debian's interpreter: another python3 on PATH may lack python3-dbus and python3-gi.
    if (!TestSupport::fStartAndWaitForLineF(xBackend_, u"/usr/bin/python3"_s,
                                            QStringList{QString::fromUtf8(TESSARO_PORTAL_BACKEND)} + BackendArgs,
                                            u"READY"_s, 15000))
        return false;
    sPortalOutput_ = xBackend_.property("tessaroOutput").toString();
    xFrontend_.setProcessEnvironment(xEnv);
    xFrontend_.setProcessChannelMode(QProcess::MergedChannels);
    xFrontend_.start(u"/usr/libexec/xdg-desktop-portal"_s, {u"--replace"_s});
    if (!xFrontend_.waitForStarted(10000)) {
        ADD_FAILURE() << "xdg-desktop-portal does not start: " << xFrontend_.errorString().toStdString();
        return false;
    }
    if (!fWaitForNameF(BusF(), u"org.freedesktop.portal.Desktop"_s, xFrontend_, 20000)) {
        ADD_FAILURE() << "xdg-desktop-portal did not take its name:\n" << sPortalOutputF().toStdString();
        return false;
    }
    return true;
}

bool TPrivateSessionBus::fWaitForNameF(QDBusConnection xBus, const QString& sName, const QProcess& xOwner,
                                       int iTimeoutMs)
{
    const auto fOwnedF = [&] { return xBus.isConnected() && xBus.interface()->isServiceRegistered(sName).value(); };
    return fWaitForF([&] { return fOwnedF() || xOwner.state() == QProcess::NotRunning; }, iTimeoutMs) && fOwnedF();
}

void TPrivateSessionBus::StopPortalP()
{
    for (QProcess* xProc : {&xFrontend_, &xBackend_})
        if (xProc->state() != QProcess::NotRunning)
            TestSupport::StopProcessP(*xProc);
    if (!sAddress_.isEmpty()) {
        // The next frontend must not find the name of the previous one still taken.
        QDBusConnection xBus = BusF();
        fWaitForF([&] { return !xBus.interface()->isServiceRegistered(u"org.freedesktop.portal.Desktop"_s).value(); },
                  10000);
    }
}

QString TPrivateSessionBus::sBackendCallsF()
{
    const QDBusMessage Reply = xControlCallF(BusF(), u"Calls"_s, {});
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty()
               ? Reply.arguments().constFirst().toString()
               : QString();
}

bool TPrivateSessionBus::fActivateF(const QString& sShortcutId)
{
    const QDBusMessage Reply = xControlCallF(BusF(), u"Activate"_s, {sShortcutId});
    return Reply.type() == QDBusMessage::ReplyMessage && Reply.arguments().value(0).toBool();
}

bool TPrivateSessionBus::fChangeTriggerF(const QString& sShortcutId, const QString& sTrigger)
{
    const QDBusMessage Reply = xControlCallF(BusF(), u"ChangeTrigger"_s, {sShortcutId, sTrigger});
    return Reply.type() == QDBusMessage::ReplyMessage && Reply.arguments().value(0).toBool();
}

QString TPrivateSessionBus::sPortalOutputF()
{
    sPortalOutput_ += QString::fromUtf8(xBackend_.readAll()) + QString::fromUtf8(xFrontend_.readAll());
    return sPortalOutput_;
}

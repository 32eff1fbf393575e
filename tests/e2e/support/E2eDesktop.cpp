#include "tests/e2e/support/E2eDesktop.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

void ApplyEnvP(QProcessEnvironment& xEnv, const QMap<QString, QString>& Extra)
{
    for (auto It = Extra.cbegin(); It != Extra.cend(); ++It)
        if (It.value().isNull())
            xEnv.remove(It.key());
        else
            xEnv.insert(It.key(), It.value());
}

} // namespace

TE2eDesktop::TE2eDesktop(const QString& sProgram, const QString& sReceiver)
    : sProgram_(sProgram), sReceiver_(sReceiver), xBroker_(TBrokerKind::Mosquitto)
{
}

TE2eDesktop::~TE2eDesktop()
{
    for (QProcess* xProc : {&xProgram_, &xReceiver_, &xSim_, &xTray_})
        if (xProc->state() != QProcess::NotRunning)
            TestSupport::StopProcessP(*xProc);
    xBroker_.StopP();
}

bool TE2eDesktop::fKeyboardLayoutF(const QString& sLayout)
{
    return TestSupport::fRunF(u"setxkbmap"_s, {sLayout});
}

bool TE2eDesktop::fTrayOwnedF() const
{
    Display* xDisplay = XOpenDisplay(nullptr);
    if (!xDisplay)
        return false;
    const Atom xTray = XInternAtom(xDisplay, "_NET_SYSTEM_TRAY_S0", False);
    const bool fOwned = XGetSelectionOwner(xDisplay, xTray) != None;
    XCloseDisplay(xDisplay);
    return fOwned;
}

bool TE2eDesktop::fStartTrayF()
{
    xTray_.setProcessChannelMode(QProcess::MergedChannels);
    xTray_.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"pixel"_s,
                               u"--width"_s, u"120"_s, u"--height"_s, u"24"_s});
    if (!xTray_.waitForStarted(5000)) {
        ADD_FAILURE() << "trayer does not start: " << xTray_.errorString().toStdString();
        return false;
    }
    if (!fWaitForF([this] { return fTrayOwnedF() || xTray_.state() == QProcess::NotRunning; }, 10000) ||
        !fTrayOwnedF()) {
        ADD_FAILURE() << "trayer holds no tray: " << xTray_.readAll().toStdString();
        return false;
    }
    return true;
}

void TE2eDesktop::RequireLoginP(const QString& sUser, const QString& sPassword)
{
    xBroker_.RequireLoginP(sUser, sPassword);
    LoginArgs_ = {u"-u"_s, sUser, u"-P"_s, sPassword};
}

bool TE2eDesktop::fStartBrokerF()
{
    return xBroker_.fStartF();
}

bool TE2eDesktop::fRestartBrokerF()
{
    xBroker_.StopP();
    return xBroker_.fStartF();
}

bool TE2eDesktop::fStartSimF(const QStringList& Args)
{
    QStringList All{u"--host"_s, u"127.0.0.1"_s,          u"--port"_s, QString::number(wPortF()),
                    u"--mac"_s,  QString::fromUtf16(sMac)};
    All += Args;
    const bool fOk = TestSupport::fStartAndWaitForLineF(xSim_, sGatewaySimPathF(), All, u"READY"_s, 15000);
    sSimOutput_ = xSim_.property("tessaroOutput").toString();
    return fOk;
}

QString TE2eDesktop::sSimOutputF()
{
    sSimOutput_ += QString::fromUtf8(xSim_.readAll());
    return sSimOutput_;
}

QString TE2eDesktop::sIniPathF() const
{
    return xConfigHome_.path() + u"/Velmora/tessaro/tessaro.ini"_s;
}

void TE2eDesktop::WriteIniP(const QMap<QString, QString>& Main, bool fMinimize)
{
    QMap<QString, QString> Keys{{u"edMqttServer"_s, u"127.0.0.1"_s},
                                {u"edMqttPort"_s, QString::number(wPortF())},
                                {u"edToken2nd"_s, QString::fromUtf16(sMac)}};
    for (auto It = Main.cbegin(); It != Main.cend(); ++It)
        Keys[It.key()] = It.value();
    QString sText = u"[General]\nMinimize="_s + (fMinimize ? u"1"_s : u"0"_s) + u"\n\n[Main]\n"_s;
    for (auto It = Keys.cbegin(); It != Keys.cend(); ++It)
        sText += It.key() + u'=' + It.value() + u'\n';
    QDir().mkpath(QFileInfo(sIniPathF()).path());
    QFile xFile(sIniPathF());
    ASSERT_TRUE(xFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    xFile.write(sText.toUtf8());
}

QString TE2eDesktop::sIniTextF() const
{
    QFile xFile(sIniPathF());
    if (!xFile.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(xFile.readAll());
}

QString TE2eDesktop::sIniValueF(const QString& sSection, const QString& sKey) const
{
    QString sCurrent;
    const QStringList Lines = sIniTextF().split(u'\n');
    for (QString sLine : Lines) {
        sLine = sLine.trimmed();
        if (sLine.startsWith(u'[') && sLine.endsWith(u']')) {
            sCurrent = sLine.mid(1, sLine.size() - 2);
            continue;
        }
        const qsizetype iEq = sLine.indexOf(u'=');
        if (iEq > 0 && sCurrent.compare(sSection, Qt::CaseInsensitive) == 0 &&
            sLine.left(iEq).trimmed().compare(sKey, Qt::CaseInsensitive) == 0)
            return sLine.mid(iEq + 1).trimmed();
    }
    return QString();
}

int TE2eDesktop::iSubscriptionsF(const QString& sTopicFilter)
{
    return int(xBroker_.sOutputF().count(u'\t' + sTopicFilter + u" (QoS"_s));
}

bool TE2eDesktop::fStartProgramF(const QString& sTopicFilter, const QString& sLang)
{
    const QString sFilter = sTopicFilter.isEmpty() ? sValueTopicF() : sTopicFilter;
    const int iBefore = iSubscriptionsF(sFilter);
    if (!fLaunchProgramF(sLang))
        return false;
    if (!fWaitForF([&] { return iSubscriptionsF(sFilter) > iBefore || xProgram_.state() == QProcess::NotRunning; },
                   20000) ||
        iSubscriptionsF(sFilter) <= iBefore) {
        ADD_FAILURE() << "the program did not subscribe " << sFilter.toStdString() << "; its output:\n"
                      << sProgramOutputF().toStdString() << "\nbroker:\n"
                      << xBroker_.sOutputF().right(3000).toStdString();
        return false;
    }
    return true;
}

bool TE2eDesktop::fLaunchProgramF(const QString& sLang)
{
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    xEnv.insert(u"XDG_CONFIG_HOME"_s, xConfigHome_.path());
    xEnv.insert(u"LANG"_s, sLang.isEmpty() ? u"de_DE.UTF-8"_s : sLang);
    xEnv.remove(u"LC_ALL"_s);
    xEnv.remove(u"LC_NUMERIC"_s);
    xEnv.remove(u"LANGUAGE"_s);
    xEnv.remove(u"QT_QPA_PLATFORM"_s);
    // No Secret Service in these runs: the default password applies (and is logged).
    xEnv.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/tessaro-e2e-bus"_s);
    ApplyEnvP(xEnv, ProgramEnv);
    xProgram_.setProcessEnvironment(xEnv);
    xProgram_.setProcessChannelMode(QProcess::MergedChannels);
    sProgramOutput_.clear();
    xProgram_.start(sProgram_, {});
    if (!xProgram_.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << sProgram_.toStdString() << ": " << xProgram_.errorString().toStdString();
        return false;
    }
    return true;
}

QString TE2eDesktop::sProgramOutputF()
{
    sProgramOutput_ += QString::fromUtf8(xProgram_.readAll());
    return sProgramOutput_;
}

bool TE2eDesktop::fTerminateProgramF(int iTimeoutMs)
{
    if (xProgram_.state() == QProcess::NotRunning)
        return false;
    xProgram_.terminate();
    if (!xProgram_.waitForFinished(iTimeoutMs)) {
        ADD_FAILURE() << "the program did not end on SIGTERM";
        TestSupport::StopProcessP(xProgram_);
        return false;
    }
    return xProgram_.exitStatus() == QProcess::NormalExit && xProgram_.exitCode() == 0;
}

bool TE2eDesktop::fStartReceiverF()
{
    if (xReceiver_.state() != QProcess::NotRunning)
        TestSupport::StopProcessP(xReceiver_);
    sReceiverBuffer_.clear();
    sReceived_.clear();
    QObject::disconnect(&xReceiver_, &QProcess::readyReadStandardOutput, nullptr, nullptr);
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    ApplyEnvP(xEnv, ReceiverEnv);
    xReceiver_.setProcessEnvironment(xEnv);
    if (!TestSupport::fStartAndWaitForLineF(xReceiver_, sReceiver_, {u"--stamp"_s}, u"ready"_s, 15000))
        return false;
    sReceiverBuffer_ = xReceiver_.property("tessaroOutput").toString().toUtf8();
    const qsizetype iReady = sReceiverBuffer_.indexOf("ready\n");
    sReceiverBuffer_ = iReady < 0 ? QByteArray() : sReceiverBuffer_.mid(iReady + 6);
    QObject::connect(&xReceiver_, &QProcess::readyReadStandardOutput, &xReceiver_, [this] { ReadReceiverP(); });
    ReadReceiverP();
    return true;
}

void TE2eDesktop::ReadReceiverP()
{
    sReceiverBuffer_ += xReceiver_.readAllStandardOutput();
    qsizetype iEnd = 0;
    while ((iEnd = sReceiverBuffer_.indexOf('\n')) >= 0) {
        const QByteArray sLine = sReceiverBuffer_.left(iEnd);
        sReceiverBuffer_.remove(0, iEnd + 1);
        if (!sLine.startsWith("text "))
            continue;
        // "text <percent-encoded> <steady clock in ns>"
        const QList<QByteArray> Fields = sLine.mid(5).split(' ');
        const QString sText = QUrl::fromPercentEncoding(Fields.front());
        sReceived_ += sText;
        if (OnReceived)
            OnReceived(sText, Fields.size() > 1 ? Fields[1].toLongLong() : 0);
    }
}

QString TE2eDesktop::sReceivedF()
{
    ReadReceiverP();
    return sReceived_;
}

bool TE2eDesktop::fWaitReceivedF(const QString& sExpected, int iTimeoutMs)
{
    return fWaitForF([&] { return sReceivedF() == sExpected; }, iTimeoutMs);
}

void TE2eDesktop::ClearReceivedP()
{
    ReadReceiverP();
    sReceived_.clear();
}

bool TE2eDesktop::fCloseRunF(const QString& sPayload, const QString& sTyped)
{
    if (!fPublishF(sValueTopicF(), sPayload))
        return false;
    if (!fWaitForF([&] { return sReceivedF().endsWith(sTyped); }, 10000)) {
        ADD_FAILURE() << "the closing reading " << sPayload.toStdString() << " was not typed; the receiver got "
                      << sReceivedF().toStdString();
        return false;
    }
    return true;
}

bool TE2eDesktop::fPublishF(const QString& sTopic, const QString& sPayload, bool fRetain)
{
    QStringList Args{u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(wPortF()), u"-t"_s, sTopic, u"-m"_s, sPayload};
    Args += LoginArgs_;
    if (fRetain)
        Args << u"-r"_s;
    return TestSupport::fRunF(sProgramPathF(u"mosquitto_pub"_s), Args);
}

QString TE2eDesktop::sValueTopicF(const QString& sMacText) const
{
    return u"velm/"_s + sMacText + u"/digimatic/value"_s;
}

QString TE2eDesktop::sRequestTopicF() const
{
    return u"velm/"_s + QString::fromUtf16(sMac) + u"/digimatic/request/set"_s;
}

bool TE2eDesktop::fXdotoolF(const QStringList& Args)
{
    return TestSupport::fRunF(u"xdotool"_s, Args);
}

// Tessaro: types measurement values received over MQTT into the focused application.
//
// The program entry is the one place that builds the platform services (the desktop way with
// its typing backend, key source and hotkey source, the Qt transport and timers of the MQTT
// client, the keyboard-hook library) and hands them to the parts that use them.

#include "Vx/GUI/VxProject.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "app/DesktopChoice.h"
#include "app/MainTessaro.h"
#include "app/Resource.h"
#include "app/SecretStore.h"
#include "app/SessionCommand.h"
#include "app/Styles.h"
#include "mqtt/uMQTTComps.h"
#include "platform/hook/tessaroHookm.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "platform/widgets/Application.h"

#include <QMessageBox>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Why the keyboard-hook library could not be loaded, for the user to see before the window.
void HookErrorMessageBoxP(const QString& sText)
{
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), sText);
}

} // namespace

int main(int argc, char** argv)
{
    // --help, --version and --request-reading end here, without a display.
    if (const std::optional<int> iExit = iCommandLineF(argc, argv))
        return *iExit;
    TApplication xApp(argc, argv);
    // One Tessaro per session: a second start shows the first one's window and ends before it
    // loads the hook library or connects to the broker.
    const std::unique_ptr<TInstanceService> xSession = xInstanceServiceF();
    if (const std::optional<int> iExit = iSecondStartF(*xSession))
        return *iExit;

    QApplication::setApplicationName(u"tessaro"_s);
    QApplication::setApplicationDisplayName(u"tessaro"_s);
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                            .arg(TESSARO_VERSION_MAJOR)
                                            .arg(TESSARO_VERSION_MINOR)
                                            .arg(TESSARO_VERSION_RELEASE)
                                            .arg(TESSARO_VERSION_BUILD));
    QApplication::setWindowIcon(TfmRes::xProgramIconF());
    try {
        StyleApplyP(xApp, u"Emerald Light Slate"_s);
    } catch (const Exception& e) {
        QMessageBox::critical(nullptr, u"tessaro"_s, e.Message());
    }

    // The desktop way for this session, once for the program's life.
    TDesktopChoice xDesktop =
        xChooseDesktopWayF(xSessionInfoF(), DesktopBackendsF(), qEnvironmentVariable("TESSARO_DESKTOP"));
    // The hook library and its message before the window: where the chosen way's hotkey source
    // is the keyboard hook, it installs the hook when the main window takes the way. Without the
    // library the program runs on without that hotkey (after a message box).
    if (xDesktop.xWay->fUsesKeyboardHookF())
        HookLibInitP(QStringLiteral(TESSARO_HOOK_LIBRARY), HookErrorMessageBoxP);
    TVxKeyboard::SetInjectorP(xDesktop.xWay->xInjectorF());
    SetHookDesktopWayP(xDesktop.xWay.get());
    TfrVxMqttGuiBase::SetClientFactoryP([](QObject* xOwner) {
        return new TMQTTClient(xOwner, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF);
    });

    fmRes = new TfmRes();
    fmRes->InitP();
    int iExit = 1;
    {
        // The secret store of the data folder, for as long as the window lives.
        TMqttPassword xPassword(sDataDirF());
        TTlsKeyPassphrase xKeyPassphrase(sDataDirF());
        TfmMain* xMain = TfmVxMainTnaFly::xCreateF<TfmMain>();
        xMain->ServeSecretsP(xPassword, xKeyPassphrase);
        // The broker's login and the link's TLS and protocol level, read before every attempt
        // (the first from the event loop): from the window's options, its password and passphrase
        // fields (which the window fills from the secret store) and the INI section the options
        // page writes. A bad value is logged once, not at every reconnect.
        TfrVxMqttGuiBase::SetCredentialsSourceP(xMain->xCredentialsSourceF());
        TfrVxMqttGuiBase::SetLinkSettingsSourceP(xMain->xLinkSettingsSourceF());
        xMain->ServeSessionP(*xSession);
        for (const QString& sLine : xDesktop.LogLines)
            VxLogP(sLine);
        xMain->DesktopStatusP(xDesktop.sStatus);
        xMain->ServeDesktopWayP(*xDesktop.xWay);
        xMain->show();
        iExit = TApplication::exec();
        xMain->LeaveDesktopWayP();
        xMain->DestroyP();
    }
    TfrVxMqttGuiBase::SetLinkSettingsSourceP(nullptr);
    TfrVxMqttGuiBase::SetCredentialsSourceP(nullptr);
    TfrVxMqttGuiBase::SetClientFactoryP(nullptr);
    TVxKeyboard::SetInjectorP(nullptr);
    SetHookDesktopWayP(nullptr);
    // Only now, with the hook removed by the window's end, may the library go.
    HookLibDoneP();
    delete fmRes;
    return iExit;
}

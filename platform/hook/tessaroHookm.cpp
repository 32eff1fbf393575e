#include "platform/hook/tessaroHookm.h"

#include "platform/DesktopWay.h"
#include "platform/SysUtils.h"
#include "platform/hook/HookLibrary.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

int iUmTessaro = 0;
void* xHookLib = nullptr;
TKeyboardProc xKeyboardProc = nullptr;
TTransferHookKeyF xTransferHookKeyF = nullptr;

// The key source calls the hook procedure through its key procedure; nothing else of a hook
// is kept.
struct THookKey
{
    std::unique_ptr<QObject> xSource;
};

namespace {

std::vector<THookKey*> InstalledHooks;
TDesktopWay* xHookWay = nullptr;

void* xExportF(const char* sName)
{
    QString sError;
    void* xAddress = xHookLibraryExportF(xHookLib, sName, sError);
    if (!xAddress)
        qWarning("keyboard hook library: export %s missing: %s", sName, qPrintable(sError));
    return xAddress;
}

} // namespace

void HookErrorLogP(const QString& sText)
{
    qWarning("keyboard hook library not loaded: %s", qPrintable(sText));
}

void HookLibInitP(const QString& sFileName, const THookErrorReportP& ReportError)
{
    HookLibDoneP();
    iUmTessaro = iRegisterWindowMessageF(u"UM_TESSARO"_s);
    QString sError;
    xHookLib = xHookLibraryOpenF(sFileName, sError);
    if (!xHookLib) {
        if (ReportError)
            ReportError(sError);
        return;
    }
    xKeyboardProc = reinterpret_cast<TKeyboardProc>(xExportF("KeyboardProc"));
    xTransferHookKeyF = reinterpret_cast<TTransferHookKeyF>(xExportF("f_TransferHookKeyF"));
}

void HookLibDoneP()
{
    while (!InstalledHooks.empty())
        fHookKeyboardRemoveF(InstalledHooks.back());
    if (iUmTessaro != 0)
        QCoreApplication::removePostedEvents(nullptr, iUmTessaro);
    xKeyboardProc = nullptr;
    xTransferHookKeyF = nullptr;
    if (xHookLib) {
        HookLibraryCloseP(xHookLib);
        xHookLib = nullptr;
    }
}

void SetHookDesktopWayP(TDesktopWay* xWay)
{
    xHookWay = xWay;
}

HHOOK xHookKeyboardInstallF(TKeyboardProc KeyProc, QString* xWhyNot)
{
    if (!KeyProc)
        return nullptr;
    QString sWhyNot;
    const auto FailedF = [&](const QString& sWhy) -> HHOOK {
        qWarning("keyboard hook not installed: %s", qPrintable(sWhy));
        if (xWhyNot != nullptr)
            *xWhyNot = sWhy;
        return nullptr;
    };
    if (xHookWay == nullptr)
        return FailedF(u"Keine Art der Tastatureingabe gewählt"_s);
    auto xHook = std::make_unique<THookKey>();
    xHook->xSource = xHookWay->xKeySourceF(
        [KeyProc](std::uint16_t wVk, std::uint32_t iFlags) {
            KeyProc(TESSARO_HC_ACTION, wVk, static_cast<std::intptr_t>(iFlags));
        },
        sWhyNot);
    if (!xHook->xSource)
        return FailedF(sWhyNot);
    InstalledHooks.push_back(xHook.get());
    // For whoever watches the program from outside: the hotkey is live from here on.
    qInfo("keyboard hook installed on the key source of %s", qPrintable(xHookWay->sNameF()));
    return xHook.release();
}

bool fHookKeyboardRemoveF(HHOOK xHook)
{
    const auto It = std::find(InstalledHooks.begin(), InstalledHooks.end(), xHook);
    if (!xHook || It == InstalledHooks.end())
        return false;
    InstalledHooks.erase(It);
    delete xHook;
    return true;
}

TApplicationWindow::TApplicationWindow(QObject* xParent) : QObject(xParent)
{
    setObjectName(QString::fromLatin1(sApplicationWindowName));
}

bool TApplicationWindow::fHookKeyDownF(std::uint16_t wVk) const
{
    return KeyState_.fDownF(wVk);
}

TShiftState TApplicationWindow::eHookShiftStateF(const TWindowMessageEvent& Msg) const
{
    return KeyState_.eShiftStateF(static_cast<std::uint32_t>(Msg.LParam));
}

bool TApplicationWindow::event(QEvent* xEvent)
{
    if (iUmTessaro == 0 || static_cast<int>(xEvent->type()) != iUmTessaro)
        return QObject::event(xEvent);
    const auto& Msg = static_cast<const TWindowMessageEvent&>(*xEvent);
    KeyState_.KeyP(static_cast<std::uint16_t>(Msg.WParam & 0xFFFF), static_cast<std::uint32_t>(Msg.LParam));
    bool fHandled = false;
    if (OnMessage)
        OnMessage(Msg, fHandled);
    return true;
}

TApplicationWindow* xApplicationWindowF()
{
    if (!QCoreApplication::instance())
        return nullptr;
    if (auto* xWindow = qobject_cast<TApplicationWindow*>(xFindApplicationWindowF()))
        return xWindow;
    return new TApplicationWindow(QCoreApplication::instance());
}

#include "app/DesktopChoice.h"

#include "platform/SysUtils.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Typing where no way could be found: every reading is refused whole with the reason, so the
// user sees it in the status line instead of a reading that silently goes nowhere.
class TRefusingInjector final : public TKeyInjector
{
public:
    explicit TRefusingInjector(QString sWhy) : sWhy_(std::move(sWhy)) {}
    TKeyboardView ReadKeyboardF() override { throw Exception(sWhy_); }
    void SendEventsP(const TKeyEventList&) override { throw Exception(sWhy_); }

private:
    QString sWhy_;
};

class TNoDesktopWay final : public TDesktopWay
{
public:
    explicit TNoDesktopWay(const QString& sWhy) : xInjector_(std::make_shared<TRefusingInjector>(sWhy)), sWhy_(sWhy) {}
    QString sNameF() const override { return u"keine"_s; }
    std::shared_ptr<TKeyInjector> xInjectorF() override { return xInjector_; }
    std::unique_ptr<QObject> xKeySourceF(TKeyProc, QString& sWhyNot) override
    {
        sWhyNot = sWhy_;
        return nullptr;
    }
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString&, const QString&) override
    {
        return std::make_unique<TNoHotkeySource>(sWhy_);
    }

private:
    std::shared_ptr<TKeyInjector> xInjector_;
    QString sWhy_;
};

} // namespace

TDesktopChoice xChooseDesktopWayF(const TSessionInfo& xSession, const std::vector<TDesktopBackend>& Backends,
                                  const QString& sForced)
{
    std::vector<const TDesktopBackend*> Order;
    for (const TDesktopBackend& xBackend : Backends)
        Order.push_back(&xBackend);
    std::stable_sort(Order.begin(), Order.end(), [](const TDesktopBackend* a, const TDesktopBackend* b) {
        return a->iPreference > b->iPreference;
    });

    TDesktopChoice xChoice;
    QStringList NotTaken;
    for (const TDesktopBackend* xBackend : Order) {
        if (!sForced.isEmpty() && xBackend->sName.compare(sForced, Qt::CaseInsensitive) != 0)
            continue;
        QString sWhyNot;
        std::unique_ptr<TDesktopWay> xWay;
        try {
            xWay = xBackend->xCreateF(xSession, sWhyNot);
        } catch (const Exception& e) {
            sWhyNot = e.Message();
        }
        if (xWay) {
            xChoice.sBackend = xBackend->sName;
            xChoice.xWay = std::move(xWay);
            break;
        }
        if (sWhyNot.isEmpty())
            sWhyNot = u"nicht verfügbar"_s;
        NotTaken << u"%1: %2"_s.arg(xBackend->sName, sWhyNot);
    }

    if (!xChoice.xWay) {
        QString sWhy = sForced.isEmpty() ? u"Keine Tastatureingabe möglich"_s
                                         : u"Keine Tastatureingabe möglich über TESSARO_DESKTOP=%1"_s.arg(sForced);
        if (!NotTaken.isEmpty())
            sWhy += u" ("_s + NotTaken.join(u"; "_s) + u")"_s;
        else if (!sForced.isEmpty())
            sWhy += u" (unbekannter Weg)"_s;
        xChoice.xWay = std::make_unique<TNoDesktopWay>(sWhy);
        xChoice.sStatus = sWhy;
        xChoice.LogLines << sWhy;
        return xChoice;
    }

    QString sTaken = u"Tastatureingabe über "_s + xChoice.xWay->sNameF();
    // XTest inside a Wayland session reaches the windows of XWayland only: the user must know
    // that native Wayland windows receive nothing.
    if (xSession.fWayland && xChoice.sBackend == u"x11"_s)
        sTaken += u": Wayland-Sitzung, nur XWayland-Fenster erhalten Messwerte"_s;
    xChoice.sStatus = sTaken;
    xChoice.LogLines << sTaken;
    for (const QString& s : NotTaken)
        xChoice.LogLines << u"Nicht genommen, "_s + s;
    return xChoice;
}

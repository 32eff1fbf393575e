#include "platform/windows/WinDesktopWay.h"

#include "platform/SysUtils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sNoTypingWhy = u"Tippen in andere Programme ist unter Windows noch nicht verfügbar"_s;

// Refuses every job whole: a reading that arrives now is not typed later.
class TWinNoTypingInjector final : public TKeyInjector
{
public:
    TKeyboardView ReadKeyboardF() override { throw Exception(sNoTypingWhy); }
    void SendEventsP(const TKeyEventList&) override { throw Exception(sNoTypingWhy); }
};

} // namespace

TWinDesktopWay::TWinDesktopWay() : xInjector_(std::make_shared<TWinNoTypingInjector>()) {}

QString TWinDesktopWay::sNameF() const
{
    return u"Windows (Tippen noch nicht verfügbar)"_s;
}

std::shared_ptr<TKeyInjector> TWinDesktopWay::xInjectorF()
{
    return xInjector_;
}

std::unique_ptr<QObject> TWinDesktopWay::xKeySourceF(TKeyProc, QString& sWhyNot)
{
    sWhyNot = u"Der Tastatur-Hook ist unter Windows noch nicht verfügbar"_s;
    return nullptr;
}

std::unique_ptr<THotkeySource> TWinDesktopWay::xHotkeySourceF(const QString&, const QString&)
{
    return std::make_unique<TNoHotkeySource>(u"unter Windows noch nicht verfügbar, der Tastatur-Hook fehlt noch"_s);
}

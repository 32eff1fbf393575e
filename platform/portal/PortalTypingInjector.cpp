#include "platform/portal/PortalTypingInjector.h"

#include "platform/SysUtils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// evdev KEY_LEFTSHIFT: alone it types nothing and triggers no shortcut.
constexpr std::uint16_t wWarmUpScan = 42;
// How often a started session checks whether the first reading is safe yet.
constexpr int iWarmUpPollMs = 20;

const QString sLinePrefix = u"Desktop-Portal: "_s;
const QString sRefusalPrefix = u"Der Messwert wurde nicht getippt. "_s;
const QString sAskAgain = u" Messwerte werden nicht getippt, bis Sie die Verbindung erneut anfordern."_s;

// Reasons come from several units, some with a full stop and some without.
QString sSentenceF(const QString& s)
{
    return s.endsWith(u'.') ? s : s + u'.';
}

} // namespace

TPortalTypingInjector::TPortalTypingInjector(const QDBusConnection& xBus, TReadKeyboard fReadKeyboard,
                                             const TOneShotTimerFactory& NewTimerF, int iKeyboardWaitMs,
                                             QObject* xParent)
    : QObject(xParent), xPortal_(xBus), fReadKeyboard_(std::move(fReadKeyboard)), iKeyboardWaitMs_(iKeyboardWaitMs),
      tmWarmUp_(NewTimerF())
{
    xPortal_.OnStarted = [this] { StartedP(); };
    xPortal_.OnEnded = [this](TPortalRemoteDesktop::TEnd eEnd, const QString& sReason) { EndedP(eEnd, sReason); };
    tmWarmUp_->OnTimer = [this] { WarmUpCheckP(); };
    sRefusal_ = sRefusalPrefix + u"Das Tippen über das Desktop-Portal ist noch nicht gestartet."_s;
}

TPortalTypingInjector::~TPortalTypingInjector()
{
    xPortal_.OnStarted = nullptr;
    xPortal_.OnEnded = nullptr;
}

bool TPortalTypingInjector::fActsLaterF() const
{
    return !xPortal_.fIdleF() || tmWarmUp_->fActiveF();
}

TKeyEventList TPortalTypingInjector::WarmUpEventsF()
{
    return {{wWarmUpScan, true, 0}, {wWarmUpScan, false, 0}};
}

TKeyboardView TPortalTypingInjector::ReadKeyboardF()
{
    try {
        return fReadKeyboard_();
    } catch (const Exception&) {
        // Without a session the seat may have no keyboard at all; the user must learn why.
        if (eState_ != TState::Ready)
            throw Exception(sRefusal_);
        throw;
    }
}

void TPortalTypingInjector::SendEventsP(const TKeyEventList& Events)
{
    if (eState_ != TState::Ready)
        throw Exception(sRefusal_);
    try {
        xPortal_.NotifyKeysP(Events);
    } catch (const Exception& e) {
        // Nothing was sent; the session is of no use any more.
        EndedP(TPortalRemoteDesktop::TEnd::Closed, e.Message());
        throw Exception(sRefusalPrefix + sSentenceF(e.Message()));
    }
}

void TPortalTypingInjector::StartP()
{
    tmWarmUp_->StopP();
    sRefusal_ = sRefusalPrefix + u"Die Freigabe zum Tippen über das Desktop-Portal steht noch aus."_s;
    SetStateP(TState::Waiting, sLinePrefix + u"Warte auf die Freigabe zum Tippen im Dialog des Desktops."_s);
    xPortal_.StartP();
}

void TPortalTypingInjector::RetryP()
{
    if (eState_ == TState::Refused || eState_ == TState::Lost)
        StartP();
}

void TPortalTypingInjector::StartedP()
{
    try {
        xPortal_.NotifyKeysP(WarmUpEventsF());
    } catch (const Exception& e) {
        EndedP(TPortalRemoteDesktop::TEnd::Closed, e.Message());
        return;
    }
    sKeyboardError_.clear();
    iWarmUpElapsedMs_ = 0;
    tmWarmUp_->StartP(iWarmUpPollMs);
}

void TPortalTypingInjector::WarmUpCheckP()
{
    iWarmUpElapsedMs_ += iWarmUpPollMs;
    // The first key must have been answered: an error in its answer ends the session before any
    // reading is taken.
    bool fSafe = xPortal_.iPendingKeyCallsF() == 0;
    if (fSafe) {
        try {
            fReadKeyboard_();
        } catch (const Exception& e) {
            sKeyboardError_ = e.Message();
            fSafe = false;
        }
    }
    if (fSafe) {
        fMayRestart_ = true;
        sRefusal_.clear();
        SetStateP(TState::Ready, sLinePrefix + (fWasReady_ ? u"Verbindung wieder aufgebaut, bereit zum Tippen."_s
                                                           : u"Bereit zum Tippen."_s));
        fWasReady_ = true;
        return;
    }
    if (iWarmUpElapsedMs_ < iKeyboardWaitMs_) {
        tmWarmUp_->StartP(iWarmUpPollMs);
        return;
    }
    xPortal_.CloseP();
    const QString sReason = sKeyboardError_.isEmpty() ? u"Das Desktop-Portal hat die erste Taste nicht bestätigt."_s
                                                      : sSentenceF(sKeyboardError_);
    sRefusal_ = sRefusalPrefix + u"Die Tastatur des Desktops ist nicht lesbar. "_s + sReason;
    SetStateP(TState::Lost, sLinePrefix + u"Die Tastatur des Desktops ist nicht lesbar. "_s + sReason + sAskAgain);
}

void TPortalTypingInjector::EndedP(TPortalRemoteDesktop::TEnd eEnd, const QString& sReason)
{
    tmWarmUp_->StopP();
    xPortal_.CloseP();
    const QString sWhy = sSentenceF(sReason);
    if (eEnd == TPortalRemoteDesktop::TEnd::Refused || eEnd == TPortalRemoteDesktop::TEnd::Failed) {
        const QString sWhat = eEnd == TPortalRemoteDesktop::TEnd::Refused ? u"Keine Freigabe zum Tippen. "_s
                                                                          : u"Keine Sitzung zum Tippen. "_s;
        sRefusal_ = sRefusalPrefix + sWhat + sWhy;
        SetStateP(TState::Refused, sLinePrefix + sWhat + sWhy + sAskAgain);
        return;
    }
    sRefusal_ = sRefusalPrefix + u"Die Verbindung zum Desktop-Portal ist verloren. "_s + sWhy;
    if (fMayRestart_) {
        // Once by itself: a second loss before the session was ready again waits for the user.
        fMayRestart_ = false;
        SetStateP(TState::Lost, sLinePrefix + u"Verbindung verloren. "_s + sWhy + u" Sie wird neu aufgebaut."_s);
        StartP();
        return;
    }
    SetStateP(TState::Lost, sLinePrefix + u"Verbindung verloren. "_s + sWhy + sAskAgain);
}

void TPortalTypingInjector::SetStateP(TState eState, const QString& sLine)
{
    eState_ = eState;
    sStateLine_ = sLine;
    if (OnStateChanged)
        OnStateChanged(eState, sLine);
}

#pragma once
// One client connection to the Wayland compositor of $WAYLAND_DISPLAY, set up alike for every
// Wayland unit of the program (the keymap source, the virtual keyboard): the globals the
// compositor announces, binding them, and the events read and dispatched from the Qt event
// loop (a socket notifier on the connection's descriptor). A connection that breaks (the
// compositor ended, a protocol error) stays broken: every later request raises Exception with
// the reason, and OnLost says so once. A new connection is a new object.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_callback;
struct wl_display;
struct wl_interface;
struct wl_registry;
class QSocketNotifier;

// The display the program's Wayland connections go to, for error texts: $WAYLAND_DISPLAY, or
// "(WAYLAND_DISPLAY nicht gesetzt)".
QString sWaylandDisplayNameF();

class TWlConnection
{
public:
    // One global as the compositor announced it.
    struct TGlobal
    {
        std::uint32_t iName = 0;
        QString sInterface;
        std::uint32_t iVersion = 0;
    };

    // Connects and reads the announced globals (one round trip). Raises Exception when no
    // compositor answers.
    TWlConnection();
    ~TWlConnection();
    TWlConnection(const TWlConnection&) = delete;
    TWlConnection& operator=(const TWlConnection&) = delete;

    wl_display* xDisplayF() const { return xDisplay_; }

    const std::vector<TGlobal>& GlobalsF() const { return Globals_; }
    bool fHasGlobalF(const char* sInterface) const;

    // Binds the first announced global of xInterface's name at the lower of its announced version
    // and iMaxVersion. Raises Exception when the compositor does not announce it.
    void* xBindF(const wl_interface* xInterface, std::uint32_t iMaxVersion, std::uint32_t* xVersion = nullptr);

    // Sends every request and waits until the compositor has handled them and its answers are
    // dispatched. Raises Exception when the connection is lost.
    void RoundtripP();

    // Sends the queued requests now. Raises Exception when the connection is lost or the
    // compositor does not take them.
    void FlushP();
    // Asks for a mark behind every request sent so far (it goes out with the next flush). The
    // compositor answers it once it has handled them; the answer is read while the program idles.
    void MarkP();
    // Dispatches what the compositor has sent: everything up to the last mark, waited for when
    // its answer has not been read yet (before the first mark, the set-up's round trip stands
    // for one), and whatever else has arrived by now, without waiting. Raises Exception when
    // the connection is lost.
    void CatchUpP();
    bool fMarkPendingF() const { return xMark_ != nullptr; }
    // How many times CatchUpP waited for the compositor.
    std::uint64_t iCatchUpWaitCountF() const { return iCatchUpWaitCount_; }

    // Raises Exception with the reason when the connection is lost.
    void CheckAliveP() const;
    bool fLostF() const { return !sLostReason_.isEmpty(); }
    const QString& sLostReasonF() const { return sLostReason_; }
    // The interface and code of the protocol error that ended the connection; empty and 0 when
    // it ended otherwise or lives.
    const QString& sErrorInterfaceF() const { return sErrorInterface_; }
    std::uint32_t iErrorCodeF() const { return iErrorCode_; }

    // Called once, from the event loop or from a failing request, when the connection breaks.
    std::function<void(const QString& sReason)> OnLost;

private:
    void ReadP();
    static void MarkDoneP(void* xData, wl_callback* xCallback, std::uint32_t iSerial);
    void DispatchPendingP();
    void LoseP(const QString& sReason);
    // After a failed read or dispatch: lost with the compositor's protocol error, or with errno.
    void LoseAfterFailureP();
    void CheckErrorP();

    static void GlobalP(void* xData, wl_registry* xRegistry, std::uint32_t iName, const char* sInterface,
                        std::uint32_t iVersion);
    static void GlobalRemoveP(void* xData, wl_registry* xRegistry, std::uint32_t iName);

    wl_display* xDisplay_ = nullptr;
    wl_registry* xRegistry_ = nullptr;
    std::vector<TGlobal> Globals_;
    std::unique_ptr<QSocketNotifier> xNotifier_;
    wl_callback* xMark_ = nullptr; // the mark whose answer has not been read
    std::uint64_t iCatchUpWaitCount_ = 0;
    QString sLostReason_;
    QString sErrorInterface_;
    std::uint32_t iErrorCode_ = 0;
};

#pragma once
// Synthetic typing on an X server: the keyboard is read with xkbcommon-x11 (the user may switch
// layouts at any time) and the events of one text go out as XTest requests in one flush. The
// compiled keymap is kept until the server announces a new one (XKB new-keyboard or map
// notification).
//
// Layout, locks and held keys: a job that had to ask the server for them before its keys would
// wake an idle server twice per reading (question, then keys), and at a measuring station the
// server is idle between readings. So the state is asked for right after each job's keys (the
// answer waits in the socket) and kept while nothing can have changed it: every key press or
// release of any device (XInput2 raw events) and every XKB state change that the server handles
// after the question makes the kept answer stale, and the next job asks again before its keys.

#include "platform/KeyInjector.h"

#include <cstdint>
#include <memory>

class QSocketNotifier;
class TXSession;
struct xkb_keymap;

class TXTypingInjector final : public TKeyInjector
{
public:
    // The X connection is opened at first use, to the server of $DISPLAY.
    TXTypingInjector();
    ~TXTypingInjector() override;
    TXTypingInjector(const TXTypingInjector&) = delete;
    TXTypingInjector& operator=(const TXTypingInjector&) = delete;

    TKeyboardView ReadKeyboardF() override;
    void SendEventsP(const TKeyEventList& Events) override;

    // The number of flushes that carried key events so far (one per text).
    std::uint64_t iFlushCountF() const { return iFlushCount_; }
    // The number of times the keymap was compiled from the server's description.
    std::uint64_t iKeymapReadCountF() const { return iKeymapReadCount_; }
    // The number of jobs that waited for the server's keyboard state before their keys.
    std::uint64_t iStateWaitCountF() const { return iStateWaitCount_; }
    // The number of times the state was asked for again while the program idled, after events
    // had made the kept one stale.
    std::uint64_t iStateRenewCountF() const { return iStateRenewCount_; }
    // Whether the kept state is answered and its view made, and no event read since made it stale.
    bool fStateReadyF() const;

private:
    struct TState;

    TXSession& SessionF();
    // Sends the two questions for layout, locks and held keys; the answers are taken later.
    void AskStateP();
    // Takes every event that has arrived: a stale keymap or state is forgotten.
    void TakeEventsP();
    // The kept state, asked for and waited for when there is none or it is stale.
    const TState& StateF();
    // The view of the kept state's answers (made once per answer), with the keymap read when a
    // switch made the kept one stale. The answers must have been taken.
    const TKeyboardView& ViewF();
    // While the program idles: takes the answers that have come and makes the view, so that a
    // reading finds it made (and the keymap of a new layout read) instead of making it before
    // its keys.
    void PrepareP();

    std::unique_ptr<TXSession> xSession_;
    std::unique_ptr<TState> xState_;
    std::unique_ptr<QSocketNotifier> xNotifier_; // drains the events and renews a stale state while idle
    std::shared_ptr<xkb_keymap> xKeymap_;        // until the server announces another
    std::uint8_t iXiOpcode_ = 0;
    std::uint64_t iFlushCount_ = 0;
    std::uint64_t iKeymapReadCount_ = 0;
    std::uint64_t iStateWaitCount_ = 0;
    std::uint64_t iStateRenewCount_ = 0;
};

#pragma once
// Synthetic typing on an X server: the keyboard is read with xkbcommon-x11 at the start of
// every job (the user may switch layouts at any time) and the events of one text go out as
// XTest requests in one flush. The compiled keymap is kept until the server announces a new
// one (XKB new-keyboard or map notification); layout, locks and held keys are read afresh
// for every job in one round trip.

#include "platform/KeyInjector.h"

#include <cstdint>
#include <memory>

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

private:
    TXSession& SessionF();

    std::unique_ptr<TXSession> xSession_;
    std::shared_ptr<xkb_keymap> xKeymap_; // until the server announces another
    std::uint64_t iFlushCount_ = 0;
    std::uint64_t iKeymapReadCount_ = 0;
};

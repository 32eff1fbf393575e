#pragma once
// Synthetic typing on an X server: the keymap is read with xkbcommon-x11 at the start of
// every job (the user may switch layouts at any time) and the events of one text go out as
// XTest requests in one flush.

#include "platform/KeyInjector.h"

#include <cstdint>

struct _XDisplay;
struct xcb_connection_t;
struct xkb_context;

class TXTypingInjector final : public TKeyInjector
{
public:
    // The display is opened at first use; sDisplay empty means $DISPLAY.
    TXTypingInjector();
    ~TXTypingInjector() override;
    TXTypingInjector(const TXTypingInjector&) = delete;
    TXTypingInjector& operator=(const TXTypingInjector&) = delete;

    TKeyboardView ReadKeyboardF() override;
    void SendEventsP(const TKeyEventList& Events) override;

    // The number of flushes that carried key events so far (one per text).
    std::uint64_t iFlushCountF() const { return iFlushCount_; }

private:
    void OpenP();

    _XDisplay* xDisplay_ = nullptr;    // XTest requests
    xcb_connection_t* xXcb_ = nullptr; // keymap, layout and key state
    xkb_context* xContext_ = nullptr;
    std::int32_t iDeviceId_ = -1;
    std::uint64_t iFlushCount_ = 0;
};

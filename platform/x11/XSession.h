#pragma once
// One client's link to the X server of $DISPLAY, set up alike for the typing and for the
// keyboard hook: an Xlib display for the requests Xlib speaks (XTest, XInput2, properties)
// and an xcb connection with the XKB extension for reading keymaps and keyboard state with
// xkbcommon-x11. Two connections because Xlib's own xcb connection is out of reach without
// libX11-xcb. Every failure raises Exception with the display's name in its text.

#include <QString>
#include <cstdint>
#include <memory>

struct _XDisplay;
struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;

// The display the program's X connections go to, for error texts: $DISPLAY, or
// "(DISPLAY not set)".
QString sDisplayNameF();

class TXSession
{
public:
    // Opens both connections and sets up XKB on the xcb one. sPurpose completes the error
    // text "Cannot open the X display :1 <sPurpose>" ("for typing", "for the keyboard hook").
    explicit TXSession(const QString& sPurpose);
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    _XDisplay* xDisplayF() const { return xDisplay_; }
    xcb_connection_t* xXcbF() const { return xXcb_; }
    // The XKB device id of the core keyboard.
    std::int32_t iCoreKeyboardF() const { return iCoreKeyboard_; }
    // The first XKB event code on the xcb connection.
    std::uint8_t iXkbEventBaseF() const { return iXkbEventBase_; }

    // Compiles the server's current keymap of the core keyboard.
    std::shared_ptr<xkb_keymap> xReadKeymapF() const;

private:
    void CloseP();

    _XDisplay* xDisplay_ = nullptr;
    xcb_connection_t* xXcb_ = nullptr;
    xkb_context* xContext_ = nullptr;
    std::int32_t iCoreKeyboard_ = -1;
    std::uint8_t iXkbEventBase_ = 0;
};

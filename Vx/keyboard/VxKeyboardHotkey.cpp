#include "Vx/keyboard/VxKeyboardHotkey.h"

#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"
#include "platform/xkb/XkbVirtualKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

// The keyboard as the typing backend sees it (the program hands the X11 one to
// TVxKeyboard::SetInjectorP at start-up, so this is the server's keymap and layout). No
// keymap without a backend or when it cannot read the keyboard: then keys outside the name
// table have no name and key events are translated from Qt's key codes.
TKeyboardView xCurrentKeyboardF()
{
    try {
        return TVxKeyboard::InjectorF().ReadKeyboardF();
    } catch (const Exception&) {
        return {};
    }
}

// Names of the table; std::nullopt for keys named from the keymap.
std::optional<QString> sTableNameF(std::uint16_t wKey)
{
    switch (wKey) {
    case VK_BACK:
        return u"Rück"_s;
    case VK_TAB:
        return u"Tab"_s;
    case VK_RETURN:
        return u"Eingabe"_s;
    case VK_ESCAPE:
        return u"Esc"_s;
    case VK_SPACE:
        return u"Leer"_s;
    case VK_PRIOR:
        return u"BildAuf"_s;
    case VK_NEXT:
        return u"BildAb"_s;
    case VK_END:
        return u"Ende"_s;
    case VK_HOME:
        return u"Pos1"_s;
    case VK_LEFT:
        return u"Links"_s;
    case VK_UP:
        return u"Auf"_s;
    case VK_RIGHT:
        return u"Rechts"_s;
    case VK_DOWN:
        return u"Ab"_s;
    case VK_INSERT:
        return u"Einfg"_s;
    case VK_DELETE:
        return u"Entf"_s;
    default:
        break;
    }
    if (wKey >= VK_0 && wKey <= VK_0 + 9)
        return QString(QChar(wKey));
    if (wKey >= VK_A && wKey <= VK_A + 25)
        return QString(QChar(wKey));
    if (wKey >= VK_NUMPAD0 && wKey <= VK_NUMPAD0 + 9)
        return QString(QChar(u'0' + (wKey - VK_NUMPAD0)));
    if (wKey >= VK_F1 && wKey <= VK_F24)
        return u"F%1"_s.arg(wKey - VK_F1 + 1);
    return std::nullopt;
}

QString sKeyNameInF(std::uint16_t wKey, std::optional<TKeyboardView>& xView)
{
    if (std::optional<QString> sName = sTableNameF(wKey))
        return *sName;
    if (!xView)
        xView = xCurrentKeyboardF();
    if (!xView->xKeymap)
        return {};
    return sKeyNameOfVirtualKeyF(xView->xKeymap.get(), wKey, xView->iLayout);
}

TShiftState eShiftStateOfQtF(Qt::KeyboardModifiers eModifiers)
{
    TShiftState eSS;
    if (eModifiers & Qt::ShiftModifier)
        eSS |= ssShift;
    if (eModifiers & Qt::ControlModifier)
        eSS |= ssCtrl;
    if (eModifiers & Qt::AltModifier)
        eSS |= ssAlt;
    return eSS;
}

bool fStartsWithF(QString& sText, const QString& sPrefix)
{
    if (!sText.startsWith(sPrefix, Qt::CaseInsensitive))
        return false;
    sText.remove(0, sPrefix.size());
    return true;
}

} // namespace

TfrVxKeyboardHotkey::TfrVxKeyboardHotkey(QWidget* xParent) : QFrame(xParent)
{
    resize(180, 21);
    auto* xLayout = new QVBoxLayout(this);
    xLayout->setContentsMargins(0, 0, 0, 0);
    edHotkey = new QLineEdit(this);
    edHotkey->setObjectName(u"edHotkey"_s);
    edHotkey->setReadOnly(true);
    xLayout->addWidget(edHotkey);
    edHotkey->installEventFilter(this);
    connect(edHotkey, &QLineEdit::textChanged, this, &TfrVxKeyboardHotkey::edHotkeyChange);
}

bool TfrVxKeyboardHotkey::fEditingF() const
{
    return edHotkey->hasFocus();
}

void TfrVxKeyboardHotkey::edHotkeyKeyDown(std::uint16_t& Key, TShiftState Shift)
{
    QString sText;
    if (Key != VK_BACK && Key != VK_DELETE) {
        const QString sName = sKeyNameF(Key);
        const bool fModifier = Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_LWIN || Key == VK_RWIN ||
                               (Key >= VK_LSHIFT && Key <= VK_RCONTROL) ||
                               sName.compare(u"ALT"_s, Qt::CaseInsensitive) == 0;
        fFinalKey = !fModifier;
        sText = sShiftStateTextF(Shift);
        if (fFinalKey)
            sText = QString(sText + u' ' + sName).trimmed();
    }
    edHotkey->setText(sText);
}

void TfrVxKeyboardHotkey::edHotkeyKeyUp(std::uint16_t& Key, TShiftState Shift)
{
    Q_UNUSED(Key);
    if (!fFinalKey)
        edHotkey->setText(sShiftStateTextF(Shift));
}

void TfrVxKeyboardHotkey::edHotkeyChange()
{
    QString s = edHotkey->text();
    eShiftState = {};
    if (s.contains(u"SHIFT"_s)) {
        eShiftState |= ssShift;
        s.remove(u"SHIFT"_s);
    }
    if (s.contains(u"CTRL"_s)) {
        eShiftState |= ssCtrl;
        s.remove(u"CTRL"_s);
    }
    if (s.contains(u"ALT"_s)) {
        eShiftState |= ssAlt;
        s.remove(u"ALT"_s);
    }
    s = s.trimmed();
    wShortcut = s.isEmpty() ? 0 : wTextToShortCutF(s);
}

QString TfrVxKeyboardHotkey::sKeyNameF(std::uint16_t wKey)
{
    std::optional<TKeyboardView> xView;
    return sKeyNameInF(wKey, xView);
}

TShortCut TfrVxKeyboardHotkey::wTextToShortCutF(const QString& sText)
{
    QString sRest = sText;
    TShortCut wBits = 0;
    for (;;) {
        if (fStartsWithF(sRest, u"Umsch+"_s))
            wBits |= scShift;
        else if (fStartsWithF(sRest, u"^"_s) || fStartsWithF(sRest, u"Strg+"_s))
            wBits |= scCtrl;
        else if (fStartsWithF(sRest, u"Alt+"_s))
            wBits |= scAlt;
        else
            break;
    }
    if (sRest.isEmpty())
        return 0;
    // The keymap is read once per text, and only when a key outside the table comes up.
    std::optional<TKeyboardView> xView;
    for (std::uint16_t wKey = VK_BACK; wKey <= 0xFF; ++wKey) {
        const QString sName = sKeyNameInF(wKey, xView);
        if (!sName.isEmpty() && sName.compare(sRest, Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(wKey | wBits);
    }
    return 0;
}

std::uint16_t TfrVxKeyboardHotkey::wVirtualKeyOfEventF(const QKeyEvent& Event)
{
    if (Event.nativeScanCode() != 0) {
        const TKeyboardView xView = xCurrentKeyboardF();
        if (xView.xKeymap) {
            const std::uint16_t wVk = wGenericVirtualKeyF(wVirtualKeyOfKeycodeF(
                xView.xKeymap.get(), Event.nativeScanCode(), xView.iLayout, Event.nativeVirtualKey()));
            if (wVk != 0)
                return wVk;
        }
    }
    return wVirtualKeyOfQtKeyF(Event.key(), Event.modifiers());
}

std::uint16_t TfrVxKeyboardHotkey::wVirtualKeyOfQtKeyF(int iQtKey, Qt::KeyboardModifiers eModifiers)
{
    const bool fKeypad = eModifiers & Qt::KeypadModifier;
    if (iQtKey >= Qt::Key_0 && iQtKey <= Qt::Key_9)
        return static_cast<std::uint16_t>((fKeypad ? VK_NUMPAD0 : VK_0) + (iQtKey - Qt::Key_0));
    if (iQtKey >= Qt::Key_A && iQtKey <= Qt::Key_Z)
        return static_cast<std::uint16_t>(VK_A + (iQtKey - Qt::Key_A));
    if (iQtKey >= Qt::Key_F1 && iQtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(VK_F1 + (iQtKey - Qt::Key_F1));
    if (fKeypad) {
        switch (iQtKey) {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            break;
        }
    }
    switch (iQtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Super_L:
    case Qt::Key_Meta:
        return VK_LWIN;
    case Qt::Key_Super_R:
        return VK_RWIN;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
        return VK_OEM_COMMA;
    case Qt::Key_Minus:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
        return VK_OEM_7;
    case Qt::Key_Less:
        return VK_OEM_102;
    default:
        return 0;
    }
}

bool TfrVxKeyboardHotkey::eventFilter(QObject* xWatched, QEvent* xEvent)
{
    if (xWatched == edHotkey && (xEvent->type() == QEvent::KeyPress || xEvent->type() == QEvent::KeyRelease)) {
        const auto& Event = static_cast<const QKeyEvent&>(*xEvent);
        const bool fPress = xEvent->type() == QEvent::KeyPress;
        // A held key repeats as release and press; only the last release counts.
        if (!fPress && Event.isAutoRepeat())
            return false;
        std::uint16_t wKey = wVirtualKeyOfEventF(Event);
        if (wKey == 0)
            return false;
        // The modifiers of the event include a modifier key while it is down, as the state
        // read after the key's own event does.
        TShiftState eShift = eShiftStateOfQtF(Event.modifiers());
        const TShiftState eOwn = wKey == VK_SHIFT     ? TShiftState(ssShift)
                                 : wKey == VK_CONTROL ? TShiftState(ssCtrl)
                                 : wKey == VK_MENU    ? TShiftState(ssAlt)
                                                      : TShiftState();
        if (fPress)
            eShift |= eOwn;
        else
            eShift &= ~eOwn;
        if (fPress)
            edHotkeyKeyDown(wKey, eShift);
        else
            edHotkeyKeyUp(wKey, eShift);
    }
    return QFrame::eventFilter(xWatched, xEvent);
}

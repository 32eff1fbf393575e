#pragma once
// The mark the program writes into dwExtraInfo of every key event it injects with SendInput, so
// that its own keyboard hook tells the program's typing from the user's keys. The value spells
// "TESS"; other programs that inject keys leave the field 0 or use marks of their own.

#include <cstdint>

constexpr std::uintptr_t iTessaroInputMark = 0x54455353;

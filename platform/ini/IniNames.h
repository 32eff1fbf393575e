#pragma once
// How the INI file compares section and key names: without regard to case for every letter that
// has one ("Äpfel" and "äPFEL" are the same name), not only A-Z, as Windows compares the names of
// its INI files. Each system gives its own answer (IniNamesIcu.cpp: ICU's case folding on Linux;
// IniNamesWin.cpp: the system's own comparison on Windows); CMake picks one.

// Below zero, zero or above zero as a sorts before, equals or sorts after b; both end with 0.
int iIniNameCompareF(const char16_t* a, const char16_t* b);

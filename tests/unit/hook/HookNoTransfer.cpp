// A hook library that lacks "f_TransferHookKeyF".
#include <stdint.h>

extern "C" __attribute__((visibility("default"))) intptr_t KeyboardProc(int, uintptr_t, intptr_t)
{
    return 0;
}

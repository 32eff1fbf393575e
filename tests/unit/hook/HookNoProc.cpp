// A hook library that lacks "KeyboardProc".
#include <stdint.h>

extern "C" __attribute__((visibility("default"))) intptr_t f_TransferHookKeyF(void* xHook)
{
    return reinterpret_cast<intptr_t>(xHook);
}

// One trampoline for each function of the web engine the program calls: it jumps through the
// pointer web_engine_deferred.cpp binds, with the caller's registers and stack as they were, so
// one jump serves every signature. x86-64 only.
#include "host/gtk/web_engine_functions.h"

#define TARN_WEB_ENGINE_TRAMPOLINE(name) \
    .globl name; .hidden name; .type name, @function; .p2align 4; \
    name: jmp *tarn_web_engine_##name(%rip); .size name, . - name;

    .text
TARN_WEB_ENGINE_FUNCTIONS(TARN_WEB_ENGINE_TRAMPOLINE)

    // No executable stack.
    .section .note.GNU-stack, "", @progbits

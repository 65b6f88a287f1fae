#pragma once

#include <functional>

typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;

namespace tarn::host::gtk {

// Answers a bus call, then runs `then` on the main context once the answer is on its way: a
// caller must get its reply even when `then` ends the process. The `then`s of several calls run in
// the order the calls were answered.
void reply_then_run(GDBusMethodInvocation* invocation, GVariant* reply, std::function<void()> then);

}  // namespace tarn::host::gtk

// The web engine's libraries (WebKitGTK, its script engine and libsoup) are the largest part of
// the program's start: binding them takes most of it. The program loads them once its tray icon
// is up; a build that links them as usual (the tests, a machine without the trampolines) has
// nothing to load.
#pragma once

#include "base/result.h"

namespace tarn::host::gtk {

// Loads the libraries and binds every function the program calls; before it, none may be
// called. Fails with the loader's reason when a library or one of its functions is missing.
Status load_web_engine();

}  // namespace tarn::host::gtk

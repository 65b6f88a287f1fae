#include "host/gtk/web_engine.h"

namespace tarn::host::gtk {

// Linked as usual: the loader bound them before main.
Status load_web_engine() {
    return {};
}

}  // namespace tarn::host::gtk

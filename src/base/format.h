#pragma once

// Every "{}" text in the system is built with fmt::format; include this rather than fmt directly
// so the dependency stays in one place.
#include <fmt/format.h>

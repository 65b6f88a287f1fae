#pragma once

#include <optional>
#include <string>

struct _XDisplay;

namespace tarn::platform::x11 {

// Our connections: their X errors are never passed on to another handler (the default one ends
// the process). Counted, since a closed connection's address may be reused at once.
void register_connection(_XDisplay* display);
void unregister_connection(_XDisplay* display);

// Collects the X errors of one connection while it lives. Handlers installed by others (GTK's)
// keep receiving the errors of their own connections.
class ErrorTrap {
  public:
    explicit ErrorTrap(_XDisplay* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far and answers the first error
    // since the trap began or since the previous call, as text.
    std::optional<std::string> take_error();

    struct Recorded {
        unsigned char error_code = 0;
        unsigned char request_code = 0;
        unsigned char minor_code = 0;
    };

  private:
    _XDisplay* display_;
    std::optional<Recorded> first_;
    ErrorTrap* outer_ = nullptr;

    // The process-wide X error handler records into the innermost trap of the connection.
    friend int handle_x_error(_XDisplay*, void*);
};

}  // namespace tarn::platform::x11

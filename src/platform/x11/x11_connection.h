#pragma once

#include <string>

#include "base/result.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// A connection of its own for one operation on one thread: a connection never crosses threads,
// and a broken one never ends the process.
class Connection {
  public:
    // An empty name opens $DISPLAY.
    static Result<Connection> open(const std::string& display_name);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    _XDisplay* display() const { return display_; }
    // The root window of the default screen: the whole virtual desktop.
    unsigned long root() const;

  private:
    explicit Connection(_XDisplay* display) : display_(display) {}
    void close();

    _XDisplay* display_ = nullptr;
};

}  // namespace tarn::platform::x11

#pragma once

#include <string>

#include "base/result.h"

struct _XDisplay;

namespace tarn::platform::x11 {

// A connection of our own: used by one thread at a time, and a broken one never ends the process.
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
    // Whether the connection to the server was lost; every call on it fails from then on.
    bool broken() const;
    // The root window of the default screen: the whole virtual desktop.
    unsigned long root() const;

  private:
    explicit Connection(_XDisplay* display) : display_(display) {}
    void close();

    _XDisplay* display_ = nullptr;
};

}  // namespace tarn::platform::x11

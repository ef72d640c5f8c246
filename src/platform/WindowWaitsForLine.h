#pragma once
// A window that waits for the line inside one of its handlers, outside a
// module dialog's own exchanges (the main window's row click, a small window
// of a dialog's): each slice of the wait handles the window events through
// the window's turn (WindowTurn), so the user's input acts the moment it is
// delivered, and the window's timers run once they have waited a while
// (WindowTimersOnLine).  What the input asks for that needs the line, a
// modal window or the window's closing waits its turn: the window's handlers
// go through the same turn, and the wait's end frees it.
//
//     WindowWaitsForLine waiting(*this, turn, port);
//     ExchangeRead read{500};
//     read.interrupt = waiting.interrupt();
//     read.readingOn = waiting.readingOn();
//     record.exchange(port, text, checksum, form, read);
#include "platform/Clock.h"
#include "platform/WindowTurn.h"

#include <functional>

namespace zr {

class SerialPort;

class WindowWaitsForLine {
public:
    WindowWaitsForLine(WindowTurn& turn, const SerialPort& port);
    WindowWaitsForLine(const WindowWaitsForLine&) = delete;
    WindowWaitsForLine& operator=(const WindowWaitsForLine&) = delete;

    // One slice of the wait; it never ends the wait (false).
    bool slice();
    // slice(), as an exchange's interrupt (ExchangeRead::interrupt).
    std::function<bool()> interrupt()
    {
        return [this] { return slice(); };
    }
    // slice(), as the read-on behind a reply (ExchangeRead::readingOn).
    std::function<void()> readingOn()
    {
        return [this] { slice(); };
    }

private:
    WindowTurn& turn_;
    const WindowTurn::Exchange exchange_;
    const SerialPort& port_;
    WindowTimersOnLine timers_;
};

}  // namespace zr

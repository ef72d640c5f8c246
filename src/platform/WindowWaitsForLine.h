#pragma once
// A window that waits for the line inside one of its handlers, outside a
// module dialog's own exchanges (the main window's row click, a small window
// of a dialog's): each slice of the wait lets the windows repaint, and the
// window's timers run once they have waited a while (WindowTimersOnLine),
// the user's input held until the wait is over, as a module dialog's own
// exchanges wait.
//
//     WindowWaitsForLine waiting(*this, port);
//     ExchangeRead read{500};
//     read.interrupt = waiting.interrupt();
//     read.readingOn = waiting.readingOn();
//     record.exchange(port, text, checksum, form, read);
#include "platform/Clock.h"
#include "platform/HeldInput.h"

#include <QEvent>  // what HeldInput keeps

#include <functional>

class QWidget;

namespace zr {

class SerialPort;

class WindowWaitsForLine {
public:
    WindowWaitsForLine(QWidget& window, const SerialPort& port);
    // What the user did meanwhile is given back, in its order.
    ~WindowWaitsForLine() = default;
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
    const SerialPort& port_;
    HeldInput held_;
    WindowTimersOnLine timers_;
};

}  // namespace zr

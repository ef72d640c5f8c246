#pragma once
// A window that waits for the line inside one of its handlers, outside a
// module dialog's own exchanges (the main window's row click, a small window
// of a dialog's): each slice of the wait lets the windows repaint, and the
// window's timers run once they have waited a while (WindowTimersOnLine).
// These windows have no handler that could run in the middle of the wait:
// the user's input stays with the window system, which hands it over, in
// its order and as it delivers any input, once the wait is over; a close of
// the window asked for meanwhile is asked again then.
//
//     WindowWaitsForLine waiting(*this, port);
//     ExchangeRead read{500};
//     read.interrupt = waiting.interrupt();
//     read.readingOn = waiting.readingOn();
//     record.exchange(port, text, checksum, form, read);
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace zr {

class SerialPort;

class WindowWaitsForLine : public QObject {
public:
    WindowWaitsForLine(QWidget& window, const SerialPort& port);
    // A close asked for meanwhile is asked again.
    ~WindowWaitsForLine() override;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    const SerialPort& port_;
    WindowTimersOnLine timers_;
    bool closeAsked_ = false;
};

}  // namespace zr

#include "platform/WindowWaitsForLine.h"

#include "platform/SerialPort.h"

namespace zr {

WindowWaitsForLine::WindowWaitsForLine(QWidget& window, const SerialPort& port)
    : port_(port), held_(window, {})
{
    timers_.ran(port_.lineTimeMs());
}

bool WindowWaitsForLine::slice()
{
    if (timers_.due(port_.lineTimeMs()))
        held_.takeWindowEvents(true);
    else
        PaintWindows();
    return false;
}

}  // namespace zr

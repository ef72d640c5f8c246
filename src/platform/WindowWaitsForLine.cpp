/*
 * Keeps a window handling its events during each slice of a line wait, with timers run only when
 * due.
 */
#include "platform/WindowWaitsForLine.h"

#include "platform/SerialPort.h"

namespace zr {

WindowWaitsForLine::WindowWaitsForLine(WindowTurn& turn, const SerialPort& port)
    : turn_(turn), exchange_(turn), port_(port)
{
    timers_.ran(port_.lineTimeMs());
}

bool WindowWaitsForLine::slice()
{
    turn_.handleEvents(timers_.due(port_.lineTimeMs()));
    return false;
}

}  // namespace zr

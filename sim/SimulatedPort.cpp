#include "sim/SimulatedPort.h"

#include <algorithm>
#include <thread>

namespace sim {

SimulatedPort::SimulatedPort(Bus& bus) : bus_(bus) {}

QString SimulatedPort::transcriptEntry(const QString& settings, const QByteArray& frame)
{
    const bool printable = std::all_of(frame.begin(), frame.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\r' || (u >= 0x20 && u <= 0x7E);
    });
    if (printable)
        return settings + "|" + QString::fromLatin1(frame);
    return settings + "|hex:" + QString::fromLatin1(frame.toHex(' ').toUpper());
}

void SimulatedPort::checkPresent(const char* what) const
{
    if (vanished_)
        throw zr::PortError(std::string(what) + ": the device has vanished", zr::PortError::Kind::Gone, number_);
}

void SimulatedPort::checkUsable(const char* what) const
{
    checkPresent(what);
    if (!open_)
        throw zr::PortError(std::string(what) + ": port is closed", zr::PortError::Kind::Closed, number_);
}

void SimulatedPort::setPortNumber(int n)
{
    checkPresent("CommPort");
    if (open_)
        throw zr::PortError("Port already open");
    if (n < 1 || n > 16) {
        number_ = 0;
        throw zr::PortError("Invalid port number", zr::PortError::Kind::NoPort, n);
    }
    number_ = n;
}

void SimulatedPort::setSettings(const QString& settings)
{
    checkPresent("Settings");
    zr::LineSettings s;
    if (!zr::LineSettings::parse(settings, &s))
        throw zr::PortError("Invalid property value");
    // What came at the old settings was read at them: what the port has
    // handed over, and what it holds yet, handed over at its own time.
    if (open_ && !(s == lineSettings())) {
        pull();
        bus_.receiverChanged(lineSettings());
        pull();
    }
    settings_ = settings;
}

void SimulatedPort::open()
{
    checkPresent("PortOpen");
    if (open_)
        throw zr::PortError("Port already open");
    if (number_ == 0)
        throw zr::PortError("No port number chosen", zr::PortError::Kind::NoPort);
    if (openFails_)
        throw zr::PortError(QString("Port COM%1 cannot be opened").arg(number_).toStdString(),
                            zr::PortError::Kind::CannotOpen, number_);
    bus_.read();  // what fell due while the port was closed is lost
    buffer_.clear();
    open_ = true;
    ++openCount_;
}

void SimulatedPort::close()
{
    checkPresent("PortOpen");
    open_ = false;
    buffer_.clear();
}

void SimulatedPort::pull()
{
    buffer_ += bus_.read(lineSettings());
}

int SimulatedPort::inBufferCount()
{
    checkUsable("InBufferCount");
    pull();
    return int(buffer_.size());
}

QByteArray SimulatedPort::input()
{
    checkUsable("Input");
    pull();
    QByteArray out;
    out.swap(buffer_);
    return out;
}

void SimulatedPort::output(const QByteArray& bytes)
{
    checkUsable("Output");
    transcript_ << transcriptEntry(lineSettings().toString(), bytes);
    bus_.write(bytes, lineSettings());
}

std::int64_t SimulatedPort::lineTimeMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(bus_.now().time_since_epoch()).count();
}

std::int64_t SimulatedPort::lineTimeUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(bus_.now().time_since_epoch()).count();
}

zr::LineTiming SimulatedPort::lineTiming() const
{
    if (!bus_.paced())
        return {0, 0, false, 1};
    // The line's characters at their rate; the hand-over's own latency.
    zr::LineTiming t = SerialPort::lineTiming();
    t.clockUs = 1;
    t.stepUs = 1;
    // On the manual clock a read happens at the very time the bus stands at.
    t.timedAtHandOver = bus_.manualClock();
    t.handOverUs = bus_.handOver().latencyUs();
    return t;
}

bool SimulatedPort::waitForInput(int ms)
{
    checkUsable("Input");
    if (bus_.manualClock()) {
        // The bus's time moves on to the next reply within `ms`, else by `ms`
        // once they have passed here too (a read loop does not spin).
        pull();
        if (!buffer_.isEmpty())
            return true;
        const std::optional<Bus::Clock::time_point> next = bus_.nextDue();
        const auto wait = std::chrono::milliseconds(std::max(ms, 0));
        if (next && *next <= bus_.now() + wait) {
            bus_.advance(std::max<Bus::Clock::duration>(*next - bus_.now(), Bus::Clock::duration::zero()));
        } else {
            std::this_thread::sleep_for(wait);
            bus_.advanceMs(int(wait.count()));
        }
        pull();
        return !buffer_.isEmpty();
    }
    const Bus::Clock::time_point deadline = Bus::Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        pull();
        if (!buffer_.isEmpty())
            return true;
        const Bus::Clock::time_point now = Bus::Clock::now();
        if (now >= deadline)
            return false;
        const std::optional<Bus::Clock::time_point> next = bus_.nextDue();
        std::this_thread::sleep_until(next ? std::min(*next, deadline) : deadline);
    }
}

}  // namespace sim

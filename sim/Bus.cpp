#include "sim/Bus.h"

#include "link/Crc16.h"
#include "sim/Factory.h"

#include <algorithm>

namespace sim {

namespace {

// The frames in one write: a whole Modbus frame (valid CRC), or the ASCII
// frames up to and including each CR, and a last piece without CR (which no
// module answers).
QList<QByteArray> splitFrames(const QByteArray& data)
{
    if (data.size() >= 4 && zr::withCrc(data.left(data.size() - 2)) == data)
        return {data};
    QList<QByteArray> frames;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype cr = data.indexOf('\r', start);
        const qsizetype end = cr < 0 ? data.size() : cr + 1;
        frames << data.mid(start, end - start);
        start = end;
    }
    return frames;
}

}  // namespace

Bus::Bus() = default;
Bus::~Bus() = default;

Module& Bus::add(const QString& model, int address, int baud, bool checksum, int protocol)
{
    return add(makeModule(model, address, baud, checksum, protocol));
}

Module* Bus::module(int address) const
{
    for (const auto& m : modules_)
        if (m->address() == address)
            return m.get();
    return nullptr;
}

std::vector<Module*> Bus::modules() const
{
    std::vector<Module*> out;
    for (const auto& m : modules_)
        out.push_back(m.get());
    return out;
}

void Bus::remove(Module* module)
{
    std::erase_if(modules_, [module](const auto& m) { return m.get() == module; });
}

void Bus::powerCycle()
{
    for (const auto& m : modules_)
        m->powerCycle();
}

void Bus::write(const QByteArray& data, const zr::LineSettings& line)
{
    const Clock::time_point now = this->now();
    for (const QByteArray& frame : splitFrames(data)) {
        for (const auto& m : modules_) {
            if (!m->listensAt(line))
                continue;
            std::optional<QByteArray> reply = m->receive(frame);
            if (!reply)
                continue;
            const Clock::time_point due = now + std::chrono::milliseconds(m->replyDelayMs().value_or(delayMs_));
            const auto at = std::upper_bound(pending_.begin(), pending_.end(), due,
                                             [](Clock::time_point t, const Reply& r) { return t < r.due; });
            pending_.insert(at, Reply{due, std::move(*reply)});
        }
    }
}

QByteArray Bus::read()
{
    const Clock::time_point now = this->now();
    QByteArray out;
    auto it = pending_.begin();
    while (it != pending_.end() && it->due <= now) {
        out += it->bytes;
        ++it;
    }
    pending_.erase(pending_.begin(), it);
    return out;
}

void Bus::advanceMs(int ms)
{
    if (manual_) {
        manualNow_ += std::chrono::milliseconds(ms);
        return;
    }
    for (Reply& r : pending_)
        r.due -= std::chrono::milliseconds(ms);
}

void Bus::setManualClock(bool on)
{
    if (on == manual_)
        return;
    // The clocks meet where one hands over to the other: the replies on
    // their way keep what is left of their delays.
    const Clock::time_point real = Clock::now();
    if (on)
        manualNow_ = real;
    else
        for (Reply& r : pending_)
            r.due += real - manualNow_;
    manual_ = on;
}

std::optional<Bus::Clock::time_point> Bus::nextDue() const
{
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().due;
}

}  // namespace sim

#pragma once
// The simulated RS-485 bus: the modules on it and the replies on their way.
//
// write() hands a frame the PC wrote at given line settings to every module
// listening at them (baud rate and parity match; stop bits are not compared);
// each reply becomes due a short delay later (the bus's delay, or the
// module's late-reply delay).  read() takes every reply byte due by now, in
// the order the replies fall due (ties in the order they were made).  A
// reply goes out at the module's baud rate once it has handled the frame
// (the frame's rate, unless the frame set a new rate in force at once); a
// port reading the line at another rate takes what a receiver makes of it
// (sim/Receiver.h), never the frame.
//
// Paced (setPaced), the bus carries its frames as a serial line does: a
// module hears a frame once its last character has crossed the line; the
// line carries one frame at a time (a reply that falls due while another is
// on the line follows it); and each character of a reply is handed over
// only once its time on the line (start, data, parity and stop bits at the
// line's baud rate) has passed, on the bus's clock.  Two frames then come
// in one read only when the reader was late for the first.
//
// How the PC's port hands over what the paced line carried (setHandOver):
//   - characters: each character once it is in (a plain UART);
//   - frames: a frame whole, once its last character is in (a port with a
//     receive buffer, a USB adapter); a frame ends with its CR (a Modbus
//     frame with its CRC), or where the module's reply ends;
//   - chunks: what is in, every `latencyMs` (a USB adapter's latency timer,
//     1-16 ms on common ones): the characters that came since the last tick
//     are handed over together at the next one, the ticks counted from
//     when the hand-over was set.
// A receiver decodes each character at the settings it is set to when the
// character comes, and the port hands it over its own way after that: when
// the port's settings change (receiverChanged), what the paced line brought
// by then is decoded at the settings left and handed over as the port hands
// over (a chunk at the latency timer's next tick), so that a reply that ended
// just before a change of rate arrives whole after it; what comes after the
// change is decoded at the new settings.
// Single-threaded: the owner calls it from one thread.
#include "platform/SerialPort.h"
#include "sim/LineFaults.h"
#include "sim/Module.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace sim {

// How a port hands over what the paced line carried (see Bus above).
struct HandOver {
    enum class Kind { Characters, Frames, Chunks };
    Kind kind = Kind::Characters;
    int latencyMs = 0;  // Chunks: the adapter's latency timer

    static HandOver characters() { return {}; }
    static HandOver frames() { return {Kind::Frames, 0}; }
    static HandOver chunks(int latencyMs) { return {Kind::Chunks, latencyMs}; }

    // The longest a character waits before it is handed over, in
    // microseconds: the chunks' latency, none otherwise.
    std::int64_t latencyUs() const { return kind == Kind::Chunks ? std::int64_t(latencyMs) * 1000 : 0; }

    // "chars", "frames", "chunks:MS".
    QString name() const;
    // The hand-over of a name; chunks take 1..255 ms.  nullopt for any other text.
    static std::optional<HandOver> named(const QString& text);
    bool operator==(const HandOver&) const = default;
};

class Bus {
public:
    using Clock = std::chrono::steady_clock;

    Bus();
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Puts a module on the bus; the bus owns it.
    template <class M>
    M& add(std::unique_ptr<M> module)
    {
        M& ref = *module;
        modules_.push_back(std::move(module));
        return ref;
    }
    // Puts the module of this model on the bus (makeModule, sim/Factory.h).
    Module& add(const QString& model, int address, int baud = 9600, bool checksum = false,
                int protocol = 0);
    // The first module at this address, nullptr when none.
    Module* module(int address) const;
    std::vector<Module*> modules() const;
    // Takes the module off the bus (destroys it).
    void remove(Module* module);

    // Every module powers up (Module::powerCycle).
    void powerCycle();

    // Delay between a frame and its reply, for modules without a late-reply knob.
    void setReplyDelayMs(int ms) { delayMs_ = ms; }
    int replyDelayMs() const { return delayMs_; }

    // Frames at the pace of the line (see above); off by default.
    void setPaced(bool on);
    bool paced() const { return paced_; }
    // How the port hands over what the paced line carried; characters by
    // default.  Chunks are counted from now.
    void setHandOver(HandOver handOver);
    HandOver handOver() const { return handOver_; }
    // The time one character takes on a line of these settings.
    static std::chrono::nanoseconds charTime(const zr::LineSettings& line);

    // A frame written by the PC at these line settings.
    void write(const QByteArray& frame, const zr::LineSettings& line);
    // Every reply byte due by now, removed from the bus, as a port at `at`
    // reads it: a reply sent at another baud rate comes as what a receiver
    // at `at` makes of it (sim::receivedAt).
    QByteArray read(const zr::LineSettings& at);
    // Every reply byte due by now as it was sent, whatever its rate.
    QByteArray read();
    // The port reading the bus is set to other settings now, leaving
    // `before`: what the paced line brought by now and the port has not
    // handed over yet was decoded at `before`, and is handed over at once
    // (chunks: at the latency timer's next tick), whatever the port reads at.
    void receiverChanged(const zr::LineSettings& before);
    // When the next reply falls due (paced: when the port hands over its
    // next character, frame or chunk); nullopt when none is on its way.
    std::optional<Clock::time_point> nextDue() const;
    // Tests: the bus's time moves on by `ms` at once, so every reply on its
    // way falls due that much sooner (a late reply can be waited for without
    // waiting its delay).
    void advanceMs(int ms);
    // The same by any span.
    void advance(Clock::duration by);
    // Tests: the bus's time stands still but for advanceMs() and the waits
    // of a SimulatedPort on it, so that how late a reply comes is counted
    // against the program's own waits, not against how fast the machine runs
    // (see zr::SetWaitObserver).  Off: the bus runs on the steady clock.
    void setManualClock(bool on);
    bool manualClock() const { return manual_; }
    // The bus's time: the steady clock, or the manual clock when that is on.
    Clock::time_point now() const { return manual_ ? manualNow_ : Clock::now(); }
    // Drops every reply on its way (those held for a next reply too).
    void discardPending();

    // Every reply on the bus from now on goes through the seeded line
    // (sim/LineFaults.h); nullopt: none.  Setting it starts its sequence
    // from the seed.
    void setSeededLine(std::optional<SeededLine> line);
    const std::optional<SeededLine>& seededLine() const { return line_; }

    // What became of the replies the modules made, oldest first (the last
    // kLineLogSize of them).
    static constexpr std::size_t kLineLogSize = 4096;
    std::vector<LineRecord> lineLog() const { return {log_.begin(), log_.end()}; }
    void clearLineLog() { log_.clear(); }

private:
    struct Reply {
        Clock::time_point due;
        QByteArray bytes;
        std::chrono::nanoseconds charTime{0};  // paced: one character's time on the line
        zr::LineSettings sentAt;                // the settings it goes out at
    };
    // A reply held until the module's next reply has gone out.
    struct Held {
        QByteArray bytes;
        Clock::time_point frameAt;
        std::size_t record;  // its entry in log_, counted from the first entry ever made
        std::chrono::nanoseconds charTime{0};
        zr::LineSettings sentAt;
    };
    // Paced: the reply on the line now, and how much of it has been handed over.
    struct OnLine {
        Clock::time_point start;
        QByteArray bytes;
        std::chrono::nanoseconds charTime{0};
        zr::LineSettings sentAt;
        qsizetype sent = 0;
        std::vector<qsizetype> frameEnds;  // where each frame in `bytes` ends (one past its last character)
    };
    // What a module's earlier replies leave for its next ones.
    struct ModuleLine {
        std::optional<Clock::time_point> busyUntil;  // an in-order late reply falls due then
        std::vector<Held> held;
    };
    void schedule(Module& m, QByteArray bytes, const std::optional<ReplyTiming>& timing, Clock::time_point now,
                  std::chrono::nanoseconds charTime, const zr::LineSettings& sentAt);
    void insert(Clock::time_point due, QByteArray bytes, std::chrono::nanoseconds charTime,
                const zr::LineSettings& sentAt);
    QByteArray take(const std::optional<zr::LineSettings>& at);
    // Paced: what the line brought by `upTo` and was not handed over yet,
    // as a receiver at `at` reads it (the bytes as sent without it); with
    // `wholeFrames` only the frames whose last character is in.
    QByteArray fromLine(Clock::time_point upTo, bool wholeFrames, const std::optional<zr::LineSettings>& at);
    void shiftTimes(Clock::duration by);
    // Chunks: the last tick of the latency timer at or before `t`, and the
    // first at or after it.
    Clock::time_point tickAtOrBefore(Clock::time_point t) const;
    Clock::time_point tickAtOrAfter(Clock::time_point t) const;
    // Paced: when the character-by-character line brings its next character.
    std::optional<Clock::time_point> nextCharacter() const;
    LineRecord& record(LineRecord r);
    LineRecord* recordAt(std::size_t index);

    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<Reply> pending_;  // sorted by due, stable
    // Bytes decoded at settings the port has left, not handed over yet: each
    // comes whole at its time, before anything on the line.
    struct Decoded {
        Clock::time_point due;
        QByteArray bytes;
    };
    std::deque<Decoded> decoded_;
    std::map<const Module*, ModuleLine> lines_;
    std::optional<SeededLine> line_;
    std::mt19937 rng_;
    long long repliesOnLine_ = 0;
    int lostPick_ = 0, delayPick_ = 0, swapPick_ = 0, foreignPick_ = 0;
    bool paced_ = false;
    std::optional<OnLine> onLine_;
    Clock::time_point lineFree_{};  // paced: when the last frame on the line ended
    HandOver handOver_;
    Clock::time_point tickOrigin_{};  // chunks: the latency timer's ticks are counted from here
    std::deque<LineRecord> log_;
    std::size_t logDropped_ = 0;  // entries dropped from the front of log_
    int delayMs_ = 2;
    bool manual_ = false;
    Clock::time_point manualNow_{};
};

}  // namespace sim

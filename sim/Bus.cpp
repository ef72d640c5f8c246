/*
 * Carries frames from the PC's port to the simulated modules and brings their replies back in time
 * order. write() splits the data into frames and offers each to the modules listening at those
 * settings; schedule() decides whether a reply is lost, held or late, logs it and queues it in
 * pending_. take() hands out what has fallen due: whole replies when unpaced, otherwise through
 * fromLine(), which moves one reply at a time from pending_ to onLine_ and counts its characters
 * by the clock. nextDue() foretells when take() has bytes again, so the two must keep the same
 * arithmetic.
 */
#include "sim/Bus.h"

#include "link/Crc16.h"
#include "sim/Factory.h"
#include "sim/Receiver.h"

#include <algorithm>

namespace sim {

namespace {

// A time of the bus's clock in whole milliseconds (for the line's log).
std::int64_t msOf(Bus::Clock::time_point t)
{
    // The steady clock's epoch is arbitrary, so these numbers mean something only as differences
    // between log entries.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The frames in one write: a whole Modbus frame (valid CRC), or the ASCII
// frames up to and including each CR, and a last piece without CR (which no
// module answers).
QList<QByteArray> splitFrames(const QByteArray& data)
{
    // The CRC test comes first because a binary Modbus frame may hold a 0x0D byte and would be cut
    // there. Four bytes is the shortest such frame: address, function and two CRC bytes.
    if (data.size() >= 4 && zr::withCrc(data.left(data.size() - 2)) == data)
        return {data};
    QList<QByteArray> frames;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype cr = data.indexOf('\r', start);
        // The CR stays with its frame: "$01M\r$02" gives "$01M\r" and "$02". Empty data gives no
        // frame at all.
        const qsizetype end = cr < 0 ? data.size() : cr + 1;
        frames << data.mid(start, end - start);
        start = end;
    }
    return frames;
}

// Where each frame of a reply's bytes ends, one past its last character: a
// whole Modbus frame is one frame; otherwise each CR ends one, and the
// bytes' end ends the last.
std::vector<qsizetype> frameEndsOf(const QByteArray& bytes)
{
    // The ends rise, and the last equals the size of the bytes: "!01\r>\r" gives 4 and 6. Empty
    // bytes give no ends, a case nextDue() has to handle.
    std::vector<qsizetype> ends;
    qsizetype at = 0;
    for (const QByteArray& frame : splitFrames(bytes)) {
        at += frame.size();
        ends.push_back(at);
    }
    return ends;
}

}  // namespace

QString HandOver::name() const
{
    switch (kind) {
    case Kind::Characters: return QStringLiteral("chars");
    case Kind::Frames: return QStringLiteral("frames");
    case Kind::Chunks: return QStringLiteral("chunks:%1").arg(latencyMs);
    }
    return {};
}

// Reads back what name() writes, ignoring case and blanks around it.
std::optional<HandOver> HandOver::named(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"chars")
        return characters();
    if (t == u"frames")
        return frames();
    if (t.startsWith(u"chunks:")) {
        bool ok = false;
        const int ms = t.mid(7).toInt(&ok);
        // A latency of 0 must not get through: tickAtOrBefore() divides by it.
        if (ok && ms >= 1 && ms <= 255)
            return chunks(ms);
    }
    return std::nullopt;
}

Bus::Bus() = default;
Bus::~Bus() = default;

// The reference stays good until the module is removed: modules_ holds pointers, so growing the
// vector does not move the modules themselves.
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

// The pointers are borrowed; one is dead as soon as remove() has taken its module.
std::vector<Module*> Bus::modules() const
{
    std::vector<Module*> out;
    for (const auto& m : modules_)
        out.push_back(m.get());
    return out;
}

// The module's entry in lines_ goes too, since it is keyed by the pointer: a later module
// allocated at the same place would otherwise inherit its held replies and busy time. Replies
// already in pending_ still arrive.
void Bus::remove(Module* module)
{
    lines_.erase(module);
    std::erase_if(modules_, [module](const auto& m) { return m.get() == module; });
}

void Bus::powerCycle()
{
    for (const auto& m : modules_)
        m->powerCycle();
}

// One start bit, the data bits, a parity bit unless the parity is 'n', and the stop bits. 8N1 at
// 9600 baud is 10 bits, so 1041666 ns. The product needs 64 bits (10 * 1'000'000'000 overflows an
// int), and a baud rate below 1 counts as 1 to avoid dividing by zero.
std::chrono::nanoseconds Bus::charTime(const zr::LineSettings& line)
{
    const int bits = 1 + line.dataBits + (QChar(line.parity).toLower() == 'n' ? 0 : 1) + line.stopBits;
    return std::chrono::nanoseconds(std::int64_t(bits) * 1'000'000'000 / std::max(line.baud, 1));
}

void Bus::setPaced(bool on)
{
    if (on == paced_)
        return;
    // The rest goes to the very front of pending_, ahead of replies that fell due while it held
    // the line, so no other reply lands in the middle of it. With 4 of 10 bytes handed over, the
    // next read starts with the other 6.
    if (!on && onLine_) {
        // What is left of the frame on the line comes at once.
        pending_.insert(pending_.begin(), Reply{now(), onLine_->bytes.mid(onLine_->sent), {}, onLine_->sentAt});
        onLine_.reset();
    }
    paced_ = on;
}

void Bus::setHandOver(HandOver handOver)
{
    handOver_ = handOver;
    // The struct can be filled without named(), so the lower bound is kept here too.
    if (handOver_.kind == HandOver::Kind::Chunks)
        handOver_.latencyMs = std::max(handOver_.latencyMs, 1);
    tickOrigin_ = now();
}

// With a latency of 16 ms, a time 40 ms after the origin gives the tick at 32 ms. A time before
// the origin leaves a negative remainder, which is lifted by one period: -5 ms gives back = 11 and
// the tick at -16 ms.
Bus::Clock::time_point Bus::tickAtOrBefore(Clock::time_point t) const
{
    const Clock::duration period = std::chrono::milliseconds(handOver_.latencyMs);
    Clock::duration since = t - tickOrigin_;
    Clock::duration back = since % period;
    if (back < Clock::duration::zero())
        back += period;
    return t - back;
}

// A time exactly on a tick is its own answer; with 16 ms ticks, 40 gives 48 and 48 gives 48.
Bus::Clock::time_point Bus::tickAtOrAfter(Clock::time_point t) const
{
    const Clock::time_point before = tickAtOrBefore(t);
    return before == t ? t : before + std::chrono::milliseconds(handOver_.latencyMs);
}

// The modules handle the frames during this call; only the times lie ahead. The local time runs on
// from frame to frame: two 5-character frames at 9600 baud 8N1 are heard about 5.2 and 10.4 ms
// after the call. Unpaced, the character time is 0 and both are heard now.
void Bus::write(const QByteArray& data, const zr::LineSettings& line)
{
    Clock::time_point now = this->now();
    const std::chrono::nanoseconds ct = paced_ ? charTime(line) : std::chrono::nanoseconds(0);
    for (const QByteArray& frame : splitFrames(data)) {
        // Paced: a module hears the frame once its last character is in.
        now += frame.size() * ct;
        for (const auto& m : modules_) {
            // Asked again for each frame, because an earlier frame of the same write may have
            // changed the module's settings.
            if (!m->listensAt(line))
                continue;
            std::optional<QByteArray> reply = m->receive(frame);
            // Taken whether or not there is a reply: a lost reply shows only as a timing marked
            // lost, and is logged from it. No reply and no such timing means the module had
            // nothing to say, and nothing is logged.
            const std::optional<ReplyTiming> timing = m->takeReplyTiming();
            if (!reply) {
                if (timing && timing->lost)
                    record({m->address(), timing->command, {}, true, false, 0, {}, msOf(now)});
                m->replyGone();
                continue;
            }
            // The module answers at its rate once it has handled the frame
            // (the rate it heard, unless the frame set a new one in force at
            // once), with its own parity.
            zr::LineSettings sentAt = line;
            sentAt.baud = m->activeBaud();
            sentAt.parity = m->parity();
            // replyGone() must come after this, since schedule() still asks the module for its
            // checksum setting and delay as they stand for this reply.
            schedule(*m, std::move(*reply), timing, now, ct, sentAt);
            m->replyGone();
        }
    }
}

// Settles the fate of one reply. What the module itself asked for (late or held) stands first, and
// the seeded line delays or swaps only a reply without such a wish. The reply is then logged, and
// either queued by its due time or kept in the module's held list.
void Bus::schedule(Module& m, QByteArray bytes, const std::optional<ReplyTiming>& timing, Clock::time_point now,
                   std::chrono::nanoseconds charTime, const zr::LineSettings& sentAt)
{
    using std::chrono::milliseconds;
    LineRecord r{m.address(), timing ? timing->command : QString(), bytes, false, false, 0, {}, msOf(now)};
    int lateMs = timing ? timing->lateMs : 0;
    // A delay the module asked for keeps its later replies behind it; one from the seeded line
    // does so only if that line says inOrder.
    bool inOrder = lateMs > 0;
    bool held = timing && timing->held;
    int heldMs = held ? timing->heldMs : 0;

    // The seeded line: one reply in loseEvery lost, one in delayEvery late.
    if (line_) {
        const long long n = repliesOnLine_++;
        // Replies are counted in blocks of `every`. The first of a block draws which one is hit:
        // with every = 5, a draw of 3 at n = 5 hits the reply n = 8. So each full block has
        // exactly one hit, and 0 turns the fault off without using up a random number.
        auto picked = [&](int every, int& pick) {
            if (every <= 0)
                return false;
            if (n % every == 0)
                pick = int(rng_() % std::uint32_t(every));
            return n % every == pick;
        };
        // All four are asked before any takes effect. Were a lost reply to return first, the other
        // faults could miss the draw at their block's start, and the sequence would no longer
        // follow from the seed alone.
        const bool lost = picked(line_->loseEvery, lostPick_);
        const bool delayed = picked(line_->delayEvery, delayPick_);
        const bool swapped = picked(line_->swapEvery, swapPick_);
        const bool foreign = picked(line_->foreignEvery, foreignPick_);
        // A lost reply leaves before it can release held ones, which go on waiting for a reply
        // that does go out.
        if (lost) {
            r.lost = true;
            record(std::move(r));
            return;
        }
        if (delayed && !held && lateMs == 0) {
            // Both bounds count: 20 to 50 ms gives a span of 31 and a delay of 20 + 0..30. A drawn
            // 0 becomes 1, because lateMs = 0 means not late.
            const int span = std::max(line_->maxMs - line_->minMs, 0) + 1;
            lateMs = std::max(line_->minMs + int(rng_() % std::uint32_t(span)), 1);
            inOrder = line_->inOrder;
        }
        // Held with 0 ms means until the module's next reply goes out. A reply delayed just above
        // has lateMs set and is not swapped as well.
        if (swapped && !held && lateMs == 0) {
            held = true;
            heldMs = 0;
        }
        if (foreign) {
            const QByteArray other = foreignOfForm(bytes, m.activeChecksum(), rng_());
            if (!other.isEmpty()) {
                // The foreign frame travels in the same bytes, ahead of the reply, so both share
                // one due time. The log shows them joined in reply, and the foreign one alone in
                // foreign.
                bytes.prepend(other);
                r.reply = bytes;
                r.foreign = other;
            }
        }
    }

    ModuleLine& ml = lines_[&m];
    Clock::time_point due = now + milliseconds(m.replyDelayMs().value_or(delayMs_));
    if (held && heldMs == 0) {
        r.held = true;
        // Worked out before record() adds the entry. Counting the dropped entries as well keeps
        // the number valid when the log later loses entries at its front.
        const std::size_t index = logDropped_ + log_.size();
        record(std::move(r));
        ml.held.push_back(Held{std::move(bytes), now, index, charTime, sentAt});
        return;
    }
    // A reply held for a set time is queued at once; it neither waits for busyUntil nor releases
    // the others.
    if (held)
        due = now + milliseconds(heldMs);
    else if (lateMs > 0)
        due = now + milliseconds(lateMs);
    // A module answers in order: nothing of it comes before a late reply it
    // made earlier.
    if (!held && ml.busyUntil && *ml.busyUntil > due)
        due = *ml.busyUntil;
    // A later reply then cannot overtake. If one made at 0 ms is due at 100, one made at 50 with a
    // 2 ms delay moves from 52 to 100 and queues behind it.
    if (inOrder)
        ml.busyUntil = due;
    r.held = held;
    r.delayMs = int(std::chrono::ceil<milliseconds>(due - now).count());
    record(std::move(r));
    insert(due, std::move(bytes), charTime, sentAt);
    // This reply has gone out: the replies held for it follow it.
    if (!held) {
        // They get this reply's due time, and insert() puts equal times last, so they follow it in
        // the order they were held. Their logged delay counts from their own frame: a frame at 0
        // ms released by a reply due at 32 shows 32. The entry may already have left the log.
        for (Held& h : ml.held) {
            if (LineRecord* e = recordAt(h.record))
                e->delayMs = int(std::chrono::ceil<milliseconds>(due - h.frameAt).count());
            insert(due, std::move(h.bytes), h.charTime, h.sentAt);
        }
        ml.held.clear();
    }
}

void Bus::insert(Clock::time_point due, QByteArray bytes, std::chrono::nanoseconds charTime,
                 const zr::LineSettings& sentAt)
{
    // upper_bound places a reply after those due at the same time; schedule() relies on this to
    // send held replies after the one that released them.
    const auto at = std::upper_bound(pending_.begin(), pending_.end(), due,
                                     [](Clock::time_point t, const Reply& r) { return t < r.due; });
    pending_.insert(at, Reply{due, std::move(bytes), charTime, sentAt});
}

LineRecord& Bus::record(LineRecord r)
{
    log_.push_back(std::move(r));
    if (log_.size() > kLineLogSize) {
        log_.pop_front();
        ++logDropped_;
    }
    return log_.back();
}

LineRecord* Bus::recordAt(std::size_t index)
{
    // The first test must come first: the numbers are unsigned, and the subtraction would wrap for
    // a dropped entry. With 10 dropped, index 12 is log_[2].
    if (index < logDropped_ || index - logDropped_ >= log_.size())
        return nullptr;
    return &log_[index - logDropped_];
}

// The log keeps its entries, and busyUntil stays as it was.
void Bus::discardPending()
{
    pending_.clear();
    decoded_.clear();
    onLine_.reset();
    for (auto& [m, ml] : lines_)
        ml.held.clear();
}

// With the count back at 0, the next reply opens a new block for each fault and redraws its
// position, so the same seed and the same replies give the same faults.
void Bus::setSeededLine(std::optional<SeededLine> line)
{
    line_ = line;
    repliesOnLine_ = 0;
    lostPick_ = delayPick_ = swapPick_ = foreignPick_ = 0;
    if (line_)
        rng_.seed(line_->seed);
}

QByteArray Bus::read(const zr::LineSettings& at) { return take(at); }

QByteArray Bus::read() { return take(std::nullopt); }

void Bus::receiverChanged(const zr::LineSettings& before)
{
    if (!paced_)
        return;  // what fell due came whole, and was read at the settings left
    const Clock::time_point now = this->now();
    // Taken without regard to whole frames, even when the port hands over frames, since the
    // characters already in must be decoded at the old settings.
    QByteArray came = fromLine(now, false, before);
    if (came.isEmpty())
        return;
    const Clock::time_point due = handOver_.kind == HandOver::Kind::Chunks ? tickAtOrAfter(now) : now;
    // Two changes before the same tick belong to one chunk.
    if (!decoded_.empty() && decoded_.back().due == due)
        decoded_.back().bytes += came;
    else
        decoded_.push_back({due, std::move(came)});
}

QByteArray Bus::take(const std::optional<zr::LineSettings>& at)
{
    const Clock::time_point now = this->now();
    auto received = [&at](const QByteArray& bytes, const zr::LineSettings& sentAt) {
        return at ? receivedAt(bytes, sentAt, *at) : bytes;
    };
    QByteArray out;
    // What was decoded before the port's settings changed comes first.
    while (!decoded_.empty() && decoded_.front().due <= now) {
        out += decoded_.front().bytes;
        decoded_.pop_front();
    }
    if (!paced_) {
        auto it = pending_.begin();
        // pending_ is in due order, so the first reply not yet due ends the search.
        while (it != pending_.end() && it->due <= now) {
            out += received(it->bytes, it->sentAt);
            ++it;
        }
        pending_.erase(pending_.begin(), it);
        return out;
    }
    // Chunks: what the line brought by the latency timer's last tick.
    const Clock::time_point upTo = handOver_.kind == HandOver::Kind::Chunks ? tickAtOrBefore(now) : now;
    if (!decoded_.empty())
        return out;  // what came after them waits for them
    return out + fromLine(upTo, handOver_.kind == HandOver::Kind::Frames, at);
}

// Plays the line forward to upTo. Each reply starts at its due time or when the line falls free,
// whichever is later: with 10-character replies at 9600 baud 8N1 due at 2 and 5 ms, the first runs
// until about 12.4 ms and the second starts there. onLine_ remembers between calls how much was
// handed over.
QByteArray Bus::fromLine(Clock::time_point upTo, bool wholeFrames, const std::optional<zr::LineSettings>& at)
{
    auto received = [&at](const QByteArray& bytes, const zr::LineSettings& sentAt) {
        return at ? receivedAt(bytes, sentAt, *at) : bytes;
    };
    QByteArray out;
    for (;;) {
        if (!onLine_) {
            if (pending_.empty())
                break;
            const Clock::time_point start = std::max(pending_.front().due, lineFree_);
            if (start > upTo)
                break;
            Reply& r = pending_.front();
            onLine_ = OnLine{start, std::move(r.bytes), r.charTime, r.sentAt, 0, {}};
            // Read from onLine_, since the bytes have been moved out of the queue's entry.
            onLine_->frameEnds = frameEndsOf(onLine_->bytes);
            pending_.erase(pending_.begin());
        }
        OnLine& f = *onLine_;
        // Only whole character times count: 3.5 ms after the start at 1.04 ms each, 3 are in. A
        // reply written while unpaced has a character time of 0 and arrives whole, which also
        // avoids dividing by zero.
        qsizetype arrived =
            f.charTime.count() > 0 ? qsizetype(std::min<std::int64_t>((upTo - f.start) / f.charTime, f.bytes.size()))
                                   : f.bytes.size();
        if (wholeFrames) {
            // Only the frames whose last character is in.
            qsizetype whole = 0;
            for (const qsizetype end : f.frameEnds)
                if (end <= arrived)
                    whole = end;
            arrived = whole;
        }
        // With whole frames, arrived can lie behind sent, because receiverChanged() may have taken
        // part of a frame already. Those bytes must not come twice.
        if (arrived > f.sent) {
            out += received(f.bytes.mid(f.sent, arrived - f.sent), f.sentAt);
            f.sent = arrived;
        }
        if (f.sent < f.bytes.size())
            break;
        // Counted from the start and not from upTo, so a late reader does not push back the
        // replies that follow.
        lineFree_ = f.start + f.bytes.size() * f.charTime;
        onLine_.reset();
    }
    return out;
}

void Bus::shiftTimes(Clock::duration by)
{
    for (Reply& r : pending_)
        r.due += by;
    for (Decoded& d : decoded_)
        d.due += by;
    if (onLine_)
        onLine_->start += by;
    lineFree_ += by;
    tickOrigin_ += by;
}

void Bus::advanceMs(int ms) { advance(std::chrono::milliseconds(ms)); }

// The steady clock cannot be moved, so the waiting times move back instead: advancing 100 ms makes
// a reply due in 150 ms due in 50.
void Bus::advance(Clock::duration by)
{
    if (manual_) {
        manualNow_ += by;
        return;
    }
    shiftTimes(-by);
}

void Bus::setManualClock(bool on)
{
    if (on == manual_)
        return;
    // The clocks meet where one hands over to the other: the replies on
    // their way keep what is left of their delays.
    const Clock::time_point real = Clock::now();
    if (on) {
        manualNow_ = real;
    } else {
        // If the manual clock stands 400 ms behind, the times move on by 400 ms, and a reply 2 ms
        // away is still 2 ms away. Turning the clock on needs no shift, as it starts at the real
        // time.
        shiftTimes(real - manualNow_);
    }
    manual_ = on;
}

// With 3 characters handed over, the next is in 4 character times after the start. The answer can
// lie in the past when the reader is late.
std::optional<Bus::Clock::time_point> Bus::nextCharacter() const
{
    if (onLine_)
        return onLine_->start + (onLine_->sent + 1) * onLine_->charTime;
    if (pending_.empty())
        return std::nullopt;
    return std::max(pending_.front().due, lineFree_) + pending_.front().charTime;
}

std::optional<Bus::Clock::time_point> Bus::nextDue() const
{
    // What was decoded before the port's settings changed comes before
    // anything on the line.
    if (!decoded_.empty())
        return decoded_.front().due;
    if (!paced_) {
        if (pending_.empty())
            return std::nullopt;
        return pending_.front().due;
    }
    switch (handOver_.kind) {
    case HandOver::Kind::Characters:
        return nextCharacter();
    case HandOver::Kind::Chunks:
        // The character is handed over at the first tick after it is in, which is where take()
        // will find it.
        if (const auto next = nextCharacter())
            return tickAtOrAfter(*next);
        return std::nullopt;
    case HandOver::Kind::Frames:
        break;
    }
    // The next frame's last character.
    if (onLine_) {
        for (const qsizetype end : onLine_->frameEnds)
            if (end > onLine_->sent)
                return onLine_->start + end * onLine_->charTime;
        return onLine_->start + onLine_->bytes.size() * onLine_->charTime;
    }
    if (pending_.empty())
        return std::nullopt;
    const Reply& r = pending_.front();
    const std::vector<qsizetype> ends = frameEndsOf(r.bytes);
    // A foreign frame ahead of the reply ends first and is what the port hands over first. Empty
    // bytes count as one character.
    return std::max(r.due, lineFree_) + (ends.empty() ? qsizetype(1) : ends.front()) * r.charTime;
}

}  // namespace sim

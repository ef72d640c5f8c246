/*
 * Cuts the raw bytes read from a port into frames of one probed address and judges which command
 * each frame may answer. AddressLog::read numbers and times each read and passes its bytes to
 * take, which stores a frame at each CR; sent stores the commands with the count of reads so far,
 * so both lists can be matched by read number, rate and time. doubted, inTime and answeredOneByOne
 * work from these lists on each call. begin must come first, because it clears everything and
 * fixes the clock's origin, which recall subtracts. Frame and command numbers are vector indexes
 * and hold only until the next begin.
 */
#include "mainwindow/SearchReplies.h"

#include "link/Link.h"
#include "protocol/Common.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zr {

namespace {

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

bool looksLikeFrameStart(QStringView piece, qsizetype i)
{
    // The length test comes first so that both look-aheads stay inside the piece: in a piece of
    // three characters only i = 0 passes.
    return i + 2 < piece.size() && (piece[i] == u'!' || piece[i] == u'?') && isHexDigit(piece[i + 1]) &&
           isHexDigit(piece[i + 2]);
}

// Whether every character is one a frame may hold.
bool printable(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// Where the frame of `aa` begins in a piece (its bytes up to a CR); -1 when
// the piece holds none.
qsizetype frameStart(QStringView piece, const QString& aa)
{
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (!looksLikeFrameStart(piece, i))
            continue;
        // The address's own frame is accepted whatever bytes follow; only a start with another
        // address must be printable to its end to stop the scan. For aa = "01", "x!01A" gives 1
        // and "!02!01" gives -1.
        if (piece.mid(i + 1, 2) == aa)
            return i;
        // A whole frame of another address: the rest of the piece is its text.
        if (printable(piece.mid(i)))
            return -1;
    }
    return -1;
}

// The text of a frame (CR removed) before a valid checksum; none when it
// carries none.
std::optional<QString> beforeChecksum(const QString& text)
{
    // Rebuilds the checksum over the shortened text and compares the whole, so a match proves the
    // digits. The size test leaves at least one character as the body, so an empty text carries
    // none.
    for (int digits : {2, 1})
        if (text.size() > digits && AddChecksum(text.chopped(digits)) == text)
            return text.chopped(digits);
    return std::nullopt;
}

// Whether a module of this framing could answer a command of `kind` with
// `frame`.
bool couldAnswer(AddressLog::Kind kind, bool checksum, const QString& frame)
{
    // A "?" refusal never fits a command here; answeredOneByOne accepts refusals by a test of its
    // own.
    if (!frame.startsWith(u'!'))
        return false;
    QString text = StripCr(frame);
    if (checksum) {
        const std::optional<QString> body = beforeChecksum(text);
        if (!body)
            return false;
        text = *body;
    }
    // What follows "!AA": "!01" leaves 0 and fits the post-send, "!0112" leaves 2 and fits the
    // protocol, and a name reply may have any length.
    const qsizetype rest = text.size() - 3;
    switch (kind) {
    case AddressLog::Kind::Name:
        return true;
    case AddressLog::Kind::Protocol:
        return rest >= 1 && rest <= 2;
    case AddressLog::Kind::PostSend:
        return rest == 0;
    }
    return true;
}

}  // namespace

QStringList framesOf(const QString& bytes, const QString& aa)
{
    QStringList out;
    qsizetype from = 0;
    // The step moves past the CR before searching again, so a tail without a CR is dropped:
    // "!01A\r!01B" yields only "!01A\r".
    for (qsizetype cr = bytes.indexOf(u'\r'); cr >= 0; from = cr + 1, cr = bytes.indexOf(u'\r', from)) {
        const QStringView piece = QStringView(bytes).mid(from, cr - from);
        const qsizetype start = frameStart(piece, aa);
        if (start >= 0)
            out << piece.mid(start).toString() + u'\r';
    }
    return out;
}

QString firstFrameOf(const QString& bytes, const QString& aa)
{
    const QStringList frames = framesOf(bytes, aa);
    return frames.isEmpty() ? QString() : frames.first();
}

bool carriesChecksum(const QString& frame) { return beforeChecksum(StripCr(frame)).has_value(); }

namespace {

// The form of a reply to a command of `kind`, as the line's record keeps it.
ReplyForm formOf(AddressLog::Kind kind)
{
    // States the shapes of couldAnswer in the record's terms. The two must change together,
    // because a recalled command is judged by this form and not by its kind.
    switch (kind) {
    case AddressLog::Kind::Name:
        return ReplyForm::anyText();
    case AddressLog::Kind::Protocol:
        return ReplyForm::withAddress("?") | ReplyForm::withAddress("??");
    case AddressLog::Kind::PostSend:
        return ReplyForm::ack();
    }
    return ReplyForm::anyText();
}

}  // namespace

QString AddressLog::textOf(Kind kind) const
{
    switch (kind) {
    case Kind::Name:
        return protocol::ReadModuleName(aa_);
    case Kind::Protocol:
        return protocol::ReadProtocol(aa_);
    case Kind::PostSend:
        return "~" + aa_ + "2X041";
    }
    return {};
}

void AddressLog::begin(const QString& aa, std::function<long long()> wall)
{
    *this = AddressLog();
    aa_ = aa;
    wall_ = std::move(wall);
    // Without a wall function the origin stays 0 and now() runs on the sum of the waits.
    wallOrigin_ = wall_ ? wall_() : 0;
}

void AddressLog::recall(const std::vector<SentCommand>& earlier)
{
    // Commands sent before begin get negative times. With an origin of 8000, one sent at 5000 that
    // may answer until 9000 becomes -3000 and 1000, so it can still cast doubt on frames up to
    // 1000.
    for (const SentCommand& c : earlier)
        earlier_.push_back({c.baud, c.checksum, c.form, c.sentMs - wallOrigin_, c.endsMs - wallOrigin_, c.answered});
}

long long AddressLog::now() const
{
    // The maximum holds the clock still when the wall's time steps back; otherwise a frame could
    // appear to come before its command.
    latest_ = std::max(latest_, wall_ ? wall_() - wallOrigin_ : waits_);
    return latest_;
}

void AddressLog::waited(long long ms) { waits_ += std::max(ms, 0LL); }

void AddressLog::atRate(int baud)
{
    // Setting the same rate again must not drop a frame that is still under way.
    if (baud == baud_)
        return;
    pending_.clear();
    pendingReads_.clear();
    pendingHeardAt_ = -1;
    baud_ = baud;
    across_ = false;
    lateUntil_ = -1;
    oldPending_.clear();
    oldPendingReads_.clear();
}

void AddressLog::changedRate(int baud, long long oldUntil, long long soonestMs, long long lateUntil)
{
    lateUntil_ = lateUntil;
    oldBaud_ = baud_;
    // The unfinished bytes move to the old rate's buffer, so that reads during the hand-over can
    // still complete their frame. The old rate has to be saved before baud_ is overwritten.
    oldPending_ = std::exchange(pending_, QString());
    oldPendingReads_ = std::exchange(pendingReads_, {});
    pendingHeardAt_ = -1;
    baud_ = baud;
    across_ = true;
    oldUntil_ = oldUntil;
    soonestMs_ = std::max(soonestMs, 0LL);
    // Stays unbounded until sent sets it, so until a command goes out each read in the hand-over
    // counts as the old rate's. A command at 1000 with soonestMs 20 makes it 1020: a read at 1010
    // is old, one at 1025 is mixed.
    newFrom_ = NoBound;
}

void AddressLog::take(const QString& bytes, QString& pending, std::vector<int>& reads, int baud, int index,
                      long long at)
{
    const auto crossed = [this](int read) {
        return std::find(crossedReads_.begin(), crossedReads_.end(), read) != crossedReads_.end();
    };
    for (const QChar c : bytes) {
        if (c != u'\r') {
            pending += c;
            reads.push_back(index);
            continue;
        }
        const qsizetype start = frameStart(pending, aa_);
        if (start >= 0) {
            // reads runs parallel to pending, one entry a character, so the entry at start is the
            // read that brought the "!" or "?". With "!01" in read 4 and "A\r" in read 5,
            // firstRead is 4 while the time is that of read 5.
            Frame f{pending.mid(start) + u'\r', at, reads[size_t(start)], baud};
            // Only the reads from the frame's start on count, so stray bytes before it cast no
            // doubt. The rate test exempts frames of the old rate from the lateUntil_ rule.
            f.crossed = crossed(index) || std::any_of(reads.begin() + start, reads.end(), crossed) ||
                        (baud == baud_ && at <= lateUntil_);
            frames_.push_back(f);
        }
        pending.clear();
        reads.clear();
    }
    // The old rate's buffer must not touch pendingHeardAt_, which speaks for the current rate
    // alone.
    if (&pending != &pending_)
        return;
    // The first bytes of a frame of the address: it is under way.
    if (frameStart(pending_, aa_) < 0)
        pendingHeardAt_ = -1;
    else if (!bytes.isEmpty())
        pendingHeardAt_ = at;
}

void AddressLog::read(const QString& bytes)
{
    const long long at = now();
    // Reads are numbered from 0, so reads_ is also the number of the next read. A command sent
    // after three reads stores 3, and read 3 is the first that can bring its reply.
    const int index = reads_++;
    if (!across_) {
        take(bytes, pending_, pendingReads_, baud_, index, at);
        return;
    }
    if (at < newFrom_) {
        // No reply at the new rate can have been handed over yet.
        take(bytes, oldPending_, oldPendingReads_, oldBaud_, index, at);
    } else {
        // The old rate's last bytes and a reply at the new one may both be
        // here, and cannot be told apart: what they end is doubted, and the
        // old rate's unfinished frame ends here.
        crossedReads_.push_back(index);
        oldPending_.clear();
        oldPendingReads_.clear();
        take(bytes, pending_, pendingReads_, baud_, index, at);
    }
    // Tested after the bytes are taken, so the read that reaches the limit is still handled as
    // part of the hand-over.
    if (at >= oldUntil_) {
        across_ = false;
        oldPending_.clear();
        oldPendingReads_.clear();
    }
}

void AddressLog::unseen(long long ms)
{
    waited(ms);
    ++reads_;
    // Bytes from before and after the gap must not be joined into one frame.
    pending_.clear();
    pendingReads_.clear();
    pendingHeardAt_ = -1;
    if (std::find(unseenAt_.begin(), unseenAt_.end(), baud_) == unseenAt_.end())
        unseenAt_.push_back(baud_);
}

int AddressLog::sent(Kind kind, bool checksum, int limitMs, long long boundMs)
{
    const long long at = now();
    if (across_ && newFrom_ == NoBound)
        newFrom_ = at + soonestMs_;
    // NoBound is 2^50, so adding it to the clock's time stays far from overflow.
    commands_.push_back({kind, checksum, at, reads_, baud_, std::max(limitMs, 0), at + boundMs});
    return int(commands_.size()) - 1;
}

std::vector<int> AddressLog::framesAfter(int command) const
{
    std::vector<int> out;
    const Command& c = commands_[size_t(command)];
    // There is no upper end here: frames that came after later commands are included, unlike in
    // framesInWindow. A frame begun in a read before the command is left out even if its CR came
    // later.
    for (size_t f = 0; f < frames_.size(); ++f)
        if (frames_[f].firstRead >= c.readsBefore && frames_[f].baud == c.baud)
            out.push_back(int(f));
    return out;
}

void AddressLog::take(int frame, int command)
{
    frames_[size_t(frame)].owner = command;
    commands_[size_t(command)].answered = true;
}

bool AddressLog::hasFormOf(int frame, int command) const
{
    const Command& c = commands_[size_t(command)];
    return couldAnswer(c.kind, c.checksum, text(frame));
}

bool AddressLog::couldHaveSent(const Earlier& e, const QString& frame) const
{
    const std::optional<QString> reply = replyInFrame(StripCr(frame), aa_, e.checksum, e.form);
    return reply && reply->startsWith(u'!');
}

bool AddressLog::doubted(int frame, int command) const
{
    const Frame& fr = frames_[size_t(frame)];
    if (fr.crossed)
        return true;
    const QString& f = fr.text;
    const int baud = commands_[size_t(command)].baud;
    // In a checksummed window, a frame that carries a valid checksum is
    // taken for a checksummed module's: a module without checksum would
    // have to send one by chance.
    const bool summedWindow = commands_[size_t(command)].checksum && carriesChecksum(f);
    // A name command at 0 with a bound of 3000 and a protocol command at 500 make "!01C" at 700
    // doubted, since a name may be any text. With a bound of 600 the name command is passed over.
    for (int c = 0; c < command; ++c) {
        const Command& u = commands_[size_t(c)];
        // An answered command may still answer once more: a second module at
        // the address, late, hears it too.
        if (u.baud != baud || (summedWindow && !u.checksum) || fr.at > u.ends)
            continue;
        if (couldAnswer(u.kind, u.checksum, f))
            return true;
    }
    for (const Earlier& e : earlier_) {
        if (e.baud != baud || (summedWindow && !e.checksum) || fr.at > e.ends)
            continue;
        if (couldHaveSent(e, f))
            return true;
    }
    return false;
}

long long AddressLog::longestSpacing(int upTo) const
{
    // Fewer than two commands give 0. Times 0, 300 and 1000 give 700, or 300 when upTo is 2.
    long long most = 0;
    const size_t end = upTo < 0 ? commands_.size() : std::min(commands_.size(), size_t(upTo));
    for (size_t c = 1; c < end; ++c)
        most = std::max(most, commands_[c].at - commands_[c - 1].at);
    return most;
}

bool AddressLog::inTime(int frame, int command, int limitMs) const
{
    return frames_[size_t(frame)].at - commands_[size_t(command)].at <= std::max(limitMs, 0);
}

QStringList AddressLog::formsInTime(int command, int limitMs) const
{
    QStringList out;
    // Doubted frames are not filtered out, and equal texts collapse into one, so the list's size
    // counts distinct replies, not frames.
    for (const int f : framesAfter(command))
        if (hasFormOf(f, command) && inTime(f, command, limitMs) && !out.contains(text(f)))
            out << text(f);
    return out;
}

long long AddressLog::lastHeardAt(int baud, int command) const
{
    long long last = pendingHeardAt_ >= 0 && baud == baud_ ? pendingHeardAt_ : -1;
    // A frame nobody took has owner -1, below any command number, so it is counted whatever
    // `command` is.
    for (const Frame& f : frames_)
        if (f.baud == baud && (command < 0 || f.owner < command))
            last = std::max(last, f.at);
    return last;
}

long long AddressLog::quietFor(int baud) const
{
    // Answered commands count too, as a second module may still reply. An unbounded command puts
    // the result near 2^50, so the rate never becomes quiet in practice.
    long long last = -1;
    for (const Command& c : commands_)
        if (c.baud == baud)
            last = std::max(last, c.ends);
    for (const Earlier& e : earlier_)
        if (e.baud == baud)
            last = std::max(last, e.ends);
    return last;
}

std::vector<int> AddressLog::framesInWindow(int command) const
{
    const Command& c = commands_[size_t(command)];
    // The last command's window runs up to the newest read. With 2 and 5 as readsBefore of two
    // commands in a row, the first one's window takes frames begun in reads 2 to 4; the limit then
    // applies to the time of the CR.
    const int before = size_t(command) + 1 < commands_.size() ? commands_[size_t(command) + 1].readsBefore : reads_;
    std::vector<int> out;
    for (size_t f = 0; f < frames_.size(); ++f) {
        const Frame& fr = frames_[f];
        if (fr.baud == c.baud && fr.firstRead >= c.readsBefore && fr.firstRead < before && fr.at - c.at <= c.limit)
            out.push_back(int(f));
    }
    return out;
}

bool AddressLog::answeredOneByOne(int baud) const
{
    if (std::find(unseenAt_.begin(), unseenAt_.end(), baud) != unseenAt_.end())
        return false;
    const long long now = this->now();
    for (const Earlier& e : earlier_)
        if (e.baud == baud && e.ends >= now && !e.answered)
            return false;
    // The module's answer to a command: a reply of its form or a refusal
    // ("?AA", with a checksum where the module's is on).
    const auto answers = [this](int frame, int command) {
        const QString t = StripCr(text(frame));
        // A refusal counts as an answer at exactly three characters, or at five with a valid
        // checksum.
        return hasFormOf(frame, command) ||
               (t.startsWith(u'?') && (t.size() == 3 || (t.size() == 5 && carriesChecksum(t))));
    };
    int inWindows = 0;
    for (size_t c = 0; c < commands_.size(); ++c) {
        if (commands_[c].baud != baud)
            continue;
        const std::vector<int> window = framesInWindow(int(c));
        // An empty window is tolerated only once the command's bound has passed; before that its
        // reply may still arrive and be mistaken for another's.
        if (window.size() > 1 || (window.size() == 1 && !answers(window.front(), int(c))) ||
            (window.empty() && commands_[c].ends >= now))
            return false;
        inWindows += int(window.size());
    }
    // Every frame at the rate came in some command's window.
    const auto atRate = std::count_if(frames_.begin(), frames_.end(), [baud](const Frame& f) { return f.baud == baud; });
    // The windows do not overlap, so no frame is counted twice, and a smaller sum means some frame
    // came outside them, such as a late one.
    return atRate == inWindows;
}

bool AddressLog::secondFrame(int baud) const
{
    for (size_t c = 0; c < commands_.size(); ++c)
        if (commands_[c].baud == baud && framesInWindow(int(c)).size() > 1)
            return true;
    return false;
}

std::vector<SentCommand> AddressLog::sentCommands() const
{
    std::vector<SentCommand> out;
    for (size_t c = 0; c < commands_.size(); ++c) {
        const Command& u = commands_[c];
        const std::vector<int> window = framesInWindow(int(c));
        // A refusal, or two frames in the window, leaves this false, so a search that recalls the
        // command treats it as still open until its bound passes.
        const bool answered = window.size() == 1 && hasFormOf(window.front(), int(c));
        out.push_back({aa_, u.baud, textOf(u.kind), u.checksum, formOf(u.kind), u.at + wallOrigin_,
                       std::min(u.ends, NoBound) + wallOrigin_, answered});
    }
    return out;
}

}  // namespace zr

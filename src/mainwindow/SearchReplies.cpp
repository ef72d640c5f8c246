#include "mainwindow/SearchReplies.h"

#include "link/Link.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace zr {

namespace {

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

bool looksLikeFrameStart(QStringView piece, qsizetype i)
{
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
    for (int digits : {2, 1})
        if (text.size() > digits && AddChecksum(text.chopped(digits)) == text)
            return text.chopped(digits);
    return std::nullopt;
}

// Whether a module of this framing could answer a command of `kind` with
// `frame`.
bool couldAnswer(AddressLog::Kind kind, bool checksum, const QString& frame)
{
    if (!frame.startsWith(u'!'))
        return false;
    QString text = StripCr(frame);
    if (checksum) {
        const std::optional<QString> body = beforeChecksum(text);
        if (!body)
            return false;
        text = *body;
    }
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

void AddressLog::begin(const QString& aa, std::function<long long()> wall)
{
    *this = AddressLog();
    aa_ = aa;
    wall_ = std::move(wall);
    wallOrigin_ = wall_ ? wall_() : 0;
}

long long AddressLog::wallNow() const { return wall_ ? std::max(wall_() - wallOrigin_, now_[Wall]) : now_[Waits]; }

void AddressLog::waited(long long ms) { now_[Waits] += std::max(ms, 0LL); }

void AddressLog::read(const QString& bytes)
{
    now_[Wall] = wallNow();
    int index;
    if (!reads_.empty() && reads_.back().seen && reads_.back().to[Waits] == now_[Waits] && !sentSinceRead_) {
        index = int(reads_.size()) - 1;
        reads_.back().to[Wall] = now_[Wall];
    } else {
        Read r{{0, 0}, {now_[Waits], now_[Wall]}, true};
        if (!reads_.empty())
            std::copy(std::begin(reads_.back().to), std::end(reads_.back().to), std::begin(r.from));
        reads_.push_back(r);
        index = int(reads_.size()) - 1;
    }
    sentSinceRead_ = false;
    for (const QChar c : bytes) {
        if (c != u'\r') {
            pending_ += c;
            pendingReads_.push_back(index);
            continue;
        }
        const qsizetype start = frameStart(pending_, aa_);
        if (start >= 0)
            frames_.push_back({pending_.mid(start) + u'\r', index, pendingReads_[size_t(start)]});
        if (cut_)
            reads_[size_t(index)].uncertain = true;
        cut_ = false;
        pending_.clear();
        pendingReads_.clear();
    }
}

void AddressLog::unseen(long long ms)
{
    closeLastCommand();
    Read r{{0, 0}, {now_[Waits] + std::max(ms, 0LL), wallNow()}, false};
    if (!reads_.empty())
        std::copy(std::begin(reads_.back().to), std::end(reads_.back().to), std::begin(r.from));
    reads_.push_back(r);
    std::copy(std::begin(r.to), std::end(r.to), std::begin(now_));
    pending_.clear();
    pendingReads_.clear();
    cut_ = true;
}

void AddressLog::closeLastCommand()
{
    now_[Wall] = wallNow();
    if (!commands_.empty() && commands_.back().closedAt[Waits] < 0)
        std::copy(std::begin(now_), std::end(now_), std::begin(commands_.back().closedAt));
}

int AddressLog::sent(Kind kind, const QString& setting, bool checksum)
{
    closeLastCommand();
    Command c{kind, setting, checksum, {now_[Waits], now_[Wall]}, int(reads_.size())};
    commands_.push_back(c);
    sentSinceRead_ = true;
    return int(commands_.size()) - 1;
}

std::vector<int> AddressLog::framesAfter(int command) const
{
    std::vector<int> out;
    const int first = commands_[size_t(command)].readsBefore;
    for (size_t f = 0; f < frames_.size(); ++f)
        if (frames_[f].firstRead >= first)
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

bool AddressLog::doubted(int frame, int command) const
{
    const QString& f = text(frame);
    // In a checksummed window, a frame that carries a valid checksum is
    // taken for a checksummed module's: a module without checksum would
    // have to send one by chance.
    const bool summedWindow = commands_[size_t(command)].checksum && carriesChecksum(f);
    for (int c = 0; c < command; ++c) {
        const Command& u = commands_[size_t(c)];
        if (u.answered || (summedWindow && !u.checksum))
            continue;
        if (couldAnswer(u.kind, u.checksum, f))
            return true;
    }
    return false;
}

std::pair<int, int> AddressLog::readsAt(int clock, double from, double to) const
{
    // The first read ending at or after `from`, the first starting at or after `to`.
    const auto first = std::lower_bound(reads_.begin(), reads_.end(), from,
                                        [clock](const Read& r, double x) { return double(r.to[clock]) < x; });
    const auto last = std::lower_bound(first, reads_.end(), to,
                                       [clock](const Read& r, double x) { return double(r.from[clock]) < x; });
    return {int(first - reads_.begin()), int(last - reads_.begin())};
}

namespace {

// Kuhn's augmenting path: whether `left` can be matched to a free right
// vertex, moving earlier matches along.
bool augment(const std::vector<std::vector<int>>& edges, int left, std::vector<int>& rightMatch,
             std::vector<bool>& seen)
{
    for (const int right : edges[size_t(left)]) {
        if (seen[size_t(right)])
            continue;
        seen[size_t(right)] = true;
        if (rightMatch[size_t(right)] < 0 || augment(edges, rightMatch[size_t(right)], rightMatch, seen)) {
            rightMatch[size_t(right)] = left;
            return true;
        }
    }
    return false;
}

// Whether every vertex of `must` (left vertices) can be matched at once.
bool matchesAll(const std::vector<std::vector<int>>& edges, const std::vector<int>& must, size_t rights)
{
    std::vector<int> rightMatch(rights, -1);
    for (const int left : must) {
        std::vector<bool> seen(rights, false);
        if (!augment(edges, left, rightMatch, seen))
            return false;
    }
    return true;
}

}  // namespace

bool AddressLog::explains(int clock, const std::vector<int>& heard, Kind kind, bool checksum, double delay,
                          const QString& frame, Slack slack) const
{
    // The frames no command took for its own reply.
    std::vector<int> loose;
    for (size_t f = 0; f < frames_.size(); ++f)
        if (frames_[f].owner < 0 && frames_[f].text.startsWith(u'!'))
            loose.push_back(int(f));
    // Which of them each reply of the module may be: one that came in a read
    // around the time the reply falls due, of the form of its command's
    // reply (the frame itself for a command of the frame's kind).
    std::vector<std::vector<int>> mayBe(heard.size());
    std::vector<std::vector<int>> mayGive(loose.size());
    std::vector<int> owed;  // the replies that must be that frame, where the search read
    for (size_t i = 0; i < heard.size(); ++i) {
        const Command& c = commands_[size_t(heard[i])];
        const double at = double(c.at[clock]) + delay;
        const bool ofKind = c.kind == kind && !c.answered;
        // Late: never inside its command's own window.
        const double closed = double(ownEnd(c, clock));
        if (ofKind && at <= closed)
            return false;
        // A reply that comes after its command's window is never in a read
        // of that window, however far the clock may put it off: those reads
        // were done before the window closed.
        const double from = at > closed ? std::max(at - slack.early, closed + 0.5) : at - slack.early;
        const auto [first, end] = readsAt(clock, from, at + slack.late);
        bool wholeSeen = at + slack.late <= double(now_[clock]) && first < end;
        for (int r = first; r < end; ++r) {
            const Read& read = reads_[size_t(r)];
            wholeSeen = wholeSeen && read.seen && !read.uncertain;
            for (size_t j = 0; j < loose.size(); ++j) {
                const Frame& f = frames_[size_t(loose[j])];
                if (f.read != r || !couldAnswer(c.kind, checksum, f.text) || (c.kind == kind && f.text != frame))
                    continue;
                mayBe[i].push_back(int(j));
                mayGive[j].push_back(int(i));
            }
        }
        if (ofKind && wholeSeen)
            owed.push_back(int(i));
    }
    // Each reply it owes is one of those frames, and every frame no command
    // took is one of its replies: it is the only thing sending what no
    // command got for its own.  (Where a matching covers each side, one
    // covers both.)
    std::vector<int> allLoose(loose.size());
    for (size_t j = 0; j < loose.size(); ++j)
        allLoose[j] = int(j);
    return matchesAll(mayBe, owed, loose.size()) && matchesAll(mayGive, allLoose, heard.size());
}

bool AddressLog::lateModuleCouldGive(int first, int second, int waitsSlackMs, int wallSlackMs,
                                     std::vector<LateSource>* sources) const
{
    // On the wall's clock a reply is never read before it comes, and it
    // comes no earlier than its delay after its command went out (the time
    // counts whole milliseconds): it may only seem later.
    const double waits = std::max(waitsSlackMs, 0);
    const bool onWaits = couldGive(Waits, first, second, {waits, waits}, sources);
    if (onWaits && !sources)
        return true;
    const bool onWall = wall_ && couldGive(Wall, first, second, {1, double(std::max(wallSlackMs, 0))}, sources);
    return onWaits || onWall;
}

long long AddressLog::pauseToAskAgain(int command, const std::vector<LateSource>& sources, int marginMs) const
{
    const double margin = std::max(marginMs, 0);
    long long pause = 0;
    for (const int clock : {int(Waits), int(Wall)}) {
        const long long nowOn = clock == Wall ? wallNow() : now_[Waits];
        // The times between two unanswered commands of one source.
        std::vector<long long> apart;
        for (const LateSource& s : sources) {
            std::vector<long long> at;
            for (const Command& c : commands_)
                if (!c.answered && c.kind == s.kind && c.checksum == s.checksum && c.setting == s.setting)
                    at.push_back(c.at[clock]);
            for (size_t i = 0; i < at.size(); ++i)
                for (size_t j = i + 1; j < at.size(); ++j)
                    apart.push_back(std::abs(at[j] - at[i]));
        }
        std::sort(apart.begin(), apart.end());
        // The first time from `command` on, from now, that stands far enough
        // from each of them (moving past one never comes back to an earlier).
        const double from = double(nowOn - commands_[size_t(command)].at[clock]);
        double gap = from;
        for (const long long a : apart)
            if (std::abs(gap - double(a)) < margin)
                gap = double(a) + margin;
        pause = std::max(pause, static_cast<long long>(std::ceil(gap - from)));
    }
    return pause;
}

bool AddressLog::couldGive(int clock, int first, int second, Slack slack, std::vector<LateSource>* sources) const
{
    const QString& frame = text(first);
    if (text(second) != frame)
        return false;
    const Read& r1 = reads_[size_t(frames_[size_t(first)].read)];
    const Read& r2 = reads_[size_t(frames_[size_t(second)].read)];
    bool could = false;
    for (const bool checksum : {false, true}) {
        for (const Kind kind : {Kind::Name, Kind::Protocol, Kind::PostSend}) {
            if (!couldAnswer(kind, checksum, frame))
                continue;
            // The commands of this framing, by where a module hears them.
            std::map<QString, std::vector<int>> bySetting;
            for (size_t c = 0; c < commands_.size(); ++c)
                if (commands_[c].checksum == checksum)
                    bySetting[commands_[c].setting].push_back(int(c));
            for (const auto& [setting, heard] : bySetting) {
                for (const int h1 : heard) {
                    for (const int h2 : heard) {
                        const Command& c1 = commands_[size_t(h1)];
                        const Command& c2 = commands_[size_t(h2)];
                        if (h1 == h2 || c1.kind != kind || c2.kind != kind || c1.answered || c2.answered)
                            continue;
                        // The delays that put the one reply in the first
                        // frame's read and the other in the second's.
                        const double lo =
                            double(std::max(r1.from[clock] - c1.at[clock], r2.from[clock] - c2.at[clock])) - slack.late;
                        const double hi =
                            double(std::min(r1.to[clock] - c1.at[clock], r2.to[clock] - c2.at[clock])) + slack.early;
                        if (lo >= hi)
                            continue;
                        // Cut where any reply of the module would reach
                        // another read, or leave its command's window.
                        std::vector<double> cuts{lo, hi};
                        auto cut = [&](double d) {
                            if (d > lo && d < hi)
                                cuts.push_back(d);
                        };
                        for (const int h : heard) {
                            const Command& c = commands_[size_t(h)];
                            const double at = double(c.at[clock]);
                            cut(double(ownEnd(c, clock)) - at);
                            const auto [from, end] = readsAt(clock, at + lo - slack.early, at + hi + slack.late);
                            cut(double(now_[clock]) - at - slack.late);
                            for (int r = from; r < end; ++r)
                                for (const double side : {slack.early, -slack.late})
                                    cut(double(reads_[size_t(r)].to[clock]) - at + side);
                        }
                        std::sort(cuts.begin(), cuts.end());
                        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
                        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                            if (!explains(clock, heard, kind, checksum, (cuts[i] + cuts[i + 1]) / 2, frame, slack))
                                continue;
                            if (!sources)
                                return true;
                            could = true;
                            if (const LateSource source{setting, checksum, kind};
                                std::find(sources->begin(), sources->end(), source) == sources->end())
                                sources->push_back(source);
                            break;
                        }
                    }
                }
            }
        }
    }
    return could;
}

}  // namespace zr

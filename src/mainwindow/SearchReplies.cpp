#include "mainwindow/SearchReplies.h"

#include "link/Link.h"

#include <algorithm>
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

void AddressLog::begin(const QString& aa)
{
    *this = AddressLog();
    aa_ = aa;
}

void AddressLog::waited(long long ms) { now_ += std::max(ms, 0LL); }

void AddressLog::read(const QString& bytes)
{
    int index;
    if (!reads_.empty() && reads_.back().seen && reads_.back().to == now_ && !sentSinceRead_) {
        index = int(reads_.size()) - 1;
    } else {
        reads_.push_back({reads_.empty() ? 0 : reads_.back().to, now_, true});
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
    const long long to = now_ + std::max(ms, 0LL);
    reads_.push_back({reads_.empty() ? 0 : reads_.back().to, to, false});
    now_ = to;
    pending_.clear();
    pendingReads_.clear();
    cut_ = true;
}

void AddressLog::closeLastCommand()
{
    if (!commands_.empty() && commands_.back().closedAt < 0)
        commands_.back().closedAt = now_;
}

int AddressLog::sent(Kind kind, const QString& setting, bool checksum)
{
    closeLastCommand();
    commands_.push_back({kind, setting, checksum, now_, int(reads_.size())});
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

int AddressLog::readAt(double t) const
{
    const auto it =
        std::lower_bound(reads_.begin(), reads_.end(), t, [](const Read& r, double x) { return double(r.to) < x; });
    if (it == reads_.end() || double(it->from) >= t)
        return -1;
    return int(it - reads_.begin());
}

bool AddressLog::explains(const std::vector<int>& heard, Kind kind, bool checksum, double delay,
                          const QString& frame) const
{
    // Where each reply of the module falls.
    std::map<int, std::vector<int>> landing;
    for (const int h : heard) {
        const Command& c = commands_[size_t(h)];
        const double at = double(c.at) + delay;
        const bool owed = c.kind == kind && !c.answered;
        // Late: never inside its command's own window.
        if (owed && at <= double(ownEnd(c)))
            return false;
        if (at > double(now_))
            continue;
        const int r = readAt(at);
        if (r >= 0 && reads_[size_t(r)].seen)
            landing[r].push_back(h);
    }
    std::map<int, std::vector<int>> unowned;
    for (size_t f = 0; f < frames_.size(); ++f)
        if (frames_[f].owner < 0 && frames_[f].text.startsWith(u'!'))
            unowned[frames_[f].read].push_back(int(f));
    for (const auto& [r, commands] : landing)
        unowned.try_emplace(r);
    for (auto& [r, there] : unowned) {
        const std::vector<int>& replies = landing[r];
        // Each reply it owes of the frame's kind is that frame, there ...
        std::vector<int> others;
        int owed = 0;
        for (const int h : replies) {
            const Command& c = commands_[size_t(h)];
            if (c.kind == kind && !c.answered)
                ++owed;
            else
                others.push_back(h);
        }
        for (auto it = there.begin(); owed > 0 && it != there.end();) {
            if (text(*it) == frame) {
                it = there.erase(it);
                --owed;
            } else {
                ++it;
            }
        }
        if (owed > 0 && !reads_[size_t(r)].uncertain)
            return false;
        // ... and every other frame there is one of its replies too: it is
        // the only module sending what no command got for its own.
        std::vector<bool> used(others.size(), false);
        for (const int f : there) {
            bool explained = false;
            for (size_t i = 0; i < others.size() && !explained; ++i) {
                const Command& c = commands_[size_t(others[i])];
                if (!used[i] && couldAnswer(c.kind, checksum, text(f)) && (c.kind != kind || text(f) == frame))
                    used[i] = explained = true;
            }
            if (!explained)
                return false;
        }
    }
    return true;
}

bool AddressLog::lateModuleCouldGive(int first, int second) const
{
    const QString& frame = text(first);
    if (text(second) != frame)
        return false;
    const Read& r1 = reads_[size_t(frames_[size_t(first)].read)];
    const Read& r2 = reads_[size_t(frames_[size_t(second)].read)];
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
                        const long long lo = std::max(r1.from - c1.at, r2.from - c2.at);
                        const long long hi = std::min(r1.to - c1.at, r2.to - c2.at);
                        if (lo >= hi)
                            continue;
                        // Cut where any reply of the module would move to
                        // another read, or out of its command's window.
                        std::vector<long long> cuts{lo, hi};
                        for (const int h : heard) {
                            const Command& c = commands_[size_t(h)];
                            for (const long long t : {ownEnd(c), now_})
                                if (t - c.at > lo && t - c.at < hi)
                                    cuts.push_back(t - c.at);
                            auto it = std::upper_bound(reads_.begin(), reads_.end(), c.at + lo,
                                                       [](long long x, const Read& r) { return x < r.to; });
                            for (; it != reads_.end() && it->to < c.at + hi; ++it)
                                cuts.push_back(it->to - c.at);
                        }
                        std::sort(cuts.begin(), cuts.end());
                        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
                        for (size_t i = 0; i + 1 < cuts.size(); ++i)
                            if (explains(heard, kind, checksum, (double(cuts[i]) + double(cuts[i + 1])) / 2, frame))
                                return true;
                    }
                }
            }
        }
    }
    return false;
}

}  // namespace zr

#include "link/Reply.h"

#include "link/Link.h"
#include "platform/Clock.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace zr {

namespace {

// How often a window may repaint while a read waits for the bus.
constexpr std::int64_t RepaintSliceMs = 40;

bool fits(QChar c, QChar kind)
{
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    switch (kind.unicode()) {
    case u'9':
        return digit;
    case u'X':
        return digit || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
    case u'U':
        return digit || (u >= u'A' && u <= u'F');
    case u'S':
        return u == u'+' || u == u'-';
    case u'?':
        return true;
    default:
        return c == kind;
    }
}

// The text without its checksum, when it ends in its right checksum.
std::optional<QString> withoutChecksum(const QString& text)
{
    if (text.size() < 3)
        return std::nullopt;
    const QString data = text.left(text.size() - 2);
    if (AddChecksum(data) != text)
        return std::nullopt;
    return data;
}

// Whether a frame plainly comes from another module: "!" or "?" and two
// hexadecimal digits of another address.
bool anotherModules(const QString& frame, const QString& address)
{
    for (qsizetype at = 0; at < frame.size(); ++at) {
        if (frame[at] == u'>')
            return false;
        if (frame[at] == u'!' || frame[at] == u'?') {
            const QString aa = frame.mid(at + 1, 2);
            return fitsPattern(aa, QStringLiteral("UU")) && aa != address;
        }
    }
    return false;
}

// Whether a frame (the text before its CR) may be one of this module's:
// something came, and it is not plainly another module's.
bool ownFrame(const QString& frame, const QString& address)
{
    return !frame.isEmpty() && !anotherModules(frame, address);
}

}  // namespace

bool fitsPattern(const QString& text, const QString& pattern)
{
    if (pattern.isEmpty())
        return false;
    qsizetype t = 0;
    for (qsizetype p = 0; p < pattern.size(); ++p, ++t) {
        if (t >= text.size())
            return false;
        if (pattern[p] == u'\\' && p + 1 < pattern.size()) {
            if (text[t] != pattern[++p])
                return false;
        } else if (!fits(text[t], pattern[p])) {
            return false;
        }
    }
    return t == text.size();
}

QString literalPattern(const QString& text)
{
    QString pattern;
    for (const QChar c : text) {
        if (c == u'9' || c == u'X' || c == u'U' || c == u'S' || c == u'?' || c == u'\\' || c == u'*')
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

ReplyForm ReplyForm::ack() { return withAddress(QString()); }
ReplyForm ReplyForm::withAddress(const QString& body) { return ReplyForm{{{u'!', true, body}}}; }
ReplyForm ReplyForm::withoutAddress(QChar prefix, const QString& body) { return ReplyForm{{{prefix, false, body}}}; }
ReplyForm ReplyForm::anyText() { return withAddress(QStringLiteral("*")); }
ReplyForm ReplyForm::unchecked() { return ReplyForm{{}, false, false}; }

ReplyForm ReplyForm::unexaminedAck()
{
    ReplyForm form = ack();
    form.examined = false;
    return form;
}

ReplyForm ReplyForm::operator|(const ReplyForm& other) const
{
    ReplyForm both = *this;
    both.shapes.insert(both.shapes.end(), other.shapes.begin(), other.shapes.end());
    both.checked = checked && other.checked;
    both.examined = examined || other.examined;
    return both;
}

bool ReplyForm::fits(const QString& data, const QString& address) const
{
    if (!checked)
        return data.startsWith(u'!') || data.startsWith(u'>');
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& shape) {
        if (!data.startsWith(shape.prefix))
            return false;
        qsizetype at = 1;
        if (shape.address) {
            if (data.mid(1, 2) != address)
                return false;
            at = 3;
        }
        const QString rest = data.mid(at);
        if (shape.body == QLatin1String("*"))
            return true;
        return shape.body.isEmpty() ? rest.isEmpty() : fitsPattern(rest, shape.body);
    });
}

std::optional<QString> replyInFrame(const QString& frame, const QString& address, bool checksum,
                                    const ReplyForm& form)
{
    for (qsizetype at = 0; at < frame.size(); ++at) {
        const QChar c = frame[at];
        if (c != u'!' && c != u'>' && c != u'?')
            continue;
        const QString text = frame.mid(at);
        std::optional<QString> data = checksum ? withoutChecksum(text) : std::optional<QString>(text);
        if (!data)
            continue;
        if (data->startsWith(u'?') ? *data == u'?' + address : form.fits(*data, address))
            return data;
    }
    return std::nullopt;
}

namespace {

// A reply later than this many of its command's limits is lost.
constexpr std::int64_t MarkLimits = 4;
// A command is silent, not late, once this many of its asks in a row went
// unanswered and each one's mark ended without a frame that was surely its
// own: a reply lost now and then, or late now and then, never makes it so.
constexpr int SilentAsks = 3;

// The whole frames at the start of `pending` (each without its CR); they are
// removed from it, and a cut-off last frame stays.
QStringList takeFrames(QString& pending)
{
    QStringList frames;
    for (qsizetype cr = pending.indexOf(u'\r'); cr >= 0; cr = pending.indexOf(u'\r')) {
        frames << pending.left(cr);
        pending.remove(0, cr + 1);
    }
    return frames;
}

// Reads what arrives on the port: `onFrames` gets the whole frames as they
// come and returns true once it has what it reads for.  Until that, or until
// `limitMs` of the line's time from `fromMs` (the read after the limit still
// counts); or, after the fixed wait, once.  Returns whether any byte came.
bool readFrames(SerialPort& port, std::int64_t fromMs, int limitMs, bool afterWait,
                const std::function<bool(const QStringList&)>& onFrames)
{
    QString pending;
    bool heard = false;
    if (afterWait) {
        WaitMs(limitMs);
        pending = fromLine(port.input());
        heard = !pending.isEmpty();
        onFrames(takeFrames(pending));
        return heard;
    }
    const std::int64_t end = fromMs + std::max(limitMs, 0);
    while (true) {
        const QString in = fromLine(port.input());
        heard = heard || !in.isEmpty();
        pending += in;
        if (onFrames(takeFrames(pending)))
            return heard;
        const std::int64_t left = end - port.lineTimeMs();
        if (left <= 0)
            return heard;
        // The windows repaint what changed (no input or other handler runs),
        // then the read sleeps on the port until something arrives or the
        // limit is up, waking now and then to repaint.
        PaintWindows();
        port.waitForInput(int(std::min<std::int64_t>(left, RepaintSliceMs)));
    }
}

}  // namespace

ReplyRead ReadReply(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int limitMs)
{
    ReplyRead read;
    read.heard = readFrames(port, port.lineTimeMs(), limitMs, false, [&](const QStringList& frames) {
        for (const QString& frame : frames) {
            if ((read.reply = replyInFrame(frame, address, checksum, form)))
                return true;
            read.answered = read.answered || ownFrame(frame, address);
        }
        return false;
    });
    return read;
}

ReplyRead ReadReplyAfterWait(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int ms)
{
    ReplyRead read;
    WaitMs(ms);
    QString pending = fromLine(port.input());
    read.heard = !pending.isEmpty();
    for (const QString& frame : takeFrames(pending)) {
        if ((read.reply = replyInFrame(frame, address, checksum, form)))
            break;
        read.answered = read.answered || ownFrame(frame, address);
    }
    return read;
}

// ---------------------------------------------------------------------------
// The line's memory

struct LateReplyGuard::Mark {
    std::uint64_t id = 0;
    QString address;
    QString command;
    ReplyForm form;
    bool checksum = false;
    std::int64_t sentMs = 0;
    int limitMs = 0;

    // Whether `frame` may be this command's late reply.
    bool fits(const QString& frame) const { return replyInFrame(frame, address, checksum, form).has_value(); }
    bool expired(std::int64_t now) const { return now - sentMs > MarkLimits * std::max(limitMs, 1); }
};

struct LateReplyGuard::Line {
    std::vector<Mark> marks;
    std::uint64_t nextId = 1;
    // A quiet wait is due before the next send: until `quietLimitMs` has
    // passed without a frame since `quietFromMs`.
    bool quietDue = false;
    std::int64_t quietFromMs = 0;
    int quietLimitMs = 0;
    // A quiet wait heard nothing, and nothing has been heard since.
    bool silent = false;
    // The commands (address and text) whose last ask went unanswered, what
    // became of that ask's mark (standing, gone without a frame that was
    // surely its own, or gone with its late reply), and how many asks in a
    // row went unanswered with their marks gone without a frame.
    enum class Fate { Standing, Silent, Late };
    struct Unanswered {
        Fate fate = Fate::Standing;
        int silentAsks = 0;
    };
    QHash<QString, Unanswered> unanswered;

    static QString keyOf(const QString& address, const QString& command) { return address + u' ' + command; }
    // A mark goes, with what became of its command.
    void markGone(const Mark& m, Fate fate)
    {
        const auto it = unanswered.find(keyOf(m.address, m.command));
        if (it != unanswered.end() && it->fate == Fate::Standing) {
            it->fate = fate;
            it->silentAsks = fate == Fate::Silent ? it->silentAsks + 1 : 0;
        }
    }
    void prune(std::int64_t now)
    {
        for (const Mark& m : marks)
            if (m.expired(now))
                markGone(m, Fate::Silent);
        marks.erase(std::remove_if(marks.begin(), marks.end(), [now](const Mark& m) { return m.expired(now); }),
                    marks.end());
    }
    // The oldest standing mark that `frame` fits, or nullptr.
    Mark* oldestFitting(const QString& frame)
    {
        for (Mark& m : marks)
            if (m.fits(frame))
                return &m;
        return nullptr;
    }
    void remove(std::uint64_t id, Fate fate)
    {
        for (const Mark& m : marks)
            if (m.id == id)
                markGone(m, fate);
        marks.erase(std::remove_if(marks.begin(), marks.end(), [id](const Mark& m) { return m.id == id; }),
                    marks.end());
    }
};

// A doubtful reply: the marks its frame could have come from, and how many
// frames have come toward them and the ask.
struct LateReplyGuard::Doubt {
    bool doubtful = false;
    std::vector<Mark> candidates;
    int frames = 0;
    std::int64_t lastFrameMs = 0;
    int limitMs = 0;
    QString address;
    bool checksum = false;
    ReplyForm form;

    void addCandidates(const std::vector<Mark>& marks)
    {
        for (const Mark& m : marks)
            if (std::none_of(candidates.begin(), candidates.end(), [&](const Mark& c) { return c.id == m.id; }))
                candidates.push_back(m);
    }
    bool isCandidate(const QString& frame) const
    {
        return replyInFrame(frame, address, checksum, form).has_value() ||
               std::any_of(candidates.begin(), candidates.end(), [&](const Mark& m) { return m.fits(frame); });
    }
};

LateReplyGuard::LateReplyGuard() = default;
LateReplyGuard::~LateReplyGuard() = default;

void LateReplyGuard::forget() { lines_.clear(); }

QString LateReplyGuard::lineKey(const SerialPort& port)
{
    return QString::number(port.portNumber()) + u' ' + port.settings();
}

LateReplyGuard::Line& LateReplyGuard::line(const SerialPort& port)
{
    std::unique_ptr<Line>& l = lines_[lineKey(port)];
    if (!l)
        l = std::make_unique<Line>();
    return *l;
}

int LateReplyGuard::marksOnLine(const SerialPort& port) const
{
    const auto it = lines_.find(lineKey(port));
    return it == lines_.end() ? 0 : int(it->second->marks.size());
}

void LateReplyGuard::lookAt(Line& l, const QString& frames, std::int64_t now)
{
    Q_UNUSED(now);
    if (frames.isEmpty())
        return;
    l.silent = false;
    QString pending = frames;
    // Each whole frame that a marked command may have sent is that
    // command's late reply: its mark goes.
    for (const QString& frame : takeFrames(pending))
        if (Mark* m = l.oldestFitting(frame))
            l.remove(m->id, Line::Fate::Late);
}

void LateReplyGuard::quietBeforeSend(SerialPort& port, Line& l)
{
    if (!l.quietDue)
        return;
    l.quietDue = false;
    std::int64_t lastHeard = l.quietFromMs;
    // A line that never falls quiet (another master, a device that streams)
    // is waited for no longer than a mark stands.
    const std::int64_t giveUp = port.lineTimeMs() + MarkLimits * std::max(l.quietLimitMs, 1);
    bool heard = false;
    QString pending;
    while (true) {
        const std::int64_t now = port.lineTimeMs();
        const QString in = fromLine(port.input());
        if (!in.isEmpty()) {
            heard = true;
            lastHeard = now;
            pending += in;
            const qsizetype cut = pending.lastIndexOf(u'\r');
            if (cut >= 0) {
                lookAt(l, pending.left(cut + 1), now);
                pending.remove(0, cut + 1);
            }
        }
        l.prune(now);
        // Every marked command has answered: nothing more is on its way.
        if (l.marks.empty() && pending.isEmpty())
            break;
        const std::int64_t left = std::min(lastHeard + l.quietLimitMs, giveUp) - now;
        if (left <= 0)
            break;
        PaintWindows();
        port.waitForInput(int(std::min<std::int64_t>(left, RepaintSliceMs)));
    }
    l.quietLimitMs = 0;
    l.silent = !heard;
}

void LateReplyGuard::settle(SerialPort& port)
{
    Line& l = line(port);
    const std::int64_t now = port.lineTimeMs();
    l.prune(now);
    lookAt(l, fromLine(port.input()), now);
    quietBeforeSend(port, l);
}

void LateReplyGuard::settleDoubt(SerialPort& port, Line& l, const Doubt& doubt)
{
    int limit = doubt.limitMs;
    for (const Mark& m : doubt.candidates)
        limit = std::max(limit, m.limitMs);
    const int need = int(doubt.candidates.size()) + 1;
    int got = doubt.frames;
    std::int64_t lastFrame = doubt.lastFrameMs;
    // Every candidate has had its four limits by then, and the line one more
    // to fall quiet: a line that never does is waited for no longer.
    const std::int64_t giveUp = port.lineTimeMs() + (MarkLimits + 1) * std::max(limit, 1);
    QString pending;
    while (true) {
        const std::int64_t now = port.lineTimeMs();
        const QString in = fromLine(port.input());
        if (!in.isEmpty()) {
            l.silent = false;
            lastFrame = now;
            pending += in;
            for (const QString& frame : takeFrames(pending)) {
                if (doubt.isCandidate(frame) || ownFrame(frame, doubt.address))
                    ++got;
                else if (Mark* m = l.oldestFitting(frame))
                    l.remove(m->id, Line::Fate::Late);
            }
        }
        const bool accounted =
            got >= need || std::all_of(doubt.candidates.begin(), doubt.candidates.end(),
                                       [now](const Mark& m) { return m.expired(now); });
        const std::int64_t quietLeft = lastFrame + limit - now;
        if ((accounted && quietLeft <= 0) || now >= giveUp)
            break;
        std::int64_t left = quietLeft;
        if (!accounted)
            for (const Mark& m : doubt.candidates)
                left = std::max(left, m.sentMs + MarkLimits * std::max(m.limitMs, 1) + 1 - now);
        PaintWindows();
        port.waitForInput(int(std::clamp<std::int64_t>(left, 1, RepaintSliceMs)));
    }
    // With a frame for each, every command the doubt was about has answered;
    // else one at least has not: its reply is lost.
    for (const Mark& m : doubt.candidates)
        l.remove(m.id, got >= need ? Line::Fate::Late : Line::Fate::Silent);
    l.quietDue = false;
}

ExchangeOutcome LateReplyGuard::ask(SerialPort& port, Line& l, const QString& text, bool checksum,
                                    const ReplyForm& form, const ExchangeRead& read, bool askedBefore, Doubt* doubt)
{
    const QString address = text.mid(1, 2);
    const QString key = Line::keyOf(address, text);
    const std::int64_t sent = port.lineTimeMs();
    sendCommand(port, text, checksum);

    std::optional<QString> certain;
    bool garbled = false;
    doubt->address = address;
    doubt->checksum = checksum;
    doubt->form = form;
    doubt->limitMs = read.limitMs;
    const bool heard = readFrames(port, sent, read.limitMs, read.afterWait, [&](const QStringList& frames) {
        const std::int64_t now = port.lineTimeMs();
        l.prune(now);
        for (const QString& frame : frames) {
            const std::optional<QString> own = replyInFrame(frame, address, checksum, form);
            // A late reply to an earlier ask of this very command tells what
            // the answer to this one would: no doubt for it.
            std::vector<Mark> fitting;
            for (const Mark& m : l.marks)
                if (m.fits(frame) && !(own && m.address == address && m.command == text))
                    fitting.push_back(m);
            if (own) {
                if (certain || doubt->doubtful || !fitting.empty()) {
                    // Another frame of the form, or one that a marked
                    // command may have sent: which is this ask's answer
                    // cannot be told.
                    if (!doubt->doubtful)
                        doubt->frames = certain ? 1 : 0;
                    doubt->doubtful = true;
                    doubt->addCandidates(fitting);
                    ++doubt->frames;
                    doubt->lastFrameMs = now;
                    certain.reset();
                } else {
                    certain = own;
                }
            } else if (!fitting.empty()) {
                // Only a marked command can have sent it: its late reply.
                l.remove(fitting.front().id, Line::Fate::Late);
            } else if (ownFrame(frame, address)) {
                garbled = true;
            }
        }
        return certain.has_value() || doubt->doubtful;
    });
    if (heard)
        l.silent = false;
    if (doubt->doubtful)
        return {ExchangeOutcome::Kind::Unclear, QString()};
    if (certain) {
        l.unanswered.remove(key);
        // Where an earlier ask of this command is unanswered, one of the two
        // answers may still come: its mark stands as this ask's.
        for (Mark& m : l.marks)
            if (m.address == address && m.command == text) {
                m.sentMs = sent;
                break;
            }
        if (certain->startsWith(u'?'))
            return {ExchangeOutcome::Kind::Refusal, *certain};
        return {ExchangeOutcome::Kind::Reply, *certain};
    }
    const std::int64_t now = port.lineTimeMs();
    const bool marksOfModule =
        std::any_of(l.marks.begin(), l.marks.end(), [&](const Mark& m) { return m.address == address; });
    if (garbled && !marksOfModule) {
        // The module answered, unusably: nothing more of it is on its way.
        l.unanswered.remove(key);
        return {ExchangeOutcome::Kind::Silence, QString()};
    }
    // Unanswered: its reply may still come.  Unanswered at its asks before
    // as well, each time with nothing come that could only have been its
    // reply, the command is silent, not late.
    const auto before = l.unanswered.constFind(key);
    const bool silent = !askedBefore && before != l.unanswered.cend() && before->fate == Line::Fate::Silent &&
                        before->silentAsks >= SilentAsks;
    if (silent)
        return {ExchangeOutcome::Kind::Silence, QString()};
    l.unanswered[key].fate = Line::Fate::Standing;
    l.marks.push_back(Mark{l.nextId++, address, text, form, checksum, sent, read.limitMs});
    if (heard || !l.silent) {
        l.quietDue = true;
        l.quietFromMs = now;
        l.quietLimitMs = std::max(l.quietLimitMs, read.limitMs);
    }
    return {ExchangeOutcome::Kind::Silence, QString()};
}

ExchangeOutcome LateReplyGuard::exchange(SerialPort& port, const QString& text, bool checksum, const ReplyForm& form,
                                         const ExchangeRead& read)
{
    Line& l = line(port);
    const std::int64_t now = port.lineTimeMs();
    l.prune(now);
    // What waits now came after the last read: late replies, or others'.
    lookAt(l, fromLine(port.input()), now);
    quietBeforeSend(port, l);

    Doubt doubt;
    const ExchangeOutcome first = ask(port, l, text, checksum, form, read, false, &doubt);
    if (!doubt.doubtful)
        return first;
    settleDoubt(port, l, doubt);
    if (read.again == AskAgain::No)
        return {ExchangeOutcome::Kind::Unclear, QString()};
    Doubt again;
    const ExchangeOutcome second = ask(port, l, text, checksum, form, read, true, &again);
    if (!again.doubtful)
        return second;
    settleDoubt(port, l, again);
    return {ExchangeOutcome::Kind::Unclear, QString()};
}

QString ExchangeReply(SerialPort& port, LateReplyGuard& guard, const QString& text, bool checksum,
                      const ReplyForm& form, int limitMs, bool afterWait)
{
    ExchangeRead read;
    read.limitMs = limitMs;
    read.afterWait = afterWait;
    // A command whose reply is not examined is not asked again for it.
    read.again = form.examined ? AskAgain::Yes : AskAgain::No;
    return guard.exchange(port, text, checksum, form, read).answer();
}

}  // namespace zr

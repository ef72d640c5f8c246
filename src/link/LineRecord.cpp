#include "link/LineRecord.h"

#include "link/Link.h"
#include "platform/Clock.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace zr {

namespace {

// How often a window may repaint while a read waits for the bus.
constexpr std::int64_t RepaintSliceMs = 40;
// A doubt that only weak asks took part in is settled within this many asks.
constexpr int MostAsks = 3;
// A command is silent, not late, once this many of its asks in a row ended
// without a frame that was surely its own: it then leaves no open ask.
constexpr int SilentAsks = 3;
// What a reply of any text ("*") may hold at most, for the time it takes.
constexpr int LongestText = 32;

int bodyLength(const QString& body)
{
    if (body == QLatin1String("*"))
        return LongestText;
    int n = 0;
    for (qsizetype i = 0; i < body.size(); ++i, ++n)
        if (body[i] == u'\\' && i + 1 < body.size())
            ++i;
    return n;
}

// A shape's length after its prefix: the address and the body.
int restLength(const ReplyForm::Shape& s) { return (s.address ? 2 : 0) + bodyLength(s.body); }

// The time in ms that `chars` characters take on the port's line, and a
// little for their hand-over.
std::int64_t charsTimeMs(const SerialPort& port, int chars)
{
    const LineSettings s = port.lineSettings();
    const int bits = 1 + s.dataBits + (s.parity == 'n' ? 0 : 1) + s.stopBits;
    const std::int64_t us = std::int64_t(chars) * bits * 1'000'000 / std::max(s.baud, 1);
    return (us + 999) / 1000 + 2;
}

// The characters of the longest frame of `form`, with checksum and CR.
int longestFrame(const ReplyForm& form)
{
    int chars = LongestText;
    if (form.checked) {
        chars = 0;
        for (const ReplyForm::Shape& shape : form.shapes)
            chars = std::max(chars, 1 + restLength(shape));
    }
    return chars + 2 + 1;
}

QString keyOf(const QString& address, const QString& command) { return address + u' ' + command; }

// One slice of a wait for the line: the exchange's interrupt, when it has
// one, else a repaint.  True: the exchange is to end here.
bool stopsHere(const ExchangeRead& read)
{
    if (read.interrupt)
        return read.interrupt();
    PaintWindows();
    return false;
}


}  // namespace

bool mayShareAFrame(const ReplyForm& a, const QString& addressA, const ReplyForm& b, const QString& addressB)
{
    if (!a.checked || !b.checked)
        return true;
    for (const ReplyForm::Shape& x : a.shapes)
        for (const ReplyForm::Shape& y : b.shapes) {
            if (x.prefix != y.prefix)
                continue;
            if (x.address && y.address && addressA != addressB)
                continue;
            if (x.body == QLatin1String("*") || y.body == QLatin1String("*") || restLength(x) == restLength(y))
                return true;
        }
    return false;
}

// ---------------------------------------------------------------------------

struct LineRecord::Ask {
    std::uint64_t id = 0;
    QString address;
    QString command;
    ReplyForm form;
    bool checksum = false;
    std::int64_t sentMs = 0;
    int limitMs = 0;
    // The command answered earlier in this opening: a reply lost or late now
    // and then, waited for before a command whose reply it could be.
    bool strong = false;
    // Its read was cut short (the exchange stopped): its end without a frame
    // says nothing of whether the command answers.
    bool cut = false;

    QString key() const { return keyOf(address, command); }
    bool fits(const QString& frame) const { return replyInFrame(frame, address, checksum, form).has_value(); }
    std::int64_t endsMs() const { return sentMs + std::int64_t(LateLimits) * std::max(limitMs, 1); }
};

struct LineRecord::Line {
    std::vector<Ask> asks;
    std::uint64_t nextId = 1;
    // Bytes of a frame still under way.
    QString pending;
    // A quiet wait is due before the next send: until `quietLimitMs` has
    // passed without a frame since `quietFromMs`.
    bool quietDue = false;
    std::int64_t quietFromMs = 0;
    int quietLimitMs = 0;
    // A quiet wait heard nothing, and nothing has been heard since.
    bool silent = false;
    // When a byte last came (-1: none yet).
    std::int64_t heardAtMs = -1;
    // The commands that answered in this opening, and how many asks in a row
    // of each ended without a frame.
    QSet<QString> answered;
    QHash<QString, int> silentAsks;
    // The last send of each command, for a search (LineRecord::mayAnswer).
    std::vector<SentCommand> sent;

    void noteSent(const QString& text, bool checksum, const ReplyForm& form, std::int64_t atMs)
    {
        const QString address = text.mid(1, 2);
        std::erase_if(sent, [&](const SentCommand& c) { return c.command == text; });
        sent.push_back({address, 0, text, checksum, form, atMs, 0, false});
    }
    void noteAnswered(const QString& text)
    {
        for (SentCommand& c : sent)
            if (c.command == text)
                c.answered = true;
    }

    // The next send first lets the line stand quiet for `limitMs` from
    // `fromMs` (a longer quiet already due stays).
    void quietBeforeNextSend(std::int64_t fromMs, int limitMs)
    {
        quietDue = true;
        quietFromMs = fromMs;
        quietLimitMs = std::max(quietLimitMs, limitMs);
    }
    void ended(const Ask& a, bool withFrame)
    {
        if (withFrame)
            silentAsks.remove(a.key());
        else if (!a.cut)
            ++silentAsks[a.key()];
    }
    void end(std::uint64_t id, bool withFrame)
    {
        for (auto it = asks.begin(); it != asks.end(); ++it)
            if (it->id == id) {
                ended(*it, withFrame);
                asks.erase(it);
                return;
            }
    }
    void prune(std::int64_t now)
    {
        for (auto it = asks.begin(); it != asks.end();) {
            if (now > it->endsMs()) {
                ended(*it, false);
                it = asks.erase(it);
            } else {
                ++it;
            }
        }
    }
    void endUnexamined()
    {
        for (auto it = asks.begin(); it != asks.end();) {
            if (!it->form.examined) {
                ended(*it, false);
                it = asks.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The oldest open ask that may have sent `frame`, or nullptr.
    Ask* oldestFitting(const QString& frame)
    {
        for (Ask& a : asks)
            if (a.fits(frame))
                return &a;
        return nullptr;
    }
    // What arrived: the whole frames, each that an open ask may have sent
    // being its late reply.  Returns whether any byte came.
    bool lookAt(SerialPort& port)
    {
        const QString in = fromLine(port.input());
        if (in.isEmpty())
            return false;
        silent = false;
        heardAtMs = port.lineTimeMs();
        pending += in;
        for (const QString& frame : takeFrames(pending))
            if (Ask* a = oldestFitting(frame))
                end(a->id, true);
        return true;
    }
};

// What one ask's read brought.
struct LineRecord::Doubt {
    // The first frame of the form (the reply or refusal, checksum removed).
    std::optional<QString> first;
    // Open asks of other commands that may have sent it.
    std::vector<std::uint64_t> others;
    // A second frame of the form came.
    bool two = false;
    // Every frame of the form came alike.
    bool alike = true;
    // The frames of the form that came, and the last of them.
    int frames = 0;
    QString last;
};

LineRecord::LineRecord() = default;
LineRecord::~LineRecord() = default;

void LineRecord::forget()
{
    lines_.clear();
    searched_.clear();
}

void LineRecord::newOpening()
{
    for (auto& [key, l] : lines_) {
        l->answered.clear();
        l->silentAsks.clear();
    }
}

QString LineRecord::lineKey(const SerialPort& port)
{
    return QString::number(port.portNumber()) + u' ' + port.settings();
}

LineRecord::Line& LineRecord::line(const SerialPort& port)
{
    std::unique_ptr<Line>& l = lines_[lineKey(port)];
    if (!l)
        l = std::make_unique<Line>();
    return *l;
}

void LineRecord::noteSearched(const SerialPort& port, const SentCommand& c)
{
    const QString key = QString::number(c.baud) + u' ' + keyOf(c.address, c.command) + (c.checksum ? QStringLiteral("+") : QString());
    searched_[port.portNumber()][key] = c;
}

std::vector<SentCommand> LineRecord::mayAnswer(const SerialPort& port, const QString& address, std::int64_t atMs,
                                               std::int64_t boundMs) const
{
    std::vector<SentCommand> out;
    const auto add = [&](const SentCommand& c, int baud) {
        if (c.address != address || c.sentMs + boundMs < atMs)
            return;
        out.push_back(c);
        out.back().baud = baud;
        out.back().endsMs = c.sentMs + boundMs;
    };
    const QString prefix = QString::number(port.portNumber()) + u' ';
    for (const auto& [key, l] : lines_) {
        if (!key.startsWith(prefix))
            continue;
        // The line's settings, "9600,n,8,1": its rate first.
        const int baud = key.mid(prefix.size()).section(u',', 0, 0).toInt();
        for (const SentCommand& c : l->sent)
            add(c, baud);
    }
    const auto it = searched_.find(port.portNumber());
    if (it != searched_.end())
        for (const auto& [key, c] : it->second)
            add(c, c.baud);
    return out;
}

int LineRecord::openAsks(const SerialPort& port) const
{
    const auto it = lines_.find(lineKey(port));
    return it == lines_.end() ? 0 : int(it->second->asks.size());
}

bool LineRecord::waitBeforeSend(SerialPort& port, Line& l, const QString& text, const ReplyForm& form,
                                const ExchangeRead& read)
{
    const QString address = text.mid(1, 2);
    const QString key = keyOf(address, text);
    l.prune(port.lineTimeMs());
    const bool heardBefore = l.lookAt(port);

    // After a command went unanswered, the line stands quiet for one limit:
    // what comes is its late reply, or another's.  Heard nothing, a command
    // whose reply is never examined did not answer, and nothing more of it
    // is awaited.
    if (l.quietDue) {
        l.quietDue = false;
        std::int64_t lastHeard = l.quietFromMs;
        const std::int64_t giveUp = port.lineTimeMs() + std::int64_t(LateLimits) * std::max(l.quietLimitMs, 1);
        bool heard = false;
        while (true) {
            const std::int64_t now = port.lineTimeMs();
            if (l.lookAt(port)) {
                heard = true;
                lastHeard = now;
            }
            l.prune(now);
            if (l.asks.empty() && l.pending.isEmpty())
                break;
            const std::int64_t left = std::min(lastHeard + l.quietLimitMs, giveUp) - now;
            if (left <= 0)
                break;
            if (stopsHere(read)) {
                // The next send still lets the line stand quiet, from the
                // last frame heard.
                l.quietBeforeNextSend(lastHeard, l.quietLimitMs);
                return false;
            }
            port.waitForInput(int(std::min<std::int64_t>(left, RepaintSliceMs)));
        }
        l.quietLimitMs = 0;
        if (!heard && !heardBefore) {
            l.silent = true;
            l.endUnexamined();
        }
    }

    // Before a command whose reply a strong open ask could have sent (or,
    // for a command that is not asked twice, any open ask), the line waits
    // until that ask has its frame or has ended.
    const auto mustWait = [&](const Ask& a) {
        return (a.strong || read.again == AskAgain::No) && a.key() != key &&
               mayShareAFrame(a.form, a.address, form, address);
    };
    while (true) {
        const std::int64_t now = port.lineTimeMs();
        l.lookAt(port);
        l.prune(now);
        std::int64_t until = -1;
        for (const Ask& a : l.asks)
            if (mustWait(a))
                until = std::max(until, a.endsMs() + 1);
        if (until < 0)
            break;
        if (stopsHere(read))
            return false;
        port.waitForInput(int(std::clamp<std::int64_t>(until - now, 1, RepaintSliceMs)));
    }

    // A frame that just came may have another right behind it (a reply the
    // line held back behind it): the send waits until the line has stood
    // quiet for two characters' time.
    const std::int64_t behind = charsTimeMs(port, 2);
    const std::int64_t giveUp = port.lineTimeMs() + std::max(read.limitMs, 1);
    while (true) {
        const std::int64_t now = port.lineTimeMs();
        l.lookAt(port);
        l.prune(now);
        const bool recent = l.heardAtMs >= 0 && now - l.heardAtMs < behind;
        if (!recent || now >= giveUp)
            break;
        if (stopsHere(read))
            return false;
        port.waitForInput(int(std::clamp<std::int64_t>(l.heardAtMs + behind - now, 1, RepaintSliceMs)));
    }
    return true;
}

bool LineRecord::letGoQuiet(SerialPort& port, Line& l, const ExchangeRead& read)
{
    const int limitMs = read.limitMs;
    std::int64_t lastHeard = port.lineTimeMs();
    const std::int64_t giveUp = lastHeard + std::int64_t(LateLimits) * std::max(limitMs, 1);
    while (true) {
        const std::int64_t now = port.lineTimeMs();
        if (l.lookAt(port))
            lastHeard = now;
        l.prune(now);
        const std::int64_t left = std::min(lastHeard + limitMs, giveUp) - now;
        if (left <= 0)
            break;
        if (stopsHere(read)) {
            // The line is not quiet yet: the next send waits for the rest.
            l.quietBeforeNextSend(lastHeard, limitMs);
            return false;
        }
        port.waitForInput(int(std::min<std::int64_t>(left, RepaintSliceMs)));
    }
    l.quietDue = false;
    return true;
}

void LineRecord::settle(SerialPort& port)
{
    Line& l = line(port);
    waitBeforeSend(port, l, QString(), ReplyForm::unchecked(), ExchangeRead{});
}

ExchangeOutcome LineRecord::ask(SerialPort& port, Line& l, const QString& text, bool checksum, const ReplyForm& form,
                                const ExchangeRead& read, Doubt& doubt)
{
    const QString address = text.mid(1, 2);
    const QString key = keyOf(address, text);
    const std::int64_t sent = port.lineTimeMs();
    sendCommand(port, text, checksum);
    l.noteSent(text, checksum, form, sent);

    // A reply is read on while a frame right behind it would begin (two
    // characters' time): another frame of its shape may come next to it (a
    // late reply, another module's frame); one that begins is read whole.
    const bool readOn = !read.afterWait;
    const std::int64_t behind = readOn ? charsTimeMs(port, 2) : 0;
    std::int64_t stopAt = -1;
    bool readingBehind = false;
    bool garbled = false;
    bool cutShort = false;
    bool heard = false;
    const auto judge = [&](std::int64_t now) {
        const QString in = fromLine(port.input());
        if (in.isEmpty())
            return;
        heard = true;
        l.silent = false;
        l.heardAtMs = now;
        l.pending += in;
        l.prune(now);
        for (const QString& frame : takeFrames(l.pending)) {
            const std::optional<QString> own = replyInFrame(frame, address, checksum, form);
            if (own) {
                ++doubt.frames;
                doubt.last = *own;
                // A late reply to an earlier ask of this very command tells
                // what the answer to this one would: no doubt for it.
                for (const Ask& a : l.asks)
                    if (a.key() != key && a.fits(frame) &&
                        std::find(doubt.others.begin(), doubt.others.end(), a.id) == doubt.others.end())
                        doubt.others.push_back(a.id);
                if (doubt.first) {
                    doubt.two = true;
                    doubt.alike = doubt.alike && *own == *doubt.first;
                    continue;
                }
                doubt.first = own;
                stopAt = now + behind;
            } else if (Ask* a = l.oldestFitting(frame)) {
                // Only an open ask can have sent it: its late reply.
                l.end(a->id, true);
            } else if (mayBeModulesFrame(frame, address)) {
                garbled = true;
            }
        }
    };
    if (read.afterWait) {
        WaitMs(read.limitMs);
        judge(port.lineTimeMs());
    } else {
        const std::int64_t end = sent + std::max(read.limitMs, 0);
        while (true) {
            const std::int64_t now = port.lineTimeMs();
            judge(now);
            if (readOn && doubt.first && !readingBehind && !l.pending.isEmpty()) {
                readingBehind = true;
                stopAt = std::max(stopAt, now + charsTimeMs(port, longestFrame(form)));
            }
            if (doubt.two || (doubt.first && now >= stopAt))
                break;
            const std::int64_t until = doubt.first ? stopAt : end;
            if (until - now <= 0)
                break;
            // Until its reply begins, the read may be cut short; a frame
            // of its form is read to its end.
            if (doubt.first) {
                PaintWindows();
            } else if (stopsHere(read)) {
                cutShort = true;
                break;
            }
            port.waitForInput(int(std::min<std::int64_t>(until - now, RepaintSliceMs)));
        }
    }
    const ExchangeOutcome unanswered{cutShort ? ExchangeOutcome::Kind::Stopped : ExchangeOutcome::Kind::Silence,
                                     QString()};

    if (doubt.two) {
        // One of the frames is this ask's: the others answered open asks
        // that could have sent them, the oldest first.
        for (int n = 0; n < doubt.frames - 1 && n < int(doubt.others.size()); ++n)
            l.end(doubt.others[std::size_t(n)], true);
    }
    if (doubt.two || !doubt.others.empty())
        return {ExchangeOutcome::Kind::Unclear, QString()};
    if (doubt.first)
        return taken(l, text, *doubt.first);
    const bool asksOfModule =
        std::any_of(l.asks.begin(), l.asks.end(), [&](const Ask& a) { return a.address == address; });
    if (garbled && !asksOfModule) {
        // The module answered, unusably: nothing more of it is on its way.
        l.silentAsks.remove(key);
        return unanswered;
    }
    // Unanswered: its reply may still come, unless the command is silent.
    // A read cut short was not given its limit: its reply is awaited
    // whatever the command did before.
    if (!cutShort && l.silentAsks.value(key) >= SilentAsks)
        return unanswered;
    // On a line that stood silent, a command a module may leave unanswered
    // by design is taken as left unanswered.
    if (!cutShort && !form.examined && l.silent && !heard)
        return unanswered;
    // The next send first lets the line stand quiet for one limit (its late
    // reply, should it come, comes then), unless the line stood silent, or
    // the command went unanswered before (a channel with nothing wired
    // costs that wait once).
    const bool askedUnanswered = l.silentAsks.value(key) > 0 ||
                                 std::any_of(l.asks.begin(), l.asks.end(), [&](const Ask& a) { return a.key() == key; });
    if ((heard || !l.silent) && (!form.examined || !askedUnanswered))
        l.quietBeforeNextSend(port.lineTimeMs(), read.limitMs);
    Ask a;
    a.id = l.nextId++;
    a.address = address;
    a.command = text;
    a.form = form;
    a.checksum = checksum;
    a.sentMs = sent;
    a.limitMs = read.limitMs;
    a.strong = form.examined && l.answered.contains(key);
    a.cut = cutShort;
    l.asks.push_back(a);
    return unanswered;
}

ExchangeOutcome LineRecord::taken(Line& l, const QString& text, const QString& reply)
{
    const QString key = keyOf(text.mid(1, 2), text);
    l.noteAnswered(text);
    l.answered.insert(key);
    l.silentAsks.remove(key);
    if (reply.startsWith(u'?'))
        return {ExchangeOutcome::Kind::Refusal, reply};
    return {ExchangeOutcome::Kind::Reply, reply};
}

ExchangeOutcome LineRecord::exchange(SerialPort& port, const QString& text, bool checksum, const ReplyForm& form,
                                     const ExchangeRead& read)
{
    const ExchangeOutcome stopped{ExchangeOutcome::Kind::Stopped, QString()};
    Line& l = line(port);
    if (!waitBeforeSend(port, l, text, form, read))
        return stopped;

    Doubt doubt;
    const ExchangeOutcome first = ask(port, l, text, checksum, form, read, doubt);
    if (first.kind != ExchangeOutcome::Kind::Unclear)
        return first;

    if (read.again == AskAgain::No) {
        if (doubt.two)
            letGoQuiet(port, l, read);
        return {ExchangeOutcome::Kind::Unclear, QString()};
    }
    if (doubt.two) {
        // Two frames of the form: the line goes quiet, and the command is
        // asked once more; that answer counts, or, where an open ask could
        // have sent it too, the answer alike to the frame that came last.
        if (!letGoQuiet(port, l, read))
            return stopped;
        Doubt again;
        const ExchangeOutcome second = ask(port, l, text, checksum, form, read, again);
        if (second.kind != ExchangeOutcome::Kind::Unclear)
            return second;
        if (again.two || !again.first || *again.first != doubt.last) {
            letGoQuiet(port, l, read);
            return {ExchangeOutcome::Kind::Unclear, QString()};
        }
        return taken(l, text, *again.first);
    }

    // The frame may be a weak open ask's: asked again at once, two asks in a
    // row that brought the same frame give the answer.  The first ask's own
    // reply may come in the next ask's read: frames alike there are one.
    // The open asks it was about stay open: their replies may still come.
    std::optional<QString> previous = doubt.first;
    for (int asks = 1; asks < MostAsks; ++asks) {
        if (read.interrupt && read.interrupt())
            return stopped;
        Doubt next;
        const ExchangeOutcome outcome = ask(port, l, text, checksum, form, read, next);
        if (next.two && !next.alike) {
            letGoQuiet(port, l, read);
            return {ExchangeOutcome::Kind::Unclear, QString()};
        }
        if (next.first && ((previous && *next.first == *previous) || next.two))
            return taken(l, text, *next.first);
        if (outcome.kind == ExchangeOutcome::Kind::Reply || outcome.kind == ExchangeOutcome::Kind::Refusal ||
            outcome.kind == ExchangeOutcome::Kind::Stopped)
            return outcome;
        previous = next.first;
    }
    return {ExchangeOutcome::Kind::Unclear, QString()};
}

QString ExchangeReply(SerialPort& port, LineRecord& record, const QString& text, bool checksum,
                      const ReplyForm& form, int limitMs, bool afterWait)
{
    ExchangeRead read;
    read.limitMs = limitMs;
    read.afterWait = afterWait;
    // A command whose reply is not examined is not asked again for it.
    read.again = form.examined ? AskAgain::Yes : AskAgain::No;
    return record.exchange(port, text, checksum, form, read).answer();
}

}  // namespace zr

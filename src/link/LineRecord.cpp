#include "link/LineRecord.h"

#include "link/Link.h"
#include "platform/Clock.h"

#include <QScopedValueRollback>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace zr {

namespace {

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

// Whether a body holds no field: nothing, or characters that stand for
// themselves.
bool literalBody(const QString& body)
{
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == u'\\') {
            ++i;
            continue;
        }
        if (QStringLiteral("9XUS?*").contains(body[i]))
            return false;
    }
    return true;
}

// A shape's length after its prefix: the address and the body.
int restLength(const ReplyForm::Shape& s) { return (s.address ? 2 : 0) + bodyLength(s.body); }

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

// The characters of the longest frame of `form` with the line's checksum
// setting, CR included: a frame of the form that a read with that setting
// can take.
int longestFrame(const ReplyForm& form, bool checksum)
{
    return longestFrame(form) - (form.checked && !checksum ? 2 : 0);
}

// How long after a frame came another right behind it may still come: a
// frame of `form` on the line, and the port's hand-over.
std::int64_t readOnMs(const SerialPort& port, const ReplyForm& form)
{
    const LineTiming t = port.lineTiming();
    if (t.charUs <= 0 && t.handOverUs <= 0)
        return 0;  // a line that brings each frame at once
    return (std::int64_t(longestFrame(form)) * t.charUs + t.handOverUs + 999) / 1000 + 1;
}

// Until when, on the port's line clock in microseconds, a frame of `form`
// (with the line's checksum setting) right behind one read at `readUs` may
// still be handed over: that frame came by the read (give or take the
// clock's step), the one behind takes its own time on the line, and the
// port holds it for its hand-over at most.  How late the read itself was
// taken (the clock's margin) adds nothing: it only puts the first frame's
// coming further before its read.
std::int64_t behindUntilUs(const SerialPort& port, const ReplyForm& form, bool checksum, std::int64_t readUs)
{
    const LineTiming t = port.lineTiming();
    if (t.charUs <= 0 && t.handOverUs <= 0)
        return readUs;  // a line that brings each frame at once
    return readUs + t.stepUs + std::int64_t(longestFrame(form, checksum)) * t.charUs + t.handOverUs;
}

// Whether a frame of `frameChars` characters (CR included) that was read at
// `atUs` came before a command of `commandChars` characters sent at `sentUs`
// and a reply of that length could both have crossed the line: then it is
// no reply to that command, but a frame that was on its way already.  (The
// times are the port's line clock, in its steps.  A frame is timed once it
// was read, never before it came, and a send before it went out: only the
// clock's step can put the frame's time before its coming.  How late a read
// may be timed (the clock's margin) never makes a frame read in time for
// that a reply.)
bool cameTooSoon(const SerialPort& port, std::int64_t sentUs, int commandChars, int frameChars, std::int64_t atUs)
{
    const LineTiming t = port.lineTiming();
    const std::int64_t us = std::int64_t(commandChars + frameChars) * t.charUs;
    return t.paced && us > 0 && atUs + t.stepUs <= sentUs + us;
}

// Waits `us` on the port's line clock, or until input is waiting (nothing
// where the time has come).
void waitUs(SerialPort& port, std::int64_t us)
{
    if (us >= 1000)
        port.waitForInput(int(us / 1000));
    else if (us > 0 && port.lineTiming().stepUs < 1000)
        QThread::usleep(static_cast<unsigned long>(us));
    else if (us > 0)
        port.waitForInput(1);
}

// Whether the port hands over what came within `chars` characters' time on
// the line, give or take `marginUs`.
bool handsOverWithin(const LineTiming& t, int chars, std::int64_t marginUs)
{
    return t.handOverUs + marginUs <= std::int64_t(chars) * t.charUs;
}

// The lengths of the frames of `form`, in characters with the checksum and
// CR; nothing where a frame of it may be of any length.
std::optional<std::vector<int>> frameLengths(const ReplyForm& form, bool checksum)
{
    if (!form.checked)
        return std::nullopt;
    std::vector<int> lengths;
    for (const ReplyForm::Shape& shape : form.shapes) {
        if (shape.body == QLatin1String("*"))
            return std::nullopt;
        lengths.push_back(1 + restLength(shape) + (checksum ? 2 : 0) + 1);
    }
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

// How late a read of a frame of `form` (with the checksum or not) may be
// taken, as a time on the line counts it: nothing where the frame's lengths
// are known (the exchange looks at the port at the moment that matters, see
// LineRecord::ask), else the clock's margin.
std::int64_t readMarginUs(const LineTiming& t, const ReplyForm& form, bool checksum)
{
    return frameLengths(form, checksum) ? 0 : t.clockUs;
}

// Whether a frame right behind a value of `behind` (with its checksum or
// not) taken just before a command of `commandChars` characters went out
// comes too soon to be that command's reply (cameTooSoon), however the port
// hands it over: where the port's latency is shorter than the command's own
// time on the line.  Where that frame's lengths are known, the exchange
// looks at the port at the moment it would be handed over at the latest
// (see LineRecord::ask), so that no read's lateness counts; otherwise a read
// may be late by the clock's margin.
bool timingTellsFrameBehind(const SerialPort& port, int commandChars, const ReplyForm& behind, bool checksum)
{
    const LineTiming t = port.lineTiming();
    return t.paced && t.charUs > 0 && handsOverWithin(t, commandChars, readMarginUs(t, behind, checksum));
}

// Whether the port holds what came for longer than a frame of `frameChars`
// characters takes on the line: then its time cannot tell another device's
// frame right before a reply from the reply, and a reply without an address
// is read on before it is taken.  A reply of `form` whose lengths are known
// needs no margin for a late read: the module's own frame behind another's
// that was taken for it is met by the next exchange's look (see
// timingTellsFrameBehind), or is a frame no ask explains where the next
// reply cannot share it, which makes the value unknown.
bool handOverHidesAFrame(const SerialPort& port, int frameChars, const ReplyForm& form, bool checksum)
{
    const LineTiming t = port.lineTiming();
    return t.handOverUs > 0 && !handsOverWithin(t, frameChars, readMarginUs(t, form, checksum));
}

// Whether a command answered by `form` writes: its answer carries no value
// (an acknowledgement), so that what reads report may change with it.
bool writesByForm(const ReplyForm& form)
{
    return std::all_of(form.shapes.begin(), form.shapes.end(),
                       [](const ReplyForm::Shape& s) { return literalBody(s.body); });
}

// Whether two forms are one shape of reply.
bool sameForm(const ReplyForm& a, const ReplyForm& b)
{
    return a.checked == b.checked && a.shapes.size() == b.shapes.size() &&
           std::equal(a.shapes.begin(), a.shapes.end(), b.shapes.begin(), [](const auto& x, const auto& y) {
               return x.prefix == y.prefix && x.address == y.address && x.body == y.body;
           });
}

// Whether two commands are one module's read of several channels: the same
// text but for one hex digit after the address (the channel's), answered in
// one shape.  Commands the module merely answers alike ("~AAX3" and "~AAD")
// are not.
bool oneReadOfChannels(const QString& a, const ReplyForm& formA, const QString& b, const ReplyForm& formB)
{
    if (a.size() != b.size() || !sameForm(formA, formB))
        return false;
    const auto hex = [](QChar c) { return c.isDigit() || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); };
    int differ = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            if (++differ > 1 || i < 3 || !hex(a[i]) || !hex(b[i]))
                return false;
        }
    return true;
}

// Whether `data` is a reply of `form` in one of its shapes without an address.
bool withoutAddress(const ReplyForm& form, const QString& data)
{
    ReplyForm addressless;
    for (const ReplyForm::Shape& s : form.shapes)
        if (!s.address)
            addressless.shapes.push_back(s);
    return form.checked && !addressless.shapes.empty() && addressless.fits(data, QString());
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
    // and then, that may come until the bound, in any order.  Otherwise
    // (weak: a channel with nothing wired, a command the module does not
    // know, or a reply lost or late) a frame it could have sent is doubted
    // for it until the first such doubt was settled, or the line stood
    // silent a whole quiet limit after it; a module answers in order, so
    // its reply comes before the module's next one: a reply it could be is
    // read on for a frame right behind, and once its module answered a
    // later command it ends.
    bool strong = false;
    bool doubted = true;
    // The line stood silent a whole quiet limit after it (weak): it makes a
    // reply of another shape than its own doubtful no more, but should its
    // reply come yet, it comes before its module's next one: such a reply of
    // its module is read on for a limit, for the module's own behind it.
    bool silentSince = false;
    // Its read was cut short (the exchange stopped): its end without a frame
    // says nothing of whether the command answers, and it is awaited until
    // the bound.
    bool cut = false;
    // The writes on the line before its send: after a later one its late
    // reply no longer tells what the same command's next ask would.
    std::uint64_t writes = 0;
    // The command's answer earlier in this opening, where its form lets the
    // module choose between shapes: a module answers a command in one shape,
    // and its late reply comes in the shape it used.
    QString answeredAs;

    QString key() const { return keyOf(address, command); }
    bool fits(const QString& frame) const
    {
        const std::optional<QString> data = replyInFrame(frame, address, checksum, form);
        if (!data)
            return false;
        return answeredAs.isEmpty() || data->startsWith(u'?') ||
               (data->size() == answeredAs.size() && data->front() == answeredAs.front());
    }
    // Whether its reply and one of `other` from `otherAddress` may be the
    // same frame.
    bool mayShare(const ReplyForm& other, const QString& otherAddress) const
    {
        ReplyForm own = form;
        if (!answeredAs.isEmpty())
            std::erase_if(own.shapes, [this](const ReplyForm::Shape& shape) {
                return shape.prefix != answeredAs.front() || 1 + restLength(shape) != answeredAs.size();
            });
        return mayShareAFrame(own, address, other, otherAddress);
    }
    std::int64_t endsMs() const { return sentMs + std::int64_t(LateLimits) * std::max(limitMs, 1); }
    bool weak() const { return !strong && !cut; }
    // Whether a frame it could have sent makes the reply to `otherCommand`
    // (of `other`) doubtful.  Once the line stood silent after it, only its
    // own read of another channel and a write's acknowledgement are: a write
    // is told done only from its own answer, and asking it once more changes
    // nothing further.  A `refusal` tells no write done: should it be this
    // ask's late one, it came first, and the write's own reply comes behind
    // it within a limit, which is read for.
    bool doubts(const QString& otherCommand, const ReplyForm& other, bool refusal = false) const
    {
        return doubted && (!silentSince || (writesByForm(other) && !refusal) ||
                           oneReadOfChannels(command, form, otherCommand, other));
    }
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
    // When the line was last looked at, in microseconds: what was handed
    // over by then has been judged.
    std::int64_t lookedAtUs = 0;
    // The commands that answered in this opening, and how many asks in a row
    // of each ended without a frame.
    QSet<QString> answered;
    QHash<QString, int> unansweredInARow;
    // How each answered, where its form has shapes of fixed length.
    QHash<QString, QString> answeredAs;
    // A frame came in this opening that no ask explains.
    bool strangerHeard = false;
    // The writes sent on the line.
    std::uint64_t writes = 0;
    // The value last taken from a reply without an address, and the one
    // last taken from a reply with its module's address, and who is told
    // when a frame that no ask explains makes one unknown.
    struct Taken {
        std::uint64_t id = 0;
        QString address;
        ReplyForm form;
        bool checksum = false;
        // Until when a frame right behind its own may still be handed over
        // (a reply not read on), on the line's clock in microseconds.
        std::int64_t behindUntilUs = 0;
        // Commands sent since (an addressed value): a frame of its form seen
        // before the next exchange is over came right behind it.
        int sendsSince = 0;
    };
    std::optional<Taken> lastTaken;
    std::optional<Taken> lastAddressed;
    std::uint64_t nextTaken = 1;
    const std::function<void(std::uint64_t)>* doubted = nullptr;
    // The last send of each command, for a search (LineRecord::mayAnswer).
    std::vector<SentCommand> sent;
    // The late replies that ended asks, by the ask's key, where no other
    // open ask could have sent the frame (LineRecord::lateReply).
    QHash<QString, QString> lateReplies;

    void noteSent(const QString& text, bool checksum, const ReplyForm& form, std::int64_t atMs)
    {
        const QString address = text.mid(1, 2);
        lateReplies.remove(keyOf(address, text));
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
        if (withFrame) {
            unansweredInARow.remove(a.key());
            if (a.form.examined)
                answered.insert(a.key());
        } else if (!a.cut) {
            ++unansweredInARow[a.key()];
        }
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
    // Asks past the bound end.
    void prune(std::int64_t now)
    {
        for (auto it = asks.begin(); it != asks.end();) {
            if (now > it->endsMs()) {
                ended(*it, false);
                it = asks.erase(it);
                continue;
            }
            ++it;
        }
    }
    // The line stood silent a whole limit of quiet: a command whose reply
    // is not examined is taken as left unanswered, and one that has not
    // answered in this opening makes no reply doubtful any more (should its
    // reply come yet, it comes before its module's next one, and is read
    // with it).
    void stoodSilent()
    {
        for (auto it = asks.begin(); it != asks.end();) {
            if (!it->form.examined) {
                ended(*it, false);
                it = asks.erase(it);
                continue;
            }
            if (it->weak())
                it->silentSince = true;
            ++it;
        }
    }
    // The module at `address` answered: a module answers in order, so the
    // reply of an earlier command of it that had not answered in this
    // opening can no longer come.
    void answeredInOrder(const QString& address)
    {
        for (auto it = asks.begin(); it != asks.end();) {
            if (it->weak() && it->address == address) {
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
    // A frame that no ask explains: from now on a frame may follow any
    // reply, and the value last taken without an address is unknown when
    // the frame is of its reply's form; so is the value last taken with its
    // module's address when the frame is of its form, from its module, and
    // came right behind it (before the exchange after it was over): the
    // module's own reply, behind another's frame that was taken for it.
    void stranger(const QString& frame)
    {
        strangerHeard = true;
        mayBeBehindTaken(frame);
    }
    // `frame` may have come right behind the value last taken of its form:
    // that value is unknown.
    void mayBeBehindTaken(const QString& frame)
    {
        const auto fits = [&frame](const std::optional<Taken>& t) {
            return t && replyInFrame(frame, t->address, t->checksum, t->form);
        };
        std::optional<Taken>* doubtedValue = nullptr;
        if (fits(lastTaken))
            doubtedValue = &lastTaken;
        else if (fits(lastAddressed) && lastAddressed->sendsSince <= 1)
            doubtedValue = &lastAddressed;
        if (!doubtedValue)
            return;
        const std::uint64_t id = (*doubtedValue)->id;
        doubtedValue->reset();
        if (doubted && *doubted)
            (*doubted)(id);
    }
    // `frame` is the late reply of `a`, the oldest open ask that may have
    // sent it: the ask ends, and where no other open ask could have sent it
    // the reply is kept as that command's.
    void lateReplyOf(const Ask& a, const QString& frame)
    {
        const bool alone = std::count_if(asks.begin(), asks.end(), [&](const Ask& o) { return o.fits(frame); }) == 1;
        const std::optional<QString> data = replyInFrame(frame, a.address, a.checksum, a.form);
        if (alone && data)
            lateReplies.insert(a.key(), *data);
        end(a.id, true);
    }
    // A whole frame outside a read: an open ask's late reply, or a stranger.
    void heard(const QString& frame)
    {
        if (Ask* a = oldestFitting(frame))
            lateReplyOf(*a, frame);
        else
            stranger(frame);
    }
    // Takes what arrived.  Returns whether any byte came.
    bool lookAt(SerialPort& port)
    {
        lookedAtUs = port.lineTimeUs();
        const QString in = fromLine(port.input());
        if (in.isEmpty())
            return false;
        silent = false;
        heardAtMs = port.lineTimeMs();
        pending += in;
        for (const QString& frame : takeFrames(pending))
            heard(frame);
        return true;
    }
    // Whether a frame may follow the one a read of `form` took: one that
    // nobody asked for, or an open ask's that may be of the form.
    bool frameCanFollow(const ReplyForm& form, const QString& address) const
    {
        return strangerHeard ||
               std::any_of(asks.begin(), asks.end(), [&](const Ask& a) { return a.mayShare(form, address); });
    }
    // Whether an ask of the module at `address` whose line stood silent
    // after it may still send a frame of `form`: then such a reply is read
    // on for a limit.
    bool silentAskMayShare(const QString& text, const ReplyForm& form, const QString& address) const
    {
        return std::any_of(asks.begin(), asks.end(), [&](const Ask& a) {
            return a.silentSince && a.doubted && !a.doubts(text, form) && a.address == address &&
                   a.mayShare(form, address);
        });
    }
    // Looks at what comes until a frame right behind the value last taken
    // without a read-on (without an address; `addressedToo`: or with one)
    // can no longer come.
    void lookBehindTaken(SerialPort& port, bool addressedToo)
    {
        while (true) {
            const std::int64_t nowUs = port.lineTimeUs();
            lookAt(port);
            prune(port.lineTimeMs());
            std::int64_t until = lastTaken ? lastTaken->behindUntilUs : 0;
            if (addressedToo && lastAddressed && lastAddressed->sendsSince == 0)
                until = std::max(until, lastAddressed->behindUntilUs);
            if (nowUs >= until)
                return;
            port.waitForInput(int((until - nowUs + 999) / 1000));
        }
    }
    // The value `id` as the record still holds it: the last taken of its
    // kind, not doubted.
    const Taken* takenOnRecord(std::uint64_t id) const
    {
        for (const std::optional<Taken>* t : {&lastTaken, &lastAddressed})
            if (*t && (*t)->id == id)
                return &**t;
        return nullptr;
    }
    // Looks at what comes until a frame right behind the value `id` can no
    // longer come, where the line was not looked at that late yet.
    bool lookBehind(SerialPort& port, std::uint64_t id)
    {
        while (true) {
            const Taken* t = takenOnRecord(id);
            // A frame right behind it is told as such only until the
            // exchange after it is over (Line::mayBeBehindTaken).
            if (!t || (t->sendsSince > 1 && lookedAtUs < t->behindUntilUs))
                return false;
            if (lookedAtUs >= t->behindUntilUs)
                return true;
            const std::int64_t leftUs = t->behindUntilUs - port.lineTimeUs();
            if (leftUs > 0)
                port.waitForInput(int((leftUs + 999) / 1000));
            lookAt(port);
            prune(port.lineTimeMs());
        }
    }
};

// What one ask's read brought.
struct LineRecord::Doubt {
    // The first frame of the form (the reply or refusal, checksum removed).
    std::optional<QString> first;
    // Open asks of other commands that may have sent it, and those that may
    // have without making it doubtful (their line stood silent after them).
    std::vector<std::uint64_t> others;
    std::vector<std::uint64_t> silentOthers;
    // A second frame of the form came.
    bool two = false;
    // A frame of the form may have come right behind the value last taken.
    bool early = false;
    // The frames of the form that came.
    int frames = 0;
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
        l->unansweredInARow.clear();
        l->answeredAs.clear();
        l->strangerHeard = false;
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

bool LineRecord::waitBeforeSend(SerialPort& port, Line& l, const QString& text, bool checksum,
                                const ReplyForm& form, const ExchangeRead& read)
{
    // Every exchange looks at its interrupt once before it sends: a long run
    // of exchanges lets the window's timers run between two.
    if (read.interrupt && read.interrupt())
        return false;
    l.lookAt(port);
    l.prune(port.lineTimeMs());
    if (l.quietDue && !waitQuiet(port, l, read))
        return false;
    // A frame right behind the value last taken, which was not read on,
    // would be taken for this command's reply where the port hands it over
    // too late to tell by its time: it is looked for first.
    const QString address = text.mid(1, 2);
    const int commandChars = int(text.size()) + (checksum ? 2 : 0) + 1;
    if (l.lastTaken && mayShareAFrame(l.lastTaken->form, l.lastTaken->address, form, address) &&
        !timingTellsFrameBehind(port, commandChars, l.lastTaken->form, l.lastTaken->checksum))
        l.lookBehindTaken(port, false);
    return true;
}

bool LineRecord::waitQuiet(SerialPort& port, Line& l, const ExchangeRead& read)
{
    // After a command went unanswered, the line stands quiet for one limit:
    // what comes is its late reply, or another's.  Heard nothing, a command
    // that has not answered in this opening did not answer, and nothing more
    // of it is awaited.
    l.quietDue = false;
    std::int64_t lastHeard = std::max(l.quietFromMs, l.heardAtMs);
    const std::int64_t giveUp = port.lineTimeMs() + std::int64_t(LateLimits) * std::max(l.quietLimitMs, 1);
    const bool heardBefore = l.heardAtMs > l.quietFromMs;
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
            // The next send still lets the line stand quiet, from the last
            // frame heard.
            l.quietBeforeNextSend(lastHeard, l.quietLimitMs);
            return false;
        }
        port.waitForInput(int(std::min<std::int64_t>(left, WaitSliceMs)));
    }
    l.quietLimitMs = 0;
    if (!heard && !heardBefore) {
        l.silent = true;
        l.stoodSilent();
    }
    return true;
}

bool LineRecord::letGoQuiet(SerialPort& port, Line& l, const QString& text, const ReplyForm& form,
                            const ExchangeRead& read, std::int64_t quietMs, bool untilNoAskCanAnswer)
{
    // Until no frame has come for `quietMs`; with `untilNoAskCanAnswer` also
    // until no open ask of a command that answered, whose reply could be of
    // this form, can still answer (an earlier ask of this very command, sent
    // after the last write, only tells what this one's answer would).
    const QString address = text.mid(1, 2);
    const QString key = keyOf(address, text);
    const int limitMs = std::max(read.limitMs, 1);
    std::int64_t lastHeard = port.lineTimeMs();
    const std::int64_t giveUp = lastHeard + std::int64_t(LateLimits + 1) * limitMs;
    while (true) {
        const std::int64_t now = port.lineTimeMs();
        if (l.lookAt(port))
            lastHeard = now;
        l.prune(now);
        std::int64_t until = lastHeard + quietMs;
        if (untilNoAskCanAnswer)
            for (const Ask& a : l.asks)
                if (a.doubts(text, form) && !a.weak() && !(a.key() == key && (writesByForm(form) || a.writes == l.writes)) &&
                    a.mayShare(form, address))
                    until = std::max(until, a.endsMs() + 1);
        const std::int64_t left = std::min(until, giveUp) - now;
        if (left <= 0)
            break;
        if (stopsHere(read)) {
            // The line is not quiet yet: the next send waits for the rest.
            l.quietBeforeNextSend(lastHeard, limitMs);
            return false;
        }
        port.waitForInput(int(std::min<std::int64_t>(left, WaitSliceMs)));
    }
    l.quietDue = false;
    return true;
}

void LineRecord::settle(SerialPort& port)
{
    Line& l = line(port);
    l.lookAt(port);
    l.prune(port.lineTimeMs());
    if (l.quietDue)
        waitQuiet(port, l, ExchangeRead{});
}

QString LineRecord::lateReply(SerialPort& port, const QString& text)
{
    settle(port);
    return line(port).lateReplies.value(keyOf(text.mid(1, 2), text));
}

void LineRecord::look(SerialPort& port, const std::function<void(std::uint64_t)>& doubted)
{
    Line& l = line(port);
    const QScopedValueRollback tell(l.doubted, &doubted);
    // A value taken without a read-on: what may come right behind it is
    // waited for, so that nothing starts from another's frame.
    l.lookBehindTaken(port, true);
}

bool LineRecord::lookedBehind(SerialPort& port, std::uint64_t taken,
                              const std::function<void(std::uint64_t)>& doubted)
{
    Line& l = line(port);
    const QScopedValueRollback tell(l.doubted, &doubted);
    return l.lookBehind(port, taken);
}

ExchangeOutcome LineRecord::ask(SerialPort& port, Line& l, const QString& text, bool checksum, const ReplyForm& form,
                                const ExchangeRead& read, Doubt& doubt, bool afterDoubt)
{
    const QString address = text.mid(1, 2);
    const QString key = keyOf(address, text);
    const int commandChars = int(text.size()) + (checksum ? 2 : 0) + 1;
    // A late reply to an earlier ask of this very command tells what the
    // answer to this one would, unless another write went out since.
    const bool isWrite = writesByForm(form);
    const auto tellsThisAnswer = [&](const Ask& a) { return a.key() == key && (isWrite || a.writes == l.writes); };
    // What came since the line was last looked at is judged, never dropped
    // unseen: the module's own reply right behind another's frame that was
    // taken for it may come just before this send.
    l.lookAt(port);
    const std::int64_t sent = port.lineTimeMs();
    const std::int64_t sentUs = port.lineTimeUs();
    // Whether a frame may follow the reply: then it is read on.  So it may
    // where the line has just given a doubt.
    const bool readOn = !read.afterWait && (afterDoubt || l.frameCanFollow(form, address));
    // Whether a command whose line stood silent after it may yet answer
    // first: then the module's own reply may come behind it, within a limit.
    const bool toLimit = !read.afterWait && l.silentAskMayShare(text, form, address);
    // Where a frame right behind the value last taken (not looked behind
    // before this send) is told from the reply by its time alone, the port
    // is looked at once such a frame would have been handed over at the
    // latest: the moment a reply of its length could first have crossed the
    // line.  A frame that a read brings which began before that moment and
    // ended after it (the program read late) may be either: no certain
    // reply.  A simulated bus's reads are timed as the frames come.
    const LineTiming timing = port.lineTiming();
    std::optional<Line::Taken> behind;
    std::vector<std::int64_t> crossings;
    if (!read.afterWait && l.lastTaken && sentUs < l.lastTaken->behindUntilUs && !timing.timedAtHandOver &&
        timing.paced && timing.charUs > 0 && mayShareAFrame(l.lastTaken->form, l.lastTaken->address, form, address))
        if (const auto lengths = frameLengths(l.lastTaken->form, l.lastTaken->checksum)) {
            behind = l.lastTaken;
            for (const int chars : *lengths)
                crossings.push_back(sentUs + std::int64_t(commandChars + chars) * timing.charUs);
        }
    // When the last read began: a frame it did not bring came after that.
    std::int64_t lookedUs = sentUs;
    port.output(frame(text, checksum));
    l.noteSent(text, checksum, form, sent);
    if (l.lastAddressed)
        ++l.lastAddressed->sendsSince;

    std::int64_t stopAt = -1;
    bool readingBehind = false;
    bool garbled = false;
    // Frames that may be the module's own answer, unusable.
    QStringList mayBeGarbled;
    bool cutShort = false;
    bool heard = false;
    // Until when a frame right behind the first may still come, and when
    // the first was read.
    std::int64_t behindUntil = 0;
    std::int64_t firstAtUs = 0;
    // The first frame of the form may be the late reply of a command of its
    // module that the line stood silent after.
    bool firstMaySilentAsks = false;
    const auto judge = [&](std::int64_t now) {
        const std::int64_t lookUs = port.lineTimeUs();
        l.lookedAtUs = lookUs;
        const QString in = fromLine(port.input());
        const std::int64_t sinceUs = std::exchange(lookedUs, lookUs);
        if (in.isEmpty())
            return;
        const std::int64_t atUs = port.lineTimeUs();
        heard = true;
        l.silent = false;
        l.heardAtMs = now;
        l.pending += in;
        l.prune(now);
        for (const QString& frame : takeFrames(l.pending)) {
            // A frame that came before the command and a reply of its length
            // could cross the line was on its way already: no reply to it.
            const bool tooSoon = cameTooSoon(port, sentUs, commandChars, int(frame.size()) + 1, atUs);
            const std::optional<QString> own = tooSoon ? std::nullopt : replyInFrame(frame, address, checksum, form);
            if (own) {
                ++doubt.frames;
                if (behind && sinceUs < sentUs + std::int64_t(commandChars + frame.size() + 1) * timing.charUs &&
                    replyInFrame(frame, behind->address, behind->checksum, behind->form)) {
                    doubt.early = true;
                    l.mayBeBehindTaken(frame);
                }
                const bool refusal = own->startsWith(u'?');
                bool silentMayHaveSent = false;
                for (const Ask& a : l.asks) {
                    if (tellsThisAnswer(a) || !a.fits(frame))
                        continue;
                    const bool doubts = a.doubts(text, form, refusal);
                    silentMayHaveSent =
                        silentMayHaveSent || (!doubts && a.silentSince && a.doubted && a.address == address);
                    std::vector<std::uint64_t>& list = doubts ? doubt.others : doubt.silentOthers;
                    if ((doubts || (a.silentSince && a.doubted)) &&
                        std::find(list.begin(), list.end(), a.id) == list.end())
                        list.push_back(a.id);
                }
                if (doubt.first) {
                    doubt.two = true;
                    continue;
                }
                doubt.first = own;
                firstMaySilentAsks = silentMayHaveSent;
                stopAt = now;
                firstAtUs = atUs;
                behindUntil = now + readOnMs(port, form);
                // A frame may follow it: read on while one right behind it
                // would come whole and be handed over.  So it may once this
                // read has met a frame that nobody asked for.
                if (readOn || l.strangerHeard ||
                    (withoutAddress(form, *own) && handOverHidesAFrame(port, int(frame.size()) + 1, form, checksum)))
                    stopAt = behindUntil;
                // Should it be a late reply of the module's, the module
                // answers this command next, within its limit.
                if (toLimit || silentMayHaveSent)
                    stopAt = std::max(stopAt, now + std::max(read.limitMs, 0));
            } else if (Ask* a = l.oldestFitting(frame)) {
                // Only an open ask can have sent it: its late reply.
                l.lateReplyOf(*a, frame);
            } else if (!tooSoon && mayBeModulesFrame(frame, address)) {
                mayBeGarbled << frame;
            } else {
                l.stranger(frame);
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
            if (doubt.first && stopAt > now && !readingBehind && !l.pending.isEmpty()) {
                // A frame under way behind it is read whole.
                readingBehind = true;
                stopAt = std::max(stopAt, now + readOnMs(port, form));
            }
            if (doubt.two || (doubt.first && now >= stopAt))
                break;
            const std::int64_t until = doubt.first ? stopAt : end;
            if (until - now <= 0)
                break;
            if (!doubt.first) {
                const auto look = std::find_if(crossings.begin(), crossings.end(),
                                               [&](std::int64_t us) { return us > lookedUs; });
                const std::int64_t leftUs = look == crossings.end() ? -1 : *look - port.lineTimeUs();
                if (look != crossings.end() && leftUs < std::min<std::int64_t>(until - now, WaitSliceMs) * 1000) {
                    waitUs(port, leftUs);
                    continue;
                }
            }
            // What is on its way is taken before the windows are: the value
            // last taken is doubted before they show it once more.
            if (port.waitForInput(int(std::min<std::int64_t>(until - now, WaitSliceMs))))
                continue;
            // Until its reply begins, the read may be cut short; a frame
            // of its form is read to its end, and what may come behind it
            // too (up to a limit), the window's timers having their turn
            // meanwhile once they have waited a while.
            if (doubt.first) {
                if (read.readingOn)
                    read.readingOn();
                else
                    PaintWindows();
            } else if (stopsHere(read)) {
                judge(port.lineTimeMs());
                if (!doubt.first) {
                    cutShort = true;
                    break;
                }
            }
        }
    }
    // A frame that may be the module's own is its unusable answer where no
    // reply of the form came; beside one, no ask explains it.
    if (doubt.first)
        for (const QString& frame : std::as_const(mayBeGarbled))
            l.stranger(frame);
    else
        garbled = !mayBeGarbled.isEmpty();
    const ExchangeOutcome unanswered{cutShort ? ExchangeOutcome::Kind::Stopped : ExchangeOutcome::Kind::Silence,
                                     QString()};

    if (doubt.two) {
        // One of the frames is this ask's: the others answered open asks
        // that could have sent them, the oldest first.
        std::vector<std::uint64_t> explain = doubt.others;
        explain.insert(explain.end(), doubt.silentOthers.begin(), doubt.silentOthers.end());
        std::sort(explain.begin(), explain.end());
        for (int n = 0; n < doubt.frames - 1 && n < int(explain.size()); ++n)
            l.end(explain[std::size_t(n)], true);
        // More frames than the open asks explain: the line carries frames
        // nobody asked for.
        if (doubt.frames - 1 > int(explain.size()))
            l.strangerHeard = true;
    }
    if (doubt.two || doubt.early || !doubt.others.empty())
        return {ExchangeOutcome::Kind::Unclear, QString()};
    // A value read once in the opening is not taken from a frame that a
    // command of its module, left silent, may have sent late: no later pass
    // would mend it.  The command is asked once more.
    if (doubt.first && firstMaySilentAsks && read.once && !afterDoubt && !doubt.first->startsWith(u'?'))
        return {ExchangeOutcome::Kind::Unclear, QString()};
    if (doubt.first)
        return taken(l, text, *doubt.first, form, checksum,
                     std::max(behindUntilUs(port, form, checksum, firstAtUs), stopAt * 1000));
    const bool asksOfModule =
        std::any_of(l.asks.begin(), l.asks.end(), [&](const Ask& a) { return a.address == address; });
    if (garbled && !asksOfModule) {
        // The module answered, unusably: nothing more of it is on its way.
        l.unansweredInARow.remove(key);
        return unanswered;
    }
    // Unanswered: its reply may still come.  On a line that stood silent, a
    // command a module may leave unanswered by design is taken as left
    // unanswered.
    if (!cutShort && !form.examined && l.silent && !heard)
        return unanswered;
    // The next send first lets the line stand quiet for one limit (its late
    // reply, should it come, comes then), unless the line stood silent, or
    // the command went unanswered before (a channel with nothing wired
    // costs that wait once).
    const std::int64_t now = port.lineTimeMs();
    const bool askedUnanswered =
        l.unansweredInARow.value(key) > 0 ||
        std::any_of(l.asks.begin(), l.asks.end(), [&](const Ask& a) { return a.key() == key; });
    const bool quietAfter = (heard || !l.silent) && (!form.examined || !askedUnanswered);
    if (quietAfter)
        l.quietBeforeNextSend(now, read.limitMs);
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
    a.writes = l.writes;
    a.answeredAs = l.answeredAs.value(key);
    l.asks.push_back(a);
    return unanswered;
}

ExchangeOutcome LineRecord::taken(Line& l, const QString& text, const QString& reply, const ReplyForm& form,
                                  bool checksum, std::int64_t behindUntilUs)
{
    const QString address = text.mid(1, 2);
    const QString key = keyOf(address, text);
    l.noteAnswered(text);
    l.answered.insert(key);
    l.unansweredInARow.remove(key);
    l.answeredInOrder(address);
    if (!reply.startsWith(u'?') && form.checked &&
        std::none_of(form.shapes.begin(), form.shapes.end(),
                     [](const ReplyForm::Shape& shape) { return shape.body == QLatin1String("*"); }))
        l.answeredAs[key] = reply;
    if (reply.startsWith(u'?'))
        return {ExchangeOutcome::Kind::Refusal, reply};
    ExchangeOutcome outcome{ExchangeOutcome::Kind::Reply, reply};
    // A value (not an acknowledgement), without the address or with it.
    if (form.examined && !writesByForm(form)) {
        outcome.taken = l.nextTaken++;
        const Line::Taken value{outcome.taken, address, form, checksum, behindUntilUs, 0};
        if (withoutAddress(form, reply)) {
            l.lastTaken = value;
        } else {
            outcome.takenAddressed = true;
            l.lastAddressed = value;
        }
    }
    return outcome;
}

ExchangeOutcome LineRecord::exchange(SerialPort& port, const QString& text, bool checksum, const ReplyForm& form,
                                     const ExchangeRead& read)
{
    const ExchangeOutcome stopped{ExchangeOutcome::Kind::Stopped, QString()};
    Line& l = line(port);
    const QScopedValueRollback tell(l.doubted, &read.doubted);
    if (!waitBeforeSend(port, l, text, checksum, form, read))
        return stopped;
    if (writesByForm(form))
        ++l.writes;

    Doubt doubt;
    const ExchangeOutcome first = ask(port, l, text, checksum, form, read, doubt, false);
    if (first.kind != ExchangeOutcome::Kind::Unclear)
        return first;

    if (read.again == AskAgain::No) {
        if (doubt.two)
            letGoQuiet(port, l, text, form, read, read.limitMs, false);
        return {ExchangeOutcome::Kind::Unclear, QString()};
    }
    // The line goes quiet until no reply of the form can come any more, and
    // the command is asked once more; that answer counts.  A frame that only
    // asks of commands that have not answered could have sent is the one
    // reply such an ask can have (a module answers in order): what may come
    // right behind it is waited for, and those asks doubt nothing more.
    const bool weakOnly = !doubt.two && !doubt.early && std::all_of(doubt.others.begin(), doubt.others.end(), [&](std::uint64_t id) {
        return std::any_of(l.asks.begin(), l.asks.end(), [&](const Ask& a) { return a.id == id && a.weak(); });
    });
    if (!letGoQuiet(port, l, text, form, read, weakOnly ? readOnMs(port, form) : read.limitMs, true))
        return stopped;
    // So, for a value read once, do those whose line stood silent after them.
    const auto among = [](const std::vector<std::uint64_t>& ids, std::uint64_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (Ask& a : l.asks)
        if (a.weak() && (among(doubt.others, a.id) || (read.once && among(doubt.silentOthers, a.id))))
            a.doubted = false;
    Doubt again;
    const ExchangeOutcome second = ask(port, l, text, checksum, form, read, again, true);
    // Silent now, the first frame may still have been its answer.
    if (second.kind != ExchangeOutcome::Kind::Unclear && second.kind != ExchangeOutcome::Kind::Silence)
        return second;
    letGoQuiet(port, l, text, form, read, read.limitMs, false);
    return {ExchangeOutcome::Kind::Unclear, QString()};
}

}  // namespace zr

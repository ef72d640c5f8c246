#include "link/Reply.h"

#include "link/Link.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>

#include <algorithm>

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

// Time left until a deadline, in whole milliseconds rounded up.
int msLeft(const QDeadlineTimer& deadline)
{
    const std::int64_t ns = deadline.remainingTimeNSecs();
    return ns <= 0 ? 0 : int((ns + 999'999) / 1'000'000);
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

// Whether a form takes any text after the address (a name, an ID string):
// every frame of the module fits it, so there is nothing to doubt by.
bool takesAnyText(const ReplyForm& form)
{
    return std::any_of(form.shapes.begin(), form.shapes.end(),
                       [](const ReplyForm::Shape& s) { return s.body == QLatin1String("*"); });
}

// Whether a frame (the text before its CR) may be one of this module's:
// something came, and it is not plainly another module's.
bool ownFrame(const QString& frame, const QString& address)
{
    return !frame.isEmpty() && !anotherModules(frame, address);
}

// Whether `heard` holds a whole frame that may be this module's.
bool holdsOwnFrame(const QString& heard, const QString& address)
{
    const QStringList frames = heard.split(u'\r');
    for (qsizetype i = 0; i + 1 < frames.size(); ++i)  // the text after the last CR is no whole frame
        if (ownFrame(frames[i], address))
            return true;
    return false;
}

// Looks for this module's reply among the whole frames at the start of
// `pending`; the frames looked at are removed from it (a cut-off last frame
// stays).  With `doubted`, the first frame of this module that fits those
// forms is taken as an earlier command's late reply and gives no value.
void takeReply(QString& pending, const QString& address, bool checksum, const ReplyForm& form, ReplyRead& read,
               const ReplyForm* doubted)
{
    for (qsizetype cr = pending.indexOf(u'\r'); cr >= 0; cr = pending.indexOf(u'\r')) {
        const QString frame = pending.left(cr);
        pending.remove(0, cr + 1);
        // A refusal carries no value: it is this command's whichever
        // command it answered.
        if (doubted && !read.lateCame && ownFrame(frame, address)) {
            const std::optional<QString> late = replyInFrame(frame, address, checksum, *doubted);
            if (late && !late->startsWith(u'?')) {
                read.lateCame = true;
                continue;
            }
        }
        if ((read.reply = replyInFrame(frame, address, checksum, form)))
            return;
        read.answered = read.answered || ownFrame(frame, address);
    }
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

ReplyRead ReadReply(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int limitMs,
                    const ReplyForm* doubted)
{
    const QDeadlineTimer limit(std::max(limitMs, 0), Qt::PreciseTimer);
    ReplyRead read;
    QString pending;
    while (true) {
        const QString in = fromLine(port.input());
        read.heard = read.heard || !in.isEmpty();
        pending += in;
        takeReply(pending, address, checksum, form, read, doubted);
        if (read.reply)
            return read;
        if (limit.hasExpired())
            return read;
        // The windows repaint what changed (no input or other handler runs),
        // then the read sleeps on the port until something arrives or the
        // limit is up, waking now and then to repaint; the read after the
        // limit still counts.
        PaintWindows();
        port.waitForInput(int(std::min<std::int64_t>(msLeft(limit), RepaintSliceMs)));
    }
}

ReplyRead ReadReplyAfterWait(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int ms,
                             const ReplyForm* doubted)
{
    WaitMs(ms);
    ReplyRead read;
    QString pending = fromLine(port.input());
    read.heard = !pending.isEmpty();
    takeReply(pending, address, checksum, form, read, doubted);
    return read;
}

QString LateReplyGuard::moduleKey(const SerialPort& port, const QString& address)
{
    return QString::number(port.portNumber()) + u' ' + port.settings() + u' ' + address;
}

void LateReplyGuard::settle(SerialPort& port, const QString& address)
{
    const auto it = modules_.find(moduleKey(port, address));
    if (it == modules_.end())
        return;
    Mark& mark = it->second;
    // What arrives now is the late reply (or nothing): dropped.  A whole
    // frame of the module ends the wait: the unanswered command has answered.
    QString heard;
    const bool waits = mark.quietUntilMs.has_value();
    if (waits) {
        const std::int64_t until = *mark.quietUntilMs;
        mark.quietUntilMs.reset();
        for (std::int64_t left = until - tickMs(); left > 0; left = until - tickMs()) {
            heard += fromLine(port.input());
            if (holdsOwnFrame(heard, address))
                break;
            PaintWindows();
            port.waitForInput(int(std::min<std::int64_t>(left, RepaintSliceMs)));
        }
    }
    // What waits in the input now is dropped by the send: a frame of the
    // module among it is the late reply, come at last.
    heard += fromLine(port.input());
    if (holdsOwnFrame(heard, address)) {
        modules_.erase(it);
        return;
    }
    if (waits)
        mark.silent = heard.isEmpty();
}

const ReplyForm* LateReplyGuard::doubted(const SerialPort& port, const QString& address, const QString& text) const
{
    const auto it = modules_.find(moduleKey(port, address));
    if (it == modules_.end() || !it->second.unanswered)
        return nullptr;
    const QStringList& commands = it->second.commands;
    if (std::all_of(commands.begin(), commands.end(), [&](const QString& c) { return c == text; }))
        return nullptr;
    return &*it->second.unanswered;
}

void LateReplyGuard::newOpening()
{
    for (auto& [key, mark] : modules_) {
        mark.unanswered.reset();
        mark.commands.clear();
    }
}

void LateReplyGuard::ended(const SerialPort& port, const QString& address, const QString& text,
                           const ReplyForm& form, const ReplyRead& read, int limitMs)
{
    const QString key = moduleKey(port, address);
    // A whole frame of the module came: the mark goes.  A doubted frame may
    // as well have been this command's own reply (the earlier one never
    // came): no new mark, or a module that skipped one command would lose
    // every later reply of the same form.
    if (read.reply || read.answered || read.lateCame) {
        modules_.erase(key);
        return;
    }
    Mark& mark = modules_[key];
    // This command went unanswered: its reply may still come.  A reply the
    // program does not examine, or one of any text, has no form to doubt
    // by; its command still leaves the quiet wait.
    if (form.checked && form.examined && !takesAnyText(form)) {
        mark.unanswered = mark.unanswered ? *mark.unanswered | form : form;
        mark.commands << text;
    }
    if (read.heard)
        mark.silent = false;
    else if (mark.silent)
        return;  // the module has gone silent: nothing of it is on its way
    mark.quietUntilMs = tickMs() + std::max(limitMs, 0);
}

QString ExchangeReply(SerialPort& port, LateReplyGuard& guard, const QString& text, bool checksum,
                      const ReplyForm& form, int limitMs, bool afterWait)
{
    const QString address = text.mid(1, 2);
    guard.settle(port, address);
    sendCommand(port, text, checksum);
    const ReplyForm* doubted = guard.doubted(port, address, text);
    const ReplyRead read = afterWait ? ReadReplyAfterWait(port, address, checksum, form, limitMs, doubted)
                                     : ReadReply(port, address, checksum, form, limitMs, doubted);
    guard.ended(port, address, text, form, read, limitMs);
    return read.reply.value_or(QString());
}

}  // namespace zr

#include "link/Reply.h"

#include "link/Link.h"
#include "platform/Clock.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace zr {

namespace {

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

QStringList takeFrames(QString& pending)
{
    QStringList frames;
    for (qsizetype cr = pending.indexOf(u'\r'); cr >= 0; cr = pending.indexOf(u'\r')) {
        frames << pending.left(cr);
        pending.remove(0, cr + 1);
    }
    return frames;
}

bool mayBeModulesFrame(const QString& frame, const QString& address) { return ownFrame(frame, address); }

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
        port.waitForInput(int(std::min<std::int64_t>(left, WaitSliceMs)));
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

}  // namespace zr

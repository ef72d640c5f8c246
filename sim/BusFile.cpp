/*
 * Turns a text description of a bus into modules and line settings on a Bus. loadBusFile() reads
 * the file, parseBus() makes a BusSetup of it line by line, and populate() applies that setup.
 * Small readers turn each field into a value or report that it cannot be read, and parseBus() adds
 * the line number to the message. The bus is touched only after the whole text has been read
 * without error, so a bad file leaves it as it was.
 */
#include "sim/BusFile.h"

#include "sim/Factory.h"

#include <QFile>
#include <QRegularExpression>

namespace sim {

namespace {

// Only the text is put in lower case, so the lists must be given in lower case. nullopt keeps an
// unreadable word apart from a plain "off".
std::optional<bool> flag(const QString& text, const QStringList& on, const QStringList& off)
{
    const QString t = text.toLower();
    if (on.contains(t))
        return true;
    if (off.contains(t))
        return false;
    return std::nullopt;
}

// A rate counts as valid when baudCodeOf() has a code for it.
bool isRate(int baud)
{
    return !baudCodeOf(baud).isEmpty();
}

// A late-reply delay: whole milliseconds, 0 (off) up to a minute.
std::optional<int> lateDelay(const QString& text)
{
    bool ok = false;
    // toInt() clears ok for empty text, trailing letters and numbers too large for an int, so "5s"
    // is refused rather than read as 5.
    const int ms = text.toInt(&ok);
    if (!ok || ms < 0 || ms > 60000)
        return std::nullopt;
    return ms;
}

// Reply shapes named by "+": newack, proto2, code2, bare, gt, wdt2, inforce, protoinforce, reset.
bool shapesOf(const QString& text, ReplyShapes& shapes)
{
    // Flags are only ever turned on, so names add up: "newack+gt" sets two. An empty name, as in
    // "newack+", is refused. Flags set before a bad name stay set, but the caller then gives up
    // the whole text.
    for (const QString& name : text.toLower().split('+')) {
        if (name == "newack")
            shapes.ackFromNewAddress = true;
        else if (name == "proto2")
            shapes.protocolTwoChars = true;
        else if (name == "code2")
            shapes.companyCodeTwoChars = true;
        else if (name == "bare")
            shapes.digitalStateBare = true;
        else if (name == "gt")
            shapes.outputWriteGreater = true;
        else if (name == "wdt2")
            shapes.watchdogTimeTwoDigits = true;
        else if (name == "inforce")
            shapes.rateInForce = true;
        else if (name == "protoinforce")
            shapes.protocolInForce = true;
        else if (name == "reset")
            shapes.resetInForce = true;
        else
            return false;
    }
    return true;
}

// Both bounds are allowed values.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// A reply fault "CMD[:ARG][;N|;always]" of the given kind.
std::optional<ReplyFault> faultOf(ReplyFault::Kind kind, const QString& value)
{
    // Taken apart from the end: "$012:500;always" first loses ";always" (times = 0), then splits
    // at the colon into the command "$012" and the argument "500". Without a count the fault
    // applies once.
    QString text = value;
    int times = 1;
    // The last semicolon is the one that counts, so an earlier one stays part of the text before
    // it. Once there is a semicolon, a readable count must follow.
    if (const qsizetype semi = text.lastIndexOf(';'); semi >= 0) {
        const QString count = text.mid(semi + 1).toLower();
        text.truncate(semi);
        if (count == "always")
            times = 0;
        else if (const std::optional<int> n = wholeNumber(count, 1, 1000000))
            times = *n;
        else
            return std::nullopt;
    }
    // The first colon splits, so an argument may hold further colons but a command cannot. "A:"
    // has an empty argument, which is not the same as none.
    const qsizetype colon = text.indexOf(':');
    const QString command = colon < 0 ? text : text.left(colon);
    const std::optional<QString> arg = colon < 0 ? std::nullopt : std::optional<QString>(text.mid(colon + 1));
    if (command.isEmpty() || command == "*")
        return std::nullopt;
    ReplyFault f;
    f.kind = kind;
    f.command = command;
    f.times = times;
    // Each kind has its own rule for the argument: losing takes none, being late needs 1 to 60000
    // ms, NextFirst may have 0 to 60000 and takes 0 without one, and a foreign frame needs some
    // text.
    switch (kind) {
    case ReplyFault::Kind::Lose:
        if (arg)
            return std::nullopt;
        break;
    case ReplyFault::Kind::Late:
        // lateDelay() accepts 0 as "off", but a late fault of 0 ms would do nothing, so it is
        // refused here.
        if (!arg || !lateDelay(*arg) || *lateDelay(*arg) == 0)
            return std::nullopt;
        f.ms = *lateDelay(*arg);
        break;
    case ReplyFault::Kind::NextFirst:
        if (arg && !lateDelay(*arg))
            return std::nullopt;
        f.ms = arg ? *lateDelay(*arg) : 0;
        break;
    case ReplyFault::Kind::ForeignFirst:
        if (!arg || arg->isEmpty())
            return std::nullopt;
        f.foreign = *arg;
        break;
    }
    return f;
}

// The fault option `key`=`value` of a module; nullopt when `key` names none
// or its value cannot be read.
std::optional<ReplyFault> faultNamed(const QString& key, const QString& value)
{
    // The key must already be in lower case; the value keeps its case, since it carries a command.
    if (key == "lose")
        return faultOf(ReplyFault::Kind::Lose, value);
    if (key == "lateby")
        return faultOf(ReplyFault::Kind::Late, value);
    if (key == "nextfirst")
        return faultOf(ReplyFault::Kind::NextFirst, value);
    if (key == "foreign")
        return faultOf(ReplyFault::Kind::ForeignFirst, value);
    return std::nullopt;
}

// The options of a "line" entry; false when one cannot be read.
bool seededLineOf(const QStringList& options, SeededLine& line)
{
    // A seed is required, so that the faults of a run can be repeated. A known key with a bad
    // value fails its branch's test and ends in the last else, just like an unknown key.
    bool seeded = false;
    for (const QString& o : options) {
        const QString key = o.section('=', 0, 0).toLower();
        const QString value = o.section('=', 1);
        if (key == "seed") {
            bool ok = false;
            // Read as 64 bits and then checked, so that 4294967296 is refused instead of wrapping
            // to 0.
            const qulonglong seed = value.toULongLong(&ok);
            if (!ok || seed > 0xFFFFFFFFull)
                return false;
            line.seed = std::uint32_t(seed);
            seeded = true;
        } else if (key == "lose" && wholeNumber(value, 1, 1000000)) {
            line.loseEvery = *wholeNumber(value, 1, 1000000);
        } else if (key == "delay" && wholeNumber(value, 1, 1000000)) {
            line.delayEvery = *wholeNumber(value, 1, 1000000);
        } else if (key == "by" && value.count("..") == 1) {
            // "20..50" gives 20 and 50. Equal bounds are allowed and make a fixed delay.
            const std::optional<int> low = lateDelay(value.section("..", 0, 0));
            const std::optional<int> high = lateDelay(value.section("..", 1));
            if (!low || !high || *low > *high)
                return false;
            line.minMs = *low;
            line.maxMs = *high;
        } else if (key == "swap" && wholeNumber(value, 1, 1000000)) {
            line.swapEvery = *wholeNumber(value, 1, 1000000);
        } else if (key == "foreign" && wholeNumber(value, 1, 1000000)) {
            line.foreignEvery = *wholeNumber(value, 1, 1000000);
        } else if (key == "order" && (value == "keep" || value == "free")) {
            line.inOrder = value == "keep";
        } else {
            return false;
        }
    }
    // With delay set, the upper bound must be above 0, so "by=0..0" is refused. "by=0..5" passes,
    // and the bus raises a drawn 0 to 1 ms.
    return seeded && (line.delayEvery == 0 || line.maxMs > 0);
}

}  // namespace

// The whole text has to be readable, line and paced entries included, though only the modules are
// returned.
std::optional<std::vector<BusEntry>> parseBusText(const QString& text, QString* error)
{
    std::optional<BusSetup> setup = parseBus(text, error);
    if (!setup)
        return std::nullopt;
    return std::move(setup->modules);
}

// Stops at the first error and returns nothing of what was read before it. Text with only blanks
// and comments gives an empty setup, which is not an error.
std::optional<BusSetup> parseBus(const QString& text, QString* error)
{
    BusSetup setup;
    std::vector<BusEntry>& entries = setup.modules;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // A comment begins with "#" at the line's start or after a blank (a
        // "#" within a field is a command's: lose=#01+05.000).
        static const QRegularExpression comment("(^|\\s)#");
        if (const QRegularExpressionMatch c = comment.match(line); c.hasMatch())
            line.truncate(c.capturedStart());
        // Blanks and commas both separate, in any number, so a field can contain neither. The
        // carriage return of a Windows line end counts as a blank and vanishes here.
        const QStringList f = line.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        // Returns nullopt so that a caller can report and leave in one statement. Lines are
        // counted from 1, and error may be null.
        auto fail = [&](const QString& why) {
            if (error)
                *error = QString("line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        };
        // "line" and "paced" are tested before the module fields, so neither word can serve as a
        // model name.
        if (f[0].toLower() == "line") {
            SeededLine seeded;
            if (setup.line)
                return fail("a second line entry");
            if (!seededLineOf(f.mid(1), seeded))
                return fail("expected: line seed=N [lose=N] [delay=N by=MIN..MAX] [swap=N] [foreign=N] [order=keep|free]");
            setup.line = seeded;
            continue;
        }
        if (f[0].toLower() == "paced") {
            if (setup.paced)
                return fail("a second paced entry");
            // "paced" on its own hands over character by character.
            std::optional<HandOver> handOver = HandOver::characters();
            for (const QString& o : f.mid(1))
                handOver = o.section('=', 0, 0).toLower() == "handover" ? HandOver::named(o.section('=', 1))
                                                                         : std::nullopt;
            if (!handOver)
                return fail("expected: paced [handover=chars|frames|chunks:MS] (MS 1..255)");
            setup.paced = handOver;
            continue;
        }
        if (f.size() < 5)
            return fail("expected: model address baud checksum protocol");
        BusEntry e;
        e.setup.model = f[0];
        bool ok = false;
        // "0x1F" is read as 31 and "10" as ten; hexadecimal needs its prefix.
        e.setup.address = f[1].startsWith("0x", Qt::CaseInsensitive) ? f[1].mid(2).toInt(&ok, 16) : f[1].toInt(&ok);
        if (!ok || e.setup.address < 0 || e.setup.address > 255)
            return fail("address must be 0..255: " + f[1]);
        e.setup.baud = f[2].toInt(&ok);
        if (!ok || !isRate(e.setup.baud))
            return fail("baud rate must be one of 1200 .. 115200: " + f[2]);
        const std::optional<bool> cs = flag(f[3], {"on", "1", "enable", "true"}, {"off", "0", "disable", "false"});
        if (!cs)
            return fail("checksum must be on or off: " + f[3]);
        e.setup.checksum = *cs;
        const std::optional<bool> mb = flag(f[4], {"modbus", "1"}, {"ascii", "0"});
        if (!mb)
            return fail("protocol must be ascii or modbus: " + f[4]);
        e.setup.protocol = *mb ? 1 : 0;
        // Each branch tests the key and its value together, so a known key with an unreadable
        // value also ends as an unknown option. The shape branch has an empty body because
        // shapesOf() fills e.shapes within the test. Faults may be given several times and keep
        // their order.
        for (int k = 5; k < f.size(); ++k) {
            const QString key = f[k].section('=', 0, 0).toLower();
            // Everything after the first "=", so a value may itself contain one.
            const QString value = f[k].section('=', 1);
            // The length test is needed: contains() alone would accept "ne" or an empty value.
            if (key == "parity" && value.size() == 1 && QString("neo").contains(value.toLower()))
                e.parity = value.toLower()[0].toLatin1();
            else if (key == "code" && !value.isEmpty())
                e.companyCode = value;
            else if (key == "init" && flag(value, {"1", "on"}, {"0", "off"}))
                e.init = *flag(value, {"1", "on"}, {"0", "off"});
            else if (key == "late" && lateDelay(value))
                e.lateMs = *lateDelay(value);
            else if (key == "shape" && shapesOf(value, e.shapes))
                ;
            else if (const std::optional<ReplyFault> fault = faultNamed(key, value))
                e.faults.push_back(*fault);
            else
                return fail("unknown option: " + f[k]);
        }
        entries.push_back(e);
    }
    return setup;
}

// Modules are added to those already on the bus. Parity and company code are set only when the
// entry gives them, so otherwise the module keeps its own; init, late reply and shapes are set in
// any case.
void populate(Bus& bus, const std::vector<BusEntry>& entries)
{
    for (const BusEntry& e : entries) {
        Module& m = bus.add(makeModule(e.setup));
        if (e.parity)
            m.setParity(*e.parity);
        if (e.companyCode)
            m.setCompanyCode(*e.companyCode);
        m.setInit(e.init);
        m.setLateReply(e.lateMs);
        m.setShapes(e.shapes);
        for (const ReplyFault& f : e.faults)
            m.addReplyFault(f);
    }
}

// The seeded line is set even when the setup has none, which clears one set earlier. The pace is
// changed only when there is a paced entry, so without one the bus keeps its own.
void populate(Bus& bus, const BusSetup& setup)
{
    populate(bus, setup.modules);
    bus.setSeededLine(setup.line);
    if (setup.paced) {
        bus.setPaced(true);
        bus.setHandOver(*setup.paced);
    }
}

bool loadBusFile(const QString& path, Bus& bus, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = path + ": " + file.errorString();
        return false;
    }
    const std::optional<BusSetup> setup = parseBus(QString::fromUtf8(file.readAll()), error);
    if (!setup) {
        if (error)
            *error = path + ": " + *error;
        return false;
    }
    populate(bus, *setup);
    return true;
}

}  // namespace sim

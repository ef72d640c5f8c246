/*
 * Plays analog output modules on the simulated bus: a model name selects a kind, and the kind
 * decides the number of outputs, the accepted type codes and the shape of values in replies.
 * Commands arrive in handleCommand, which offers them to the host watchdog first, then matches
 * output writes, the digital input query and the per-output commands, and hands what is left to
 * Module. Writes land in out_, which the readback commands report and the store commands copy into
 * the power-on and safe values.
 */
#include "sim/OutputModule.h"

#include <QStringList>
#include <cmath>

namespace sim {

namespace {

// Spaces around the model are ignored, but case counts. The factory's check and the constructor
// both rest on this one mapping, so a model added here is accepted by both.
std::optional<OutputModule::Kind> kindOf(const QString& model)
{
    const QString m = model.trimmed();
    if (m == "6422")
        return OutputModule::Kind::Two6422;
    if (QStringList{"6421", "6421P", "6421M", "6421PM"}.contains(m))
        return OutputModule::Kind::One6421;
    if (m == "6424" || m == "6424M")
        return OutputModule::Kind::Four6424;
    if (m == "6424H" || m == "6424HM")
        return OutputModule::Kind::Four6424H;
    return std::nullopt;
}

// "12.345" or "+12.345" / "-03.500": two integer digits, three decimals.
QString fixed(double v, bool sign)
{
    // Padding to six characters supplies the leading zero: 5 becomes "5.000", then "05.000". The
    // sign is added afterwards, outside that width, and a longer number is not cut.
    QString digits = QString::number(std::fabs(v), 'f', 3).rightJustified(6, '0');
    if (sign)
        return (v < 0 ? "-" : "+") + digits;
    return v < 0 ? "-" + digits : digits;
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Seven characters is the length of "+12.345". Shorter forms pass as well, so "5" is read as
    // 5.
    if (!ok || text.isEmpty() || text.size() > 7)
        return std::nullopt;
    return v;
}

}  // namespace

bool isOutputModel(const QString& model) { return kindOf(model).has_value(); }

std::unique_ptr<Module> makeOutputModule(const ModuleSetup& setup)
{
    // This check has to come before construction, because the constructor dereferences the result
    // of kindOf without testing it.
    if (!isOutputModel(setup.model))
        return nullptr;
    return std::make_unique<OutputModule>(setup);
}

OutputModule::OutputModule(const ModuleSetup& setup) : Module(setup), kind_(*kindOf(setup.model))
{
    setTypeCode(kind_ == Kind::Two6422 ? "3F" : "30");
    if (kind_ == Kind::Four6424H) {
        setCompanyCode("8024");  // answers the soft INIT
        setRange(0, 0), setRange(1, 0), setRange(2, 0), setRange(3, 0);
    }
}

int OutputModule::outputs() const
{
    switch (kind_) {
    case Kind::Two6422:
        return 2;
    case Kind::One6421:
        return 1;
    default:
        return 4;
    }
}

void OutputModule::setEmergency(int j, bool on)
{
    // The mask keeps j in 0..3, so only status bits 3 to 6 can change; j = 2 gives 0x20. The other
    // status bits are carried over.
    const int bit = 1 << (3 + (j & 3));
    setStatus(on ? (status() | bit) : (status() & ~bit));
}

bool OutputModule::acceptsTypeCode(const QString& tt) const
{
    // These two kinds have no module-wide range to choose through TT, so only the code already set
    // is accepted.
    if (kind_ == Kind::Two6422 || kind_ == Kind::Four6424H)
        return tt == typeCode();
    // The last digit allowed after '3': 30 to 32 for the one-output line, 30 to 35 for the 6424.
    const int last = kind_ == Kind::One6421 ? 2 : 5;
    return tt.size() == 2 && tt[0] == '3' && tt[1] >= '0' && tt[1] <= QChar('0' + last);
}

QString OutputModule::valueText(double v, bool readback) const
{
    switch (kind_) {
    case Kind::Two6422:
        return fixed(v, false);
    case Kind::One6421:
        // Only this line distinguishes the two queries: 5 is "05.000" as the written value and
        // "+05.000" as the readback.
        return readback ? fixed(v, true) : fixed(v, false);
    default:
        return fixed(v, true);
    }
}

std::optional<int> OutputModule::channelOf(const QString& digit) const
{
    if (digit.size() != 1 || !digit[0].isDigit())
        return std::nullopt;
    const int ch = digit.toInt();
    // The limit follows the kind, so "2" is a channel on a 6424 but not on a 6422.
    if (ch >= outputs())
        return std::nullopt;
    return ch;
}

std::optional<QString> OutputModule::handleCommand(const QString& text)
{
    if (auto r = watchdog_.handle(*this, text))
        return r;
    const QChar prefix = text[0];
    const QString b = body(text);
    const bool perChannel = hasChannelDigit();

    if (prefix == '#') {
        // SetAnalogOutput
        QString value = b;
        // Without a channel digit the whole body is the value and goes to output 0.
        int ch = 0;
        if (perChannel) {
            const auto c = channelOf(b.left(1));
            if (!c)
                return refuse();
            ch = *c;
            value = b.mid(1);
        }
        const auto v = number(value);
        if (!v)
            return refuse();
        // After a watchdog timeout out_ keeps what it held.
        if (!HostWatchdog::timedOut(*this))
            out_[ch] = *v;
        return QString(">");
    }
    if (prefix == '@' && b.isEmpty() && kind_ == Kind::Four6424H)
        return ack() + hex2(inputs_);

    // Commands of the shape <op>[N]<rest>.
    const QString op = b.left(1);
    // With a channel digit, "913205" splits into op "9", channel "1" and rest "3205". The
    // one-output line has no such digit, so its rest starts right after op.
    QString chDigit;
    QString rest;
    if (perChannel) {
        chDigit = b.mid(1, 1);
        rest = b.mid(2);
    } else {
        rest = b.mid(1);
    }
    // An invalid channel is not refused here; it leaves ch empty, which rules out each branch
    // below and lets Module answer.
    const std::optional<int> ch = perChannel ? channelOf(chDigit) : std::optional<int>(0);

    if (prefix == '$' && op == "9" && ch && (kind_ == Kind::Two6422 || kind_ == Kind::Four6424H)) {
        if (kind_ == Kind::Two6422) {
            if (rest.isEmpty())
                return ack() + QString::number(range(*ch)) + QString::number(slew(*ch), 16).toUpper();
            // Both characters are checked before either is stored, so a refused command changes
            // nothing. "25" sets range 2 and slew 5.
            if (rest.size() != 2 || rest[0] < '0' || rest[0] > '2' || !hexValue(rest.mid(1)))
                return refuse();
            setRange(*ch, rest.left(1).toInt());
            setSlew(*ch, *hexValue(rest.mid(1)));
            return ack();
        }
        if (rest.isEmpty())
            return ack() + "3" + QString::number(range(*ch)) + "0" + QString::number(slew(*ch), 16).toUpper();
        // The '3' and '0' are fixed, with range and slew between them and at the end: "3205" is
        // range 2, slew 5. The query above answers in the same shape.
        if (rest.size() != 4 || rest[0] != '3' || rest[1] < '0' || rest[1] > '5' || rest[2] != '0'
            || !hexValue(rest.mid(3)))
            return refuse();
        setRange(*ch, rest.mid(1, 1).toInt());
        setSlew(*ch, *hexValue(rest.mid(3)));
        return ack();
    }
    if (ch && rest.isEmpty()) {
        if (prefix == '$' && op == "6")
            return ack() + valueText(out_[*ch], false);
        if (prefix == '$' && op == "8")
            return ack() + valueText(out_[*ch], true);
        if (prefix == '$' && op == "4") {
            // The command carries no value; it stores the present output, so the host must write
            // the wanted value with '#' first. The safe value below works the same way.
            powerOn_[*ch] = out_[*ch];
            return ack();
        }
        if (prefix == '~' && op == "5") {
            safe_[*ch] = out_[*ch];
            return ack();
        }
        // Reading back the stored values is answered here for the 6424H kind only; other kinds
        // fall through to Module.
        if (kind_ == Kind::Four6424H && prefix == '$' && op == "7")
            return ack() + valueText(powerOn_[*ch], false);
        if (kind_ == Kind::Four6424H && prefix == '~' && op == "4")
            return ack() + valueText(safe_[*ch], false);
    }
    if (kind_ == Kind::Four6424H && prefix == '~' && op == "8" && ch && (rest == "0" || rest == "1")) {
        setEmergency(*ch, rest == "1");
        return ack();
    }
    return Module::handleCommand(text);
}

}  // namespace sim

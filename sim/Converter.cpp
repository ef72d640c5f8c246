/*
 * Splits the bus traffic into two paths: data for the attached device and "$" commands for the
 * converter itself. isAddressedToMe() tests checksum and address first; handleCommand() relies on
 * that, strips the checksum again, and either logs the data and returns the device's text or lets
 * command() answer and then frames the reply. The address, the bus baud rate and commands not
 * known here are left to Module.
 */
#include "sim/Converter.h"

#include "link/Link.h"

namespace sim {

namespace {

const QStringList& converterModels()
{
    static const QStringList m = {"7521", "7522", "7523", "7527", "7521D", "7522D", "7523D", "7527D"};
    return m;
}

bool isRate(int rate)
{
    // A rate is accepted when baudCodeOf() has a code for it, so the bus side and the device side
    // share one set of rates.
    return !baudCodeOf(rate).isEmpty();
}

// A whole decimal number, nullopt for anything else.
std::optional<int> decimal(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // The digit test turns away signs, which toInt() would take: "+9600" gives nullopt.
    if (!ok || text.isEmpty() || !text[0].isDigit())
        return std::nullopt;
    return v;
}

}  // namespace

// Module gets its checksum turned off and the real setting stays in checksum_, because this class
// checks and adds checksums itself and must send the device's text without one.
ConverterModule::ConverterModule(const ModuleSetup& setup)
    : Module(ModuleSetup{setup.model, setup.address, setup.baud, false, 0}),
      checksum_(setup.checksum),
      id_(setup.model)
{
}

std::optional<QString> ConverterModule::bare(const QString& text) const
{
    if (!checksum_)
        return text;
    // Two checksum characters need at least one character before them.
    if (text.size() < 3)
        return std::nullopt;
    const QString b = text.left(text.size() - 2);
    if (zr::AddChecksum(b) != text)
        return std::nullopt;
    return b;
}

bool ConverterModule::isAddressedToMe(const QString& text) const
{
    const std::optional<QString> b = bare(text);
    if (!b)
        return false;
    // An empty delimiter is skipped because startsWith() holds for it on any text, and a frame
    // beginning with the bare address would pass as data.
    if (!delimiter_.isEmpty() && b->startsWith(delimiter_) && b->mid(delimiter_.size(), 2) == addressField())
        return true;
    return b->size() >= 3 && (*b)[0] == '$' && b->mid(1, 2) == addressField();
}

std::optional<QString> ConverterModule::handleCommand(const QString& text)
{
    const QString b = *bare(text);  // isAddressedToMe checked it
    if (!delimiter_.isEmpty() && b.startsWith(delimiter_) && b.mid(delimiter_.size(), 2) == addressField()) {
        const QString data = b.mid(delimiter_.size() + 2);
        sent_ << data;
        const QString answer = response_.value_or(data);
        // Nothing goes out for empty text, whether setDeviceResponse() set it or the frame had no
        // data to echo.
        if (answer.isEmpty())
            return std::nullopt;
        return answer;  // the device's own text, passed through unchanged
    }
    // Kept from before the command, since "K0" or "K1" changes checksum_ while it runs.
    const bool checksumBefore = checksum_;
    std::optional<QString> reply = command(b);
    if (reply && checksumBefore)
        reply = zr::AddChecksum(*reply);
    return reply;
}

std::optional<QString> ConverterModule::command(const QString& text)
{
    const QString aa = addressField();
    const QString ok = "!" + aa;
    const QString no = "?" + aa;
    const QString b = body(text);
    if (b.startsWith('A') && b.size() == 3) {
        const std::optional<int> nn = hexValue(b.mid(1));
        if (!nn)
            return no;
        setAddress(*nn);
        // Acknowledged from the old address, or from the new one (newack).
        return shapes().ackFromNewAddress ? "!" + hex2(*nn) : ok;
    }
    if (b.startsWith('K') && b.size() == 2) {
        if (b[1] != '0' && b[1] != '1')
            return no;
        checksum_ = b[1] == '1';  // the reply still goes out in the old framing
        return ok;
    }
    if (b.startsWith("B0")) {
        const std::optional<int> rate = decimal(b.mid(2));
        if (!rate || !isRate(*rate))
            return no;
        setBaud(*rate);  // in force at the next power-up, or at once
        if (baudAtOnce_)
            powerCycle();
        return ok;
    }
    // The bare form is the read and must be tested before the prefix form, which would refuse it
    // for its missing value; D1, P1 and O1 follow the same order.
    if (b == "B1")
        return ok + QString::number(deviceBaud_);
    if (b.startsWith("B1")) {
        const std::optional<int> rate = decimal(b.mid(2));
        if (!rate || !isRate(*rate))
            return no;
        deviceBaud_ = *rate;
        return ok;
    }
    if (b == "D1")
        return ok + QString::number(dataBits_);
    if (b.startsWith("D1")) {
        const QString v = b.mid(2);
        if (v != "7" && v != "8")
            return no;
        dataBits_ = v.toInt();
        return ok;
    }
    if (b == "P1")
        return ok + QString::number(parityCode_);
    if (b.startsWith("P1")) {
        const QString v = b.mid(2);
        if (v != "0" && v != "1" && v != "2")
            return no;
        parityCode_ = v.toInt();
        return ok;
    }
    if (b == "O1")
        return ok + QString::number(stopBits_);
    if (b.startsWith("O1")) {
        const QString v = b.mid(2);
        if (v != "1" && v != "2")
            return no;
        stopBits_ = v.toInt();
        return ok;
    }
    if (b == "D")
        return ok + delimiter_;
    if (b.startsWith('C')) {
        const QString d = b.mid(1);
        // One printable character other than a blank. The command prefixes are barred because the
        // delimiter is tried first: with "$" as delimiter, each "$" command to this address would
        // be taken as device data.
        if (d.size() != 1 || QString("$~#@%").contains(d) || d[0].unicode() < 0x21 || d[0].unicode() > 0x7E)
            return no;
        delimiter_ = d;
        return ok;
    }
    if (b == "7")
        return ok + id_;
    if (b.startsWith('6')) {
        id_ = b.mid(1);
        return ok;
    }
    if (b == "U") {
        // Copied before the clear, so a second "U" returns the bare acknowledgement until
        // setBuffer() fills it again.
        const QString r = ok + buffer_;
        buffer_.clear();
        return r;
    }
    return Module::handleCommand(text);
}

std::unique_ptr<Module> makeConverterModule(const ModuleSetup& setup)
{
    if (!converterModels().contains(setup.model))
        return nullptr;
    return std::make_unique<ConverterModule>(setup);
}

}  // namespace sim

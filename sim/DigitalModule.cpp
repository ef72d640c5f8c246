/*
 * Simulates digital inputs and outputs without a timer. sample() works out from the clock which
 * edges the moving inputs have had since the last look and brings counters, latches and levels up
 * to date together, so commands that read or clear them call it first. The plain accessors, such
 * as counter(), return what the last sample left. Outputs are a bit mask that "@" writes change,
 * and that the stored safe and power-on values replace on a time-out set here or a power-up.
 * Commands not handled here go to Module.
 */
#include "sim/DigitalModule.h"

namespace sim {

namespace {

const QStringList& genericNames()
{
    static const QStringList names = {
        "6441",   "6441M",   "6442",   "6442M",  "6443",   "6443M",   "6444",   "6444M",  "6450",
        "6450M",  "6452",    "6452M",  "6453",   "6453M",  "6460",    "6460M",  "6463",   "6463A",
        "6463B",  "6463M",   "6463AM", "6463BM", "6465",   "6465A",   "6465B",  "6465M",  "6465AM",
        "6465BM", "6466",    "6466M",  "6467",   "6467M",  "6468",    "6468M",  "6468H",  "6468HM",
        "6441D",  "6441MD",  "6442D",  "6442MD", "6443D",  "6443MD",  "6444D",  "6444MD", "6450D",
        "6450MD", "6452D",   "6452MD", "6453D",  "6453MD", "6460D",   "6460MD", "6463D",  "6463AD",
        "6463BD", "6463MD",  "6463AMD", "6463BMD", "6465D", "6465AD", "6465BD", "6465MD", "6465AMD",
        "6465BMD", "6466D",  "6466MD", "6467D",  "6467MD", "6468D",   "6468DM",
    };
    return names;
}

// Half period of input i's square wave.
qint64 halfPeriodMs(int input) { return 400 + 150 * input; }

}  // namespace

// Only the third and fourth characters count, so "6463BMD" gives code "63": eight inputs and three
// outputs. The name is not checked against genericNames(), and codes 51 and 55 have counts here
// although that list lacks them.
DigitalChannels digitalChannels(const QString& model)
{
    if (model.size() < 4)
        return {};
    const QString code = model.mid(2, 2);
    if (code == "41") return {14, 0};
    if (code == "42") return {0, 13};
    if (code == "43") return {0, 16};
    if (code == "44") return {4, 8};
    if (code == "50") return {7, 8};
    if (code == "51") return {16, 0};
    if (code == "52") return {8, 0};
    if (code == "53") return {16, 0};
    if (code == "55") return {8, 8};
    if (code == "60") return {4, 4};
    if (code == "63") return {8, 3};
    if (code == "65") return {4, 5};
    if (code == "66") return {0, 7};
    if (code == "67") return {0, 7};
    if (code == "68") return {0, 8};
    return {};
}

bool isGenericDigitalModel(const QString& model) { return genericNames().contains(model); }

std::unique_ptr<Module> makeDigitalModule(const ModuleSetup& setup)
{
    if (!isGenericDigitalModel(setup.model))
        return nullptr;
    return std::make_unique<DigitalModule>(setup);
}

DigitalModule::DigitalModule(const ModuleSetup& setup)
    : DigitalModule(setup, digitalChannels(setup.model).inputs, digitalChannels(setup.model).outputs)
{
}

// The counts are held to 0..16 because counters_ has sixteen entries.
DigitalModule::DigitalModule(const ModuleSetup& setup, int inputs, int outputs)
    : Module(setup), inputs_(qBound(0, inputs, 16)), outputs_(qBound(0, outputs, 16)),
      start_(std::chrono::steady_clock::now())
{
    setTypeCode("40");
}

// This is also the exact length an "@" write must have: four outputs take one digit, seven take
// two and thirteen take four.
int DigitalModule::outputDigits() const { return outputs_ > 8 ? 4 : outputs_ > 4 ? 2 : 1; }

// Differs from outputDigits() for four outputs or fewer, whose stored values still read as two
// digits.
int DigitalModule::storedDigits() const { return outputs_ > 8 ? 4 : 2; }

qint64 DigitalModule::elapsedMs() const
{
    // The steady clock never runs backwards, so a change of the system time cannot disturb the
    // edge counts.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

void DigitalModule::applyEdges(int from, int to)
{
    // From 0011 to 0110, input 2 rises and input 0 falls; input 1 stays high and gives no edge.
    const int rising = ~from & to & inputMask();
    const int falling = from & ~to & inputMask();
    latchHigh_ |= rising;
    latchLow_ |= falling;
    for (int i = 0; i < inputs_; ++i)
        if (rising & (1 << i))
            counters_[i] = (counters_[i] + 1) & 0xFFFF;
}

void DigitalModule::sample()
{
    // Time does not move fixed inputs; setInputs() has already counted the edges of the change.
    if (fixedInputs_)
        return;
    const qint64 now = elapsedMs();
    const qint64 then = lastSampleMs_;
    int level = 0;
    // Counts edges by arithmetic, however long the gap. For input 0 (p = 400), going from 300 ms
    // to 1300 ms gives q0 = 0 and q1 = 3: two rises (at 400 and 1200), one fall (at 800) and a
    // high level, since q1 is odd.
    for (int i = 0; i < inputs_; ++i) {
        const qint64 p = halfPeriodMs(i);
        const qint64 q0 = then / p;
        const qint64 q1 = now / p;
        // Rising edges lie at odd multiples of p, falling ones at even ones.
        const qint64 rising = (q1 + 1) / 2 - (q0 + 1) / 2;
        const qint64 falling = q1 / 2 - q0 / 2;
        if (rising > 0) {
            latchHigh_ |= 1 << i;
            counters_[i] = int((counters_[i] + rising) & 0xFFFF);
        }
        if (falling > 0)
            latchLow_ |= 1 << i;
        if (q1 % 2)
            level |= 1 << i;
    }
    lastInputs_ = level;
    // The next call starts here, so no edge is counted twice.
    lastSampleMs_ = now;
}

int DigitalModule::inputState()
{
    sample();
    return lastInputs_;
}

void DigitalModule::setInputs(std::optional<int> mask)
{
    // Brings moving inputs up to the present, so that applyEdges() below compares the new mask
    // with the levels of this moment.
    sample();
    if (!mask) {
        fixedInputs_.reset();
        // Leaves out the time spent fixed; otherwise the next sample would count the toggles of
        // that whole period as edges.
        lastSampleMs_ = elapsedMs();
        return;
    }
    const int next = *mask & inputMask();
    applyEdges(lastInputs_, next);
    lastInputs_ = next;
    fixedInputs_ = next;
}

void DigitalModule::setWatchdogTimeout(bool on)
{
    if (on) {
        HostWatchdog::timeOut(*this);
        outputs_state_ = safe_;
    } else {
        // Clearing the status leaves the safe value on the outputs until something else sets them.
        setStatus(status() & ~0x04);
    }
}

void DigitalModule::powerCycle()
{
    Module::powerCycle();
    // Whatever was on the outputs is lost here unless "~5P" or setPowerOnValue() stored it before.
    outputs_state_ = powerOn_;
    setStatus(status() & ~0x04);
}

QString DigitalModule::hexDigits(int value, int digits) const
{
    return QString("%1").arg(value, digits, 16, QChar('0')).toUpper().right(digits);
}

// "!" + four hex characters + "00": DO then DI for modules with both, the
// one kind alone otherwise (four digits above eight channels, else two and "00").
// With ReplyShapes::digitalStateBare: "!" and the model's own fields alone.
QString DigitalModule::stateReply(int diBits)
{
    // The result has four characters: outputs 05 with inputs 7F give "057F", and eight inputs
    // alone at 81 give "8100". The bits passed in may be levels or a latch mask, so "$6", "$L0"
    // and "$L1" share one shape.
    QString data;
    if (inputs_ > 0 && outputs_ > 0)
        data = hexDigits(outputs_state_, 2) + hexDigits(diBits, 2);
    else if (outputs_ > 0)
        data = outputs_ > 8 ? hexDigits(outputs_state_, 4) : hexDigits(outputs_state_, 2) + "00";
    else
        data = inputs_ > 8 ? hexDigits(diBits, 4) : hexDigits(diBits, 2) + "00";
    return bareOrFilled(data);
}

QString DigitalModule::bareOrFilled(const QString& fields) const
{
    if (!shapes().digitalStateBare)
        return "!" + fields + "00";
    // The fields are four characters; one kind of eight channels or fewer
    // has two of them and "00" after.
    const bool one = inputs_ == 0 || outputs_ == 0;
    // In the bare shape "8100" from eight inputs becomes "!81", while "057F" from a module with
    // both kinds becomes "!057F".
    const int channels = std::max(inputs_, outputs_);
    return "!" + (one && channels <= 8 ? fields.left(2) : fields);
}

std::optional<QString> DigitalModule::handleCommand(const QString& text)
{
    if (auto r = watchdog_.handle(*this, text))
        return r;
    const QChar prefix = text[0];
    const QString b = body(text);
    // Takes one hex digit below the input count: with seven inputs "6" is accepted and "7" is not,
    // and with no inputs nothing is.
    const auto inputNumber = [this](const QString& digit) -> std::optional<int> {
        const std::optional<int> n = digit.size() == 1 ? hexValue(digit) : std::nullopt;
        if (!n || *n >= inputs_)
            return std::nullopt;
        return n;
    };

    if (prefix == '$') {
        if (b == "6") {
            const int di = inputState();
            return stateReply(di);
        }
        if ((b == "L1" || b == "L0") && inputs_ > 0) {
            sample();
            return stateReply(b == "L1" ? latchHigh_ : latchLow_);
        }
        if (b == "C" && inputs_ > 0) {
            // Sampling before the clear uses up the edges so far; otherwise the next sample would
            // latch edges from before the clear.
            sample();
            latchHigh_ = 0;
            latchLow_ = 0;
            return ack();
        }
        if (b.size() == 2 && b[0] == 'C') {
            const std::optional<int> n = inputNumber(b.mid(1));
            if (!n)
                return refuse();
            // Sampled first for the same reason: older edges must not count after the reset.
            sample();
            counters_[*n] = 0;
            return ack();
        }
    } else if (prefix == '#') {
        if (const std::optional<int> n = inputNumber(b)) {
            sample();
            return ack() + QString("%1").arg(counters_[*n], 5, 10, QChar('0'));
        }
        return refuse();
    } else if (prefix == '@') {
        // The length must match exactly, so a module with four outputs takes "F" but refuses "0F".
        if (outputs_ == 0 || b.size() != outputDigits())
            return refuse();
        const std::optional<int> v = hexValue(b);
        if (!v)
            return refuse();
        // Logged as received, before masking and before the time-out check, so a write that
        // changes no output is listed and acknowledged too.
        outputWrites_ << b;
        // With the time-out status set the outputs keep their safe value.
        if (!watchdogTimedOut())
            outputs_state_ = *v & outputMask();
        return outputAck();
    } else if (prefix == '~') {
        if (outputs_ > 0) {
            if (b == "4P")
                return ack() + hexDigits(powerOn_, storedDigits());
            if (b == "4S")
                return ack() + hexDigits(safe_, storedDigits());
            // The present outputs become the stored value, so a host writes the wanted pattern
            // with "@" first and then sends "5P" or "5S".
            if (b == "5P") {
                powerOn_ = outputs_state_;
                return ack();
            }
            if (b == "5S") {
                safe_ = outputs_state_;
                return ack();
            }
        }
    }
    return Module::handleCommand(text);
}

}  // namespace sim

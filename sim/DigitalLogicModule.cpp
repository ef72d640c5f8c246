/*
 * Gives a digital module counters that follow either input edge. The base class counts rising
 * edges only, so track() compares its counters and levels with those of the last look and adds the
 * edges of the chosen kind to counts_. The functions here that read or change a count or the
 * counting edge call track() first, so earlier edges are settled under the old setting. Commands
 * not taken here go on to DigitalModule.
 */
#include "sim/DigitalLogicModule.h"

namespace sim {

namespace {

QString hexOf(int value, int digits) { return QString("%1").arg(value, digits, 16, QChar('0')).toUpper().right(digits); }

}  // namespace

bool isDigitalLogicModel(const QString& model)
{
    return model == "6451" || model == "6451M" || model == "6455" || model == "6455M";
}

std::unique_ptr<Module> makeDigitalLogicModule(const ModuleSetup& setup)
{
    if (!isDigitalLogicModel(setup.model))
        return nullptr;
    return std::make_unique<DigitalLogicModule>(setup);
}

DigitalLogicModule::DigitalLogicModule(const ModuleSetup& setup)
    : DigitalModule(setup, setup.model.startsWith("6451") ? 16 : 8, setup.model.startsWith("6451") ? 0 : 8)
{
    seenLevels_ = inputState();
}

void DigitalLogicModule::track()
{
    // This must come before the counters are read: it samples the inputs, and the base counter()
    // does not.
    const int levels = inputState();
    for (int i = 0; i < inputs(); ++i) {
        // The qualified name is needed: this class's own counter() calls track() and would recurse
        // without end.
        const int total = DigitalModule::counter(i);
        // The mask handles the 16-bit wrap: from 65535 to 2 gives 3 rising edges.
        const int rising = (total - seenRising_[i]) & 0xFFFF;
        // Edges alternate: falling = rising + (level before) - (level now).
        const int before = (seenLevels_ >> i) & 1;
        const int now = (levels >> i) & 1;
        // For example, two rises between a high level and a low one mean 2 + 1 - 0 = 3 falls.
        const int edges = countsRising() ? rising : rising + before - now;
        counts_[i] = (counts_[i] + edges) & 0xFFFF;
        seenRising_[i] = total;
    }
    seenLevels_ = levels;
}

void DigitalLogicModule::setCountsRising(bool rising)
{
    track();
    setDataFormat(rising ? (dataFormat() | 0x80) : (dataFormat() & ~0x80));
}

int DigitalLogicModule::counter(int input)
{
    track();
    return counts_.at(input & 0xF);
}

void DigitalLogicModule::setCounter(int input, int value)
{
    track();
    counts_.at(input & 0xF) = value & 0xFFFF;
}

std::optional<int> DigitalLogicModule::inputNumber(const QString& digit) const
{
    const std::optional<int> n = digit.size() == 1 ? hexValue(digit) : std::nullopt;
    if (!n || *n >= inputs())
        return std::nullopt;
    return n;
}

// "n1": the setting := n (0 or 1).
std::optional<QString> DigitalLogicModule::setLogic(const QString& value, int& setting)
{
    // "01" stores 0 and "11" stores 1; "10" is refused and leaves the setting alone.
    if (value.size() != 2 || (value[0] != '0' && value[0] != '1') || value[1] != '1')
        return refuse();
    setting = value[0] == '1' ? 1 : 0;
    return ack();
}

std::optional<QString> DigitalLogicModule::handleCommand(const QString& text)
{
    // Every command first counts the edges since the last one, under the
    // counting edge in force until now.
    track();
    const QChar prefix = text[0];
    const QString b = body(text);

    if (prefix == '~') {
        // The bare query is tested before the prefix, or it would reach setLogic() with an empty
        // value and be refused.
        if (b == "X3")
            return ack() + QString::number(ledLogic_);
        if (b.startsWith("X3"))
            return setLogic(b.mid(2), ledLogic_);
        if (b == "D")
            return ack() + QString::number(activeLevel_);
        if (b.startsWith("D"))
            return setLogic(b.mid(1), activeLevel_);
    } else if (prefix == '$' && b == "6") {
        const int mask = inputs() >= 16 ? 0xFFFF : (1 << inputs()) - 1;
        // The mask drops the bits above the inputs that the inversion sets: with eight inputs,
        // levels 05 read as FA.
        const int active = activeLevel_ ? seenLevels_ : (~seenLevels_ & mask);
        const QString data = outputs() > 0 ? hexOf(outputState(), 2) + hexOf(active, 2) : hexOf(active, 4);
        return bareOrFilled(data);
    } else if (prefix == '#') {
        if (const std::optional<int> n = inputNumber(b))
            return ack() + QString("%1").arg(counts_[*n], 5, 10, QChar('0'));
        return refuse();
    } else if (prefix == '$' && b.size() == 2 && b[0] == 'C') {
        const std::optional<QString> reply = DigitalModule::handleCommand(text);
        if (const std::optional<int> n = inputNumber(b.mid(1)); n && reply && reply->startsWith('!')) {
            // The base has just zeroed its own counter, so the remembered value must follow. A
            // stale 7 against 0 would make the next track() add 65529 edges.
            counts_[*n] = 0;
            seenRising_[*n] = DigitalModule::counter(*n);
        }
        return reply;
    }
    return DigitalModule::handleCommand(text);
}

}  // namespace sim

/*
 * Adds an excitation voltage, and a channel choice on two-channel models, to the alarm module.
 * handleCommand() offers "$" commands to excitationCommand(), then takes the "@" mapping forms,
 * and leaves the rest to AlarmModule. The present voltage and the start-up one are separate: "$7"
 * sets the first, "$S" copies it to the second, and powerCycle() copies it back.
 */
#include "sim/ExcitationModule.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {

const QStringList kSingleModels = {"6416P"};
const QStringList kTwoChannelModels = {"6416", "6416D"};

}  // namespace

AlarmProfile excitationProfile(bool mapping)
{
    AlarmProfile p;
    p.ranges = {
        {"00", -15, 15, 2},   {"01", -50, 50, 2},   {"02", -100, 100, 3}, {"03", -500, 500, 3},
        {"04", -1, 1, 1},     {"05", -2.5, 2.5, 1}, {"06", -20, 20, 2},
    };
    p.mapping = mapping;
    p.dollarMapping = false;
    p.outputCount = 4;
    return p;
}

std::unique_ptr<Module> makeExcitationModule(const ModuleSetup& setup)
{
    if (kSingleModels.contains(setup.model))
        return std::make_unique<ExcitationModule>(setup, 1);
    if (kTwoChannelModels.contains(setup.model))
        return std::make_unique<ExcitationModule>(setup, 2);
    return nullptr;
}

ExcitationModule::ExcitationModule(const ModuleSetup& setup, int channels)
    : AlarmModule(setup, excitationProfile(channels == 1)), channels_(channels)
{
}

double ExcitationModule::reading() const
{
    // A fixed reading wins over the moving one. The index is 0 or 1, since setChannel() and "$3"
    // store nothing else.
    if (const auto& fixed = channelFixed_[channel_])
        return *fixed;
    if (channel_ == 0)
        return AlarmModule::reading();
    // One turn takes 13 seconds; with a range high of 50 the reading swings between 20 and -20.
    const double phase = 2 * std::numbers::pi * (double(elapsedMs()) / 13000.0);
    return 0.4 * range().high * std::cos(phase);
}

void ExcitationModule::powerCycle()
{
    AlarmModule::powerCycle();
    volts_ = startup_;
}

std::optional<QString> ExcitationModule::excitationCommand(const QString& b)
{
    if (b == "6")
        return ack() + (voltsReply_.isEmpty() ? alarmField(volts_, 2) : voltsReply_);
    if (b.startsWith('7')) {
        const QString field = b.mid(1);
        const auto v = alarmFieldValue(field);
        // Both ends, 0 and 10, are accepted. A refused field changes neither the voltage nor the
        // list of writes.
        if (!v || *v < 0 || *v > 10)
            return refuse();
        volts_ = *v;
        excitationWrites_ << field;
        return ack();
    }
    if (b == "S") {
        startup_ = volts_;
        ++stores_;
        return ack();
    }
    // On a single-channel model "3" is not taken here and goes on to AlarmModule.
    if (channels_ == 2 && b.startsWith('3')) {
        if (b == "3")
            return ack() + QString::number(channel_);
        if (b == "30" || b == "31") {
            channel_ = b == "31" ? 1 : 0;
            channelSelects_ << b.mid(1);
            return ack();
        }
        return refuse();
    }
    // Tells handleCommand() that the command is not one of these, which is different from a
    // refusal.
    return std::nullopt;
}

std::optional<QString> ExcitationModule::handleCommand(const QString& text)
{
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '$' && !b.isEmpty()) {
        if (auto r = excitationCommand(b))
            return r;
    }
    // The mapping in its "@" forms: @AA6 / @AA7 read source / target, with two
    // fields they set them; @AAA reads the enable, @AAAn sets it.
    if (prefix == '@' && profile().mapping && !b.isEmpty()) {
        // The bare "6" and "7" must be tested first, because they read under the codes '3' and
        // '5', while the longer forms set under their own letter. A bare "A" passes on with an
        // empty rest.
        if (b == "6")
            return mappingCommand('3', {});
        if (b == "7")
            return mappingCommand('5', {});
        if (b[0] == '6' || b[0] == '7' || b[0] == 'A')
            return mappingCommand(b[0], b.mid(1));
    }
    return AlarmModule::handleCommand(text);
}

}  // namespace sim

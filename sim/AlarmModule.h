#pragma once
// The simulated single-channel analog input modules with alarms: one analog
// input, one digital input with an event counter, two (or four) digital outputs, a high
// and a low alarm limit with the alarm modes off / momentary / latch, an LED
// display, power-on and safe output values, a host watchdog, and on some
// models a linear mapping of the reading.
//
// What varies between the models is an AlarmProfile (input ranges, mapping,
// the LED value command letter, the number of outputs); makeAlarmModule()
// knows the profile of each model it builds (sim/ExcitationModule.h builds
// the excitation models on it).  Commands and replies: sim/PROTOCOL.md, "Single-channel
// analog input modules with alarms".
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// One input range: type code, limits in engineering units, and the integer
// digits of its seven-character engineering text ("+01.234" has 2).
struct AlarmRange {
    QString code;
    double low = 0;
    double high = 0;
    int intDigits = 2;
};

struct AlarmProfile {
    std::vector<AlarmRange> ranges;  // accepted type codes; the first is the default
    bool mapping = false;            // $AA3 $AA5 $AAA $AAAn $AA6 $AA7
    // The mapping commands are answered here with prefix "$"; a family with
    // other forms of them clears this and calls mappingCommand() itself.
    bool dollarMapping = true;
    QChar ledValueLetter = '9';      // SetLedValue is "$AA" + letter + value
    // Digital outputs: 2 (DO0, DO1) or 4 (DO0..DO3).  With four, @AADO takes
    // a pair code ("0" + 0..3 for DO0/DO1, "1" + 0..3 for DO2/DO3) and the
    // power-on and safe values are "00".."0F".
    int outputCount = 2;
};

// A sign and six characters with `intDigits` digits before the point:
// "+01.234", "-123.45", "+00005.".
QString alarmField(double value, int intDigits);
// The number of a seven-character field (a sign, then a number); nullopt
// for any other text.
std::optional<double> alarmFieldValue(const QString& text);

// The voltage and current ranges 08..0D, with or without linear mapping.
AlarmProfile voltageAlarmProfile(bool mapping);
// The millivolt, volt and current ranges 00..06 and the thermocouple types
// 0E..16 (J, K, T, E, R, S, B, N, C) of the 6411, whose LED value command is
// "$AAZ"; no mapping.
AlarmProfile millivoltAlarmProfile();

class AlarmModule : public Module {
public:
    AlarmModule(const ModuleSetup& setup, AlarmProfile profile);

    const AlarmProfile& profile() const { return profile_; }

    // ---- Analog input ----
    // Fixes the reading (engineering units of the range); nullopt lets it
    // move (a sine of period 8 s around the middle of the range, over 60 %
    // of its span).
    void setReading(std::optional<double> value) { fixed_ = value; }
    virtual double reading() const;
    // What #AA answers after ">": the reading (mapped when the mapping is
    // on) in the data format of FF bits 3..0.
    QString readingText() const;

    // ---- Digital input and event counter ----
    // The input now; a rising edge since the last look adds one to the
    // counter.  Unless fixed, the input toggles every 700 ms.
    bool input();
    void setInput(std::optional<bool> on);
    int eventCount() const { return counter_; }
    void setEventCount(int n) { counter_ = n & 0xFFFF; }

    // ---- Digital outputs (bit i DOi) ----
    // The outputs now: the safe value during a host-watchdog time-out, the
    // alarm outputs while an alarm mode is on, else the last write.
    int outputs() const;
    void setOutputs(int value) { outputs_ = value & outputMask(); }
    // Every pair code received by @AADO, in order.
    const QStringList& outputWrites() const { return outputWrites_; }
    int powerOnValue() const { return powerOn_; }
    void setPowerOnValue(int v) { powerOn_ = v & outputMask(); }
    int safeValue() const { return safe_; }
    void setSafeValue(int v) { safe_ = v & outputMask(); }

    // ---- Alarms ----
    // 0 off, 1 momentary, 2 latch.  While on, DO1 is the high alarm (reading
    // above the high limit) and DO0 the low alarm (below the low limit); a
    // latch alarm stays on until the mode is set again.
    int alarmMode() const { return mode_; }
    void setAlarmMode(int mode);
    // The limits as the module holds them: a sign and six characters.
    const QString& highLimit() const { return high_; }
    const QString& lowLimit() const { return low_; }
    void setHighLimit(const QString& text) { high_ = text; }
    void setLowLimit(const QString& text) { low_ = text; }
    // Every alarm command received (EAM, EAL, DA), in order.
    const QStringList& alarmCommands() const { return alarmCommands_; }

    // ---- LED display ----
    bool hasLed() const { return hasLed_; }
    void setHasLed(bool on) { hasLed_ = on; }   // without one, $AA8 gets no reply
    int ledSource() const { return ledSource_; }
    void setLedSource(int s) { ledSource_ = s; }
    const QString& ledValue() const { return ledValue_; }

    // ---- Linear mapping (profiles with mapping) ----
    bool mappingEnabled() const { return mapOn_; }
    void setMappingEnabled(bool on) { mapOn_ = on; }
    // Seven-character fields as $AA3 / $AA5 answer them.
    QString sourceLow() const { return srcLow_; }
    QString sourceHigh() const { return srcHigh_; }
    QString targetLow() const { return tgtLow_; }
    QString targetHigh() const { return tgtHigh_; }
    void setSource(const QString& low, const QString& high) { srcLow_ = low; srcHigh_ = high; }
    void setTarget(const QString& low, const QString& high) { tgtLow_ = low; tgtHigh_ = high; }
    // Every SetMappingEnable digit received, in order.
    const QStringList& mappingSwitches() const { return mappingSwitches_; }

    // ---- Host watchdog ----
    HostWatchdog& watchdog() { return watchdog_; }
    // Sets or clears the time-out status (bit 0x04); while set the outputs
    // show the safe value and output writes change nothing.
    void setWatchdogTimeout(bool on);

    // Power-up: the power-on value comes on the outputs, the time-out clears.
    void powerCycle() override;

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;
    // A mapping command by its letter in the "$" forms: '3' read source, '5'
    // read target, 'A' read (no data) or set the enable, '6' / '7' set the
    // source / target (two fields).
    std::optional<QString> mappingCommand(const QChar letter, const QString& data);
    qint64 elapsedMs() const;
    const AlarmRange& range() const;

private:
    int outputMask() const { return (1 << profile_.outputCount) - 1; }
    bool isOutputCode(const QString& text) const;
    bool isValueCode(const QString& text) const;
    std::optional<double> limitValue(const QString& text) const;
    std::optional<QString> alarmCommand(const QString& b);
    void sampleInput();
    void updateAlarm();

    AlarmProfile profile_;
    std::chrono::steady_clock::time_point start_;
    std::optional<double> fixed_;

    std::optional<bool> fixedInput_;
    bool lastInput_ = false;
    int counter_ = 0;

    int outputs_ = 0;
    int powerOn_ = 0;
    int safe_ = 0;
    QStringList outputWrites_;

    int mode_ = 0;
    int latched_ = 0;
    QString high_;
    QString low_;
    QStringList alarmCommands_;

    bool hasLed_ = true;
    int ledSource_ = 1;
    QString ledValue_ = "+00000.";

    bool mapOn_ = false;
    QString srcLow_, srcHigh_;
    QString tgtLow_ = "-19999.", tgtHigh_ = "+19999.";
    QStringList mappingSwitches_;

    HostWatchdog watchdog_;
};

// The module of `setup.model` when it is one of this family's models (6412,
// 6412D, 6412FD; with mapping 6414, 6414D, 6414FD; the millivolt and
// thermocouple model 6411), else nullptr.
std::unique_ptr<Module> makeAlarmModule(const ModuleSetup& setup);

}  // namespace sim

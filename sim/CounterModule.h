#pragma once
// The simulated two-channel counter / frequency modules: 6480, 6480D, 6480R,
// 6480RD, 6480S, and with the Modbus protocol 6480RM and 6480SM.
//
// Two inputs (TTL or photo), each counted by a 32-bit counter with a preset
// and a maximum count and a counting status (stopped or counting), or, in
// frequency mode (type code 51), measured in hertz over a gate time of 0.1 s
// or 1.0 s (bit 2 of FF).  The input stage has a high and a low trigger level
// and a minimum pulse width for each level.  Two alarms drive the two digital
// outputs; an LED display shows a channel or a value the host sends; a host
// watchdog.  Commands and replies: sim/PROTOCOL.md, "Counter / frequency
// modules".
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace sim {

class CounterModule : public Module {
public:
    explicit CounterModule(const ModuleSetup& setup);

    // ---- Mode (type code 50 counter, 51 frequency) ----
    bool frequencyMode() const { return typeCode() == "51"; }
    // Bit 2 of FF: the frequency gate time, 0 = 0.1 s, 1 = 1.0 s.
    bool longGate() const { return (dataFormat() & 0x04) != 0; }
    // Counter gate mode: 0 low, 1 high, 2 none.
    int gateMode() const { return gateMode_; }
    void setGateMode(int mode) { gateMode_ = mode; }

    // ---- Counters (channel 0, 1) ----
    // The count now; it moves at the channel's rate while counting, and wraps
    // to the preset count once it passes the maximum count.
    quint32 count(int ch) const;
    // Sets the count now (it goes on moving from there while counting).
    void setCount(int ch, quint32 value);
    // Counts a second while counting; 0 holds the count still.
    void setCountRate(int ch, double perSecond);
    bool counting(int ch) const { return counting_[ch & 1]; }
    void setCounting(int ch, bool on);
    quint32 presetCount(int ch) const { return preset_[ch & 1]; }
    void setPresetCount(int ch, quint32 v) { preset_[ch & 1] = v; }
    quint32 maxCount(int ch) const { return max_[ch & 1]; }
    void setMaxCount(int ch, quint32 v) { max_[ch & 1] = v; }

    // ---- Frequencies (frequency mode) ----
    // The measured frequency in Hz: a sine around 1000 Hz (channel 0) or
    // 50 Hz (channel 1) of period 8 s unless fixed, rounded to 10 Hz with the
    // 0.1 s gate.
    quint32 frequency(int ch) const;
    void setFrequency(int ch, std::optional<quint32> hz) { fixedHz_[ch & 1] = hz; }
    // What #AAN answers after ">": the count or the frequency, 8 hex digits.
    QString valueText(int ch) const;

    // ---- Input stage ----
    // Signal mode code 0..3: 0 both TTL, 1 both photo, 2 ch0 TTL ch1 photo,
    // 3 ch0 photo ch1 TTL.
    int signalMode() const { return signalMode_; }
    void setSignalMode(int code) { signalMode_ = code; }
    // Trigger levels in tenths of a volt, 0..50.
    int highLevel() const { return highLevel_; }
    int lowLevel() const { return lowLevel_; }
    void setLevels(int high, int low) { highLevel_ = high; lowLevel_ = low; }
    // Minimum pulse widths in microseconds, 2..65535.
    int highWidth() const { return highWidth_; }
    int lowWidth() const { return lowWidth_; }
    void setWidths(int high, int low) { highWidth_ = high; lowWidth_ = low; }

    // ---- Alarms and digital outputs ----
    // Alarm mode 0: one alarm per channel (enabledMask bit N: channel N's
    // alarm, on while the channel's value is above its limit; DO N).
    // Alarm mode 1: one alarm on channel 0, off / momentary / latch
    // (alarmState 0 / 1 / 2), with a high limit (limit 0, DO0) and a
    // high-high limit (limit 1, DO1).
    int alarmMode() const { return alarmMode_; }
    void setAlarmMode(int mode) { alarmMode_ = mode; alarmState_ = 0; latched_ = 0; }
    // What @AADI reports at character 4.
    int alarmState() const { return alarmState_; }
    void setAlarmState(int state) { alarmState_ = state; latched_ = 0; }
    quint32 limit(int n) const { return limit_[n & 1]; }
    void setLimit(int n, quint32 v) { limit_[n & 1] = v; }
    // The outputs now (bit 0 DO0, bit 1 DO1): the alarm outputs while an alarm
    // is enabled, else the last write.
    int outputs() const;
    void setOutputs(int value) { outputs_ = value & 3; }
    // Every code received by @AADO, in order.
    const QStringList& outputWrites() const { return outputWrites_; }

    // ---- LED display ----
    // Without one, $AA8 and $AA9 get no reply.  Every model answers by default.
    bool hasLed() const { return hasLed_; }
    void setHasLed(bool on) { hasLed_ = on; }
    int ledSource() const { return ledSource_; }
    void setLedSource(int s) { ledSource_ = s; }
    const QString& ledValue() const { return ledValue_; }

    // ---- Brand probe ($AA4) ----
    // Off: $AA4 gets no reply.
    void setBrandReply(bool on) { brandReply_ = on; }

    // ---- Host watchdog ----
    HostWatchdog& watchdog() { return watchdog_; }
    void setWatchdogTimeout(bool on) { setStatus(on ? (status() | 0x04) : (status() & ~0x04)); }

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;

private:
    using Clock = std::chrono::steady_clock;
    double seconds(Clock::time_point since) const;
    quint32 wrapped(int ch, qint64 raw) const;
    void updateAlarm() const;
    std::optional<QString> dollarCommand(const QString& b);
    std::optional<QString> atCommand(const QString& b);

    Clock::time_point start_;
    int gateMode_ = 1;
    std::array<qint64, 2> base_{0, 0};
    std::array<Clock::time_point, 2> baseTime_;
    std::array<double, 2> rate_{10.0, 1.0};
    std::array<bool, 2> counting_{true, true};
    std::array<quint32, 2> preset_{0, 0};
    std::array<quint32, 2> max_{0xFFFFFFFFu, 0xFFFFFFFFu};
    std::array<std::optional<quint32>, 2> fixedHz_;

    int signalMode_ = 0;
    int highLevel_ = 24;
    int lowLevel_ = 8;
    int highWidth_ = 10;
    int lowWidth_ = 10;

    int alarmMode_ = 0;
    int alarmState_ = 0;
    std::array<quint32, 2> limit_{1000, 2000};
    mutable int latched_ = 0;
    int outputs_ = 0;
    QStringList outputWrites_;

    bool hasLed_ = true;
    int ledSource_ = 0;
    QString ledValue_ = "00000.";
    bool brandReply_ = true;

    HostWatchdog watchdog_;
};

// Whether the model is one of the counter line's names.
bool isCounterModel(const QString& model);

// The module of `setup.model` when it is a counter model, else nullptr.
std::unique_ptr<Module> makeCounterModule(const ModuleSetup& setup);

}  // namespace sim

#pragma once
// The host watchdog of a simulated module.
//
// A module with a host watchdog holds whether it is on and its time in tenths
// of a second, and reports a time-out in bit 2 of its status (ReadModuleStatus
// ~AA0 answers "!AA04").  The commands:
//   ~AA1      ClearHostWatchdogStatus: clears the time-out bit       -> !AA
//   ~AA2      ReadHostWatchdog                                       -> !AAEVV
//             (the 6412 family answers !AAVVE: the time comes first)
//   ~AA3EVV   SetHostWatchdog: E "0"/"1", VV two hex digits          -> !AA, ?AA when malformed
// A family embeds a HostWatchdog and asks it first in handleCommand():
//
//   if (auto r = watchdog_.handle(*this, text)) return r;
//
// The time-out itself is a test knob (timeOut()); the simulator does not run
// the host watchdog's timer.
#include "sim/Module.h"

#include <QString>
#include <memory>
#include <optional>

namespace sim {

class HostWatchdog {
public:
    enum class Layout { EnableFirst, TimeFirst };
    explicit HostWatchdog(Layout layout = Layout::EnableFirst) : layout_(layout) {}

    bool enabled() const { return enabled_; }
    int tenths() const { return tenths_; }
    void set(bool on, int tenths) { enabled_ = on; tenths_ = tenths & 0xFF; }

    // The host stopped talking for longer than the time: sets the time-out bit.
    static void timeOut(Module& module) { module.setStatus(module.status() | 0x04); }
    static bool timedOut(const Module& module) { return (module.status() & 0x04) != 0; }

    // Answers a host-watchdog command addressed to `module`; nullopt for any
    // other command (the family goes on with its own).
    std::optional<QString> handle(Module& module, const QString& text);

private:
    Layout layout_;
    bool enabled_ = false;
    int tenths_ = 0;
};

// A module that answers the common commands and the host-watchdog commands.
class WatchdogModule : public Module {
public:
    explicit WatchdogModule(const ModuleSetup& setup);
    HostWatchdog& watchdog() { return watchdog_; }

protected:
    std::optional<QString> handleCommand(const QString& text) override;

private:
    HostWatchdog watchdog_;
};

// Whether the model's dialog has a host watchdog.
bool hasHostWatchdog(const QString& model);
// The reply layout of ReadHostWatchdog for the model (TimeFirst for 6412, 6412D, 6412FD).
HostWatchdog::Layout watchdogLayoutOf(const QString& model);
// A WatchdogModule for a model with a host watchdog, else nullptr.  The
// factory asks it after every family, so it builds only the models that no
// family of their own builds yet.
std::unique_ptr<Module> makeWatchdogModule(const ModuleSetup& setup);

}  // namespace sim

/*
 * Answers the host-watchdog commands of a simulated module and decides which models have them. The
 * on/off flag and the time live in HostWatchdog, while the time-out bit lives in the module's own
 * status. WatchdogModule offers a command to its watchdog first and passes on to Module what that
 * leaves unanswered.
 */
#include "sim/Watchdog.h"

#include <QStringList>

namespace sim {

std::optional<QString> HostWatchdog::handle(Module& module, const QString& text)
{
    // The command starts after '~' and two address characters, which are not compared here;
    // replies carry the module's own address field.
    if (text.size() < 4 || text[0] != '~')
        return std::nullopt;
    const QString aa = module.addressField();
    const QString b = text.mid(3);
    if (b == "1") {
        // Only bit 2 goes, so a status of 0x05 becomes 0x01.
        module.setStatus(module.status() & ~0x04);
        return "!" + aa;
    }
    if (b == "2") {
        const QString e = enabled_ ? "1" : "0";
        // With the watchdog on and 100 tenths, this gives "!AA641", or "!AA64" for a shape whose
        // reply has no flag; the other layout gives "!AA164".
        if (layout_ == Layout::TimeFirst)
            return "!" + aa + hex2(tenths_) + (module.shapes().watchdogTimeTwoDigits ? QString() : e);
        return "!" + aa + e + hex2(tenths_);
    }
    // "3164" sets on and 0x64, 100 tenths. Anything else starting with '3' is answered "?AA" and
    // changes nothing.
    if (b.startsWith('3')) {
        const QString e = b.mid(1, 1);
        const std::optional<int> vv = hexValue(b.mid(2));
        if (b.size() != 4 || (e != "0" && e != "1") || !vv)
            return "?" + aa;
        set(e == "1", *vv);
        return "!" + aa;
    }
    return std::nullopt;
}

WatchdogModule::WatchdogModule(const ModuleSetup& setup)
    : Module(setup), watchdog_(watchdogLayoutOf(setup.model))
{
}

std::optional<QString> WatchdogModule::handleCommand(const QString& text)
{
    if (auto r = watchdog_.handle(*this, text))
        return r;
    return Module::handleCommand(text);
}

bool hasHostWatchdog(const QString& model)
{
    // Split once, on the first call; names must match exactly, case included.
    static const QStringList models = QString(
        "6411 6413 6417 6417F 6418 6418M 6418BL 6418BM 6419 6419M 6417M 6417FM 6417H 6417HM "
        "6433 6433M 6436 6433P 6433PM 6436P 6436PM 6436M 6436H 6436HM 6412 6412D 6412FD 6414 6414D 6414FD "
        "6415 6415M 6415H 6415HM 6416 6416D 6416P 6421 6421P 6421M 6421PM 6424 6424M 6422 6424H 6424HM "
        "6450H 6450HD 6450HM 6451 6451M 6455 6455M 6465H 6465HM "
        "6441 6441M 6442 6442M 6443 6443M 6444 6444M 6450 6450M 6452 6452M 6453 6453M 6460 6460M "
        "6463 6463A 6463B 6463M 6463AM 6463BM 6465 6465A 6465B 6465M 6465AM 6465BM 6466 6466M 6467 6467M "
        "6468 6468M 6468H 6468HM 6441D 6441MD 6442D 6442MD 6443D 6443MD 6444D 6444MD 6450D 6450MD "
        "6452D 6452MD 6453D 6453MD 6460D 6460MD 6463D 6463AD 6463BD 6463MD 6463AMD 6463BMD 6465D 6465AD "
        "6465BD 6465MD 6465AMD 6465BMD 6466D 6466MD 6467D 6467MD 6468D 6468DM "
        "6480 6480D 6480R 6480RD 6480S 6480RM 6480SM").split(' ', Qt::SkipEmptyParts);
    return models.contains(model);
}

HostWatchdog::Layout watchdogLayoutOf(const QString& model)
{
    return (model == "6412" || model == "6412D" || model == "6412FD") ? HostWatchdog::Layout::TimeFirst
                                                                       : HostWatchdog::Layout::EnableFirst;
}

std::unique_ptr<Module> makeWatchdogModule(const ModuleSetup& setup)
{
    if (!hasHostWatchdog(setup.model))
        return nullptr;
    return std::make_unique<WatchdogModule>(setup);
}

}  // namespace sim

#pragma once
// What the line and the module do with the acknowledgement of a Setting's
// write, for the tables of how a Setting is told: the acknowledgement in
// time, lost, or 1.4 or 4 limits late (on the bus's clock, which moves with
// the dialog's own waits), and a module that never hears the write.
//
//     const settingack::AckOnTheLine ack(f.sim.bus, *f.module, "%01*", settingack::Ack::Late, 500);
//     f.setting();
#include "link/Link.h"
#include "sim/Bus.h"
#include "sim/LineFaults.h"
#include "sim/Module.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace settingack {

// The success texts that put the reboot note below the sentence.
inline const QString kRebootBelow = dlgtest::kSuccess + QStringLiteral("\r\rPlease reboot the module.");
inline const QString kRebootBelowNl = dlgtest::kSuccess + QStringLiteral("\n\nPlease reboot the module.");

// A list as a failure message shows it, CR as \r.
inline QString shown(QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; "); }

enum class Ack { InTime, Lost, Late, VeryLate };

inline const char* ackName(Ack a)
{
    switch (a) {
    case Ack::InTime: return "acknowledged in time";
    case Ack::Lost: return "acknowledgement lost";
    case Ack::Late: return "acknowledgement 1.4 limits late";
    case Ack::VeryLate: return "acknowledgement 4 limits late, the answers after it in time";
    }
    return "";
}

// The module's reply to `command` comes as `ack` says, once: lost, 1.4
// limits of `limitMs` late (the replies after it no sooner), or 4 limits
// late with the replies after it in time.  Lives as long as the clock is
// needed.
class AckOnTheLine {
public:
    AckOnTheLine(sim::Bus& bus, sim::Module& m, const QString& command, Ack ack, int limitMs)
    {
        switch (ack) {
        case Ack::InTime: break;
        case Ack::Lost: m.addReplyFault(sim::ReplyFault::lose(command)); break;
        case Ack::Late:
            clock_.emplace(bus);
            m.addReplyFault(sim::ReplyFault::late(command, limitMs * 14 / 10));
            break;
        case Ack::VeryLate:
            clock_.emplace(bus);
            m.addReplyFault(sim::ReplyFault::nextFirst(command, limitMs * 4));
            break;
        }
    }
    AckOnTheLine(const AckOnTheLine&) = delete;
    AckOnTheLine& operator=(const AckOnTheLine&) = delete;

private:
    std::optional<simtest::WaitsMoveTheBus> clock_;
};

// The module never hears `command`: it stays as it was and says nothing, the
// first `times` times the command comes (0: every time).
inline void neverHear(sim::Module& m, const QString& command, int times = 1)
{
    const int address = m.address();
    const int baud = m.baud();
    const int format = m.dataFormat();
    const QString type = m.typeCode();
    const char parity = m.parity();
    m.setReplyRewrite([&m, command, address, baud, format, type, parity](const QString& text,
                                                                       const QString&) -> std::optional<QString> {
        if (sim::namesCommand(command, text)) {
            m.setAddress(address);
            m.setBaud(baud);
            m.setDataFormat(format);
            m.setTypeCode(type);
            m.setParity(parity);
        }
        return std::nullopt;
    });
    m.addReplyFault(sim::ReplyFault::lose(command, times));
}

// The transcript entry goes at the rate and in the framing in force at the
// module until its next power-up: 9600 baud, its checksum as at the start.
inline void expectFramedAsInForce(const QString& entry, bool checksum)
{
    EXPECT_TRUE(entry.startsWith("9600,n,8,1|")) << entry.toStdString();
    const QString frame = entry.section('|', 1).chopped(1);
    const bool carriesChecksum = frame.size() > 2 && zr::AddChecksum(frame.chopped(2)) == frame;
    EXPECT_EQ(carriesChecksum, checksum) << entry.toStdString();
}

}  // namespace settingack

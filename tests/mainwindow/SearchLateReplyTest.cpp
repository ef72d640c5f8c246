// The search and modules that answer after its time-out: a row is built only
// from the probed module's own replies to the probe's commands.
//
// The bus runs on its manual clock, moved on by every wait of the program, so
// a reply 150 ms late comes inside the wait of the command after, however
// busy the machine is.
#include "catalogue/Catalogue.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

using mwtest::MainWindowSim;

namespace {

using simtest::WaitsMoveTheBus;

}  // namespace

TEST(SearchLateReply, AModuleSlowerThanTheTimeOutIsNotListed)
{
    struct Case {
        int lateMs;
        bool moduleChecksum;
        bool checksumPass;
        bool bothStopBits;      // the module hears two probes in a row: n,8,1 and n,8,2
        QList<QStringList> rows;  // from row 1 on
        // The name commands asked again on a quiet line once the probes are
        // done, in vain, twice for each entry ("n,8,1|$01M"; each
        // answer comes after the time-out): the checksum pass's late summed
        // protocol reply lands in the plain pass's name window, and a late
        // reply of the n,8,1 probe in the n,8,2 probe's, where the n,8,1
        // commands went unanswered.
        QStringList askedAgain = {};
    };
    const QString description = zr::ModelDescription("!016450");
    auto found = [&](const char* checksum, const char* format) {
        return QStringList{"1[1]", "6450", "ASCII", "9600", checksum, format, description};
    };
    const Case cases[] = {
        // After each command, 150 ms; the time-out is 100 ms.
        {150, true, true, false, {}, {"n,8,1|$01M"}},
        {150, true, true, true, {}, {"n,8,1|$01M", "n,8,2|$01M"}},
        {150, false, false, false, {}},
        {150, false, false, true, {}, {"n,8,2|$01M"}},
        {150, false, true, true, {}, {"n,8,2|" + zr::AddChecksum("$01M")}},
        {150, true, false, false, {}},
        // Just inside the time-out: found, from its own replies.
        {90, true, true, false, {found("Enable", "n,8,1")}},
        {90, false, false, true, {found("Disable", "n,8,1"), found("Disable", "n,8,2")}},
        {90, false, true, false, {found("Disable", "n,8,1")}},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.lateMs) + " ms, module checksum " +
                                  (c.moduleChecksum ? "on" : "off") + ", checksum pass " +
                                  (c.checksumPass ? "on" : "off") + (c.bothStopBits ? ", both stop bits" : "");
        MainWindowSim w;
        WaitsMoveTheBus clock(w.sim.bus);
        w.sim.add("6450", 1, 9600, c.moduleChecksum).setLateReply(c.lateMs);
        w.sim.useSettings(100, c.checksumPass);
        zr::PortSettings s = w.sim.host.settings;
        s.lblStopbit = {"1", c.bothStopBits ? "1" : "0"};
        w.writeComset(s);
        w.window->activate();

        w.search("1", "1");

        QStringList sent;
        for (const QString& format : c.bothStopBits ? QStringList{"n,8,1", "n,8,2"} : QStringList{"n,8,1"}) {
            auto send = [&](const QString& frame) { sent << "9600," + format + "|" + frame + "\r"; };
            if (c.checksumPass) {
                send(zr::AddChecksum("$01M"));
                send(zr::AddChecksum("$01P"));
            }
            send("$01M");
            send("$01P");
        }
        for (const QString& asked : c.askedAgain)
            for (int i = 0; i < 2; ++i)
                sent << "9600," + asked + "\r";
        EXPECT_EQ(w.transcript().join("\n").toStdString(), (sent).join("\n").toStdString()) << label;
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(w.row(r + 1), c.rows[r]) << label;
        EXPECT_EQ(w.row(int(c.rows.size()) + 1), QStringList(7, QString())) << label;
        EXPECT_EQ(w.window->rowBuffer(), c.rows.size()) << label;
        EXPECT_TRUE(w.messages.boxes.empty()) << label;
    }
}

TEST(SearchLateReply, ALateReplyDoesNotReachTheNextAddressRow)
{
    MainWindowSim w;
    WaitsMoveTheBus clock(w.sim.bus);
    w.sim.add("6450", 1).setLateReply(150);
    w.sim.add("6417", 2);
    w.sim.add("6450", 3).setLateReply(150);
    w.sim.add("6424", 4);
    w.useSettings(100);

    w.search("1", "4");

    EXPECT_EQ(w.row(1), QStringList({"2[2]", "6417", "ASCII", "9600", "Disable", "n,8,1",
                                     zr::ModelDescription("!026417")}));
    EXPECT_EQ(w.row(2), QStringList({"4[4]", "6424", "ASCII", "9600", "Disable", "n,8,1",
                                     zr::ModelDescription("!046424")}));
    EXPECT_EQ(w.row(3), QStringList(7, QString()));
    EXPECT_EQ(w.window->rowBuffer(), 2);
}

// What a port hands over just after the search changed rate came at the
// rate it left: it is read out at every change of rate, also at an
// address's first probe, so that no byte of the previous address's reply
// is glued to the next address's first frame, and no read that mixes two
// rates makes a row (neither at a first probe nor at the ask that settles a
// doubted row).  Stop clicked while that read-out runs ends the search
// there: no probe at the new rate.  Behind a port handing over in chunks
// after an adapter's latency timer of 4 or 16 ms, which the port tells.
//
// The bus runs on its manual clock, moved on by every wait of the program.
#include "mainwindow/MainWindow.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace readoutatrate {

using mwtest::listedRow;

// Addresses 1 and 2 searched at 1200 and 115200, both stop bits.  At
// address 1 a 6417 at 1200 and a 6450 at 115200 answer every command late
// (near the time-out: just within it, at it, just after it), so that a
// reply to the last command at a rate may be handed over, or still be on
// the line, when the search changes rate: within the address (1200 to
// 115200) and at address 2's first probe (115200 to 1200).  At address 2 a 6466 at 1200 and a 6468 at 115200 answer at once:
// each is listed at both stop bits by its own name.  No row holds what
// another module sent at another rate, no row reads "Unknow".
TEST(SearchReadOutAtRateChange, NoByteOfTheRateLeftIsPartOfAFrameAfterIt)
{
    const QList<QStringList> mustList = {listedRow(2, "6466", 1200, "n,8,1"), listedRow(2, "6466", 1200, "n,8,2"),
                                         listedRow(2, "6468", 115200, "n,8,1"), listedRow(2, "6468", 115200, "n,8,2")};
    const QList<QStringList> mayList = mustList + QList<QStringList>{
                                                      listedRow(1, "6417", 1200, "n,8,1"),
                                                      listedRow(1, "6417", 1200, "n,8,2"),
                                                      listedRow(1, "6450", 115200, "n,8,1"),
                                                      listedRow(1, "6450", 115200, "n,8,2"),
                                                  };
    const int t = 200;
    for (const int latencyMs : {4, 16}) {
        for (const int lateMs : {t * 93 / 100, t - 1, t, t + 1}) {
            SCOPED_TRACE(QString("chunks:%1, T %2 ms, address 1 answering %3 ms after each command")
                             .arg(latencyMs)
                             .arg(t)
                             .arg(lateMs)
                             .toStdString());
            mwtest::ClockedSearchSetup setup;
            setup.t = t;
            setup.rates = {1200, 115200};
            mwtest::ClockedSearch s(setup);
            simtest::pace(s.w.sim.bus, sim::HandOver::chunks(latencyMs));
            ASSERT_EQ(s.w.sim.port().lineTiming().handOverUs, latencyMs * 1000);
            s.w.sim.add("6417", 1, 1200).setLateReply(lateMs);
            s.w.sim.add("6450", 1, 115200).setLateReply(lateMs);
            s.w.sim.add("6466", 2, 1200);
            s.w.sim.add("6468", 2, 115200);

            s.w.search("1", "2");

            mwtest::expectListed(s.w.rows(), mayList, mustList);
            EXPECT_TRUE(s.w.messages.boxes.empty());
        }
    }
}

// Stop search clicked while the search reads out what the port hands over
// after a change of rate (the rate is set, no command has gone out at it
// yet): no command goes out at the new rate, the search ends, and the rows
// of the probes done before are kept.  Within an address (1200 to 9600,
// the 6417 at 1200) and at the next address's first probe (address 1's
// 9600 to address 2's 1200, the 6417 at 9600).  The 6417 answers within
// the time-out of 200 ms: at 1200 its name command and reply alone cross
// the line in 108 ms (117 ms at two stop bits), and the hand-over adds up
// to 16, so there it answers at once; at 9600 half the time-out late.
TEST(SearchReadOutAtRateChange, StopDuringTheReadOutEndsTheSearchThere)
{
    struct Case {
        const char* what;
        int moduleBaud;
        int lateMs;  // how long after each command the 6417 answers
        QString from, to;  // the rates of the change where Stop is clicked
        int lastAddress;
        QString noFrameAfter;  // what no frame sent after the click begins with
    };
    const int t = 200;
    const Case cases[] = {
        {"within address 1, 1200 to 9600", 1200, 0, "1200", "9600", 1, "9600,"},
        {"at address 2's first probe, 9600 to 1200", 9600, t / 2, "9600", "1200", 2, ""},
    };
    for (const Case& c : cases) {
        for (const int latencyMs : {4, 16}) {
            SCOPED_TRACE(QString("%1, chunks:%2").arg(c.what).arg(latencyMs).toStdString());
            mwtest::ClockedSearchSetup setup;
            setup.t = t;
            setup.rates = {1200, 9600};
            mwtest::ClockedSearch s(setup);
            simtest::pace(s.w.sim.bus, sim::HandOver::chunks(latencyMs));
            s.w.sim.add("6417", 1, c.moduleBaud).setLateReply(c.lateMs);

            // Looks whenever the program lets the window's events run: the
            // port set to the new rate while the last frame went out at the
            // old one is the read-out.
            std::optional<int> clickedAfter;  // transcript entries before the click
            QTimer watch;
            watch.setInterval(0);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (clickedAfter)
                    return;
                const QStringList sent = s.w.sim.port().transcript();
                if (sent.isEmpty() || !sent.last().startsWith(c.from + ",") ||
                    !s.w.sim.port().settings().startsWith(c.to + ","))
                    return;
                clickedAfter = int(sent.size());
                s.w.click("cmdSTOP");
            });
            watch.start();
            s.w.search("1", QString::number(c.lastAddress));
            watch.stop();

            ASSERT_TRUE(clickedAfter) << "the read-out after the change of rate let no click in";
            const QStringList sent = s.w.sim.port().transcript();
            for (int i = *clickedAfter; i < sent.size(); ++i) {
                if (c.noFrameAfter.isEmpty())
                    EXPECT_FALSE(sent[i].contains("|$02") || sent[i].contains("|~02") || sent[i].contains("|%02"))
                        << "a probe of address 2 after the click: " << sent[i].toStdString();
                else
                    EXPECT_FALSE(sent[i].startsWith(c.noFrameAfter))
                        << "a probe at " << c.to.toStdString() << " after the click: " << sent[i].toStdString();
            }
            EXPECT_FALSE(s.w.window->searching());
            const QString baud = QString::number(c.moduleBaud);
            EXPECT_EQ(mwtest::shown(s.w.rows()),
                      mwtest::shown({listedRow(1, "6417", c.moduleBaud, "n,8,1"), listedRow(1, "6417", c.moduleBaud, "n,8,2")}))
                << "the rows of the probes done before the click, at " << baud.toStdString();
            EXPECT_TRUE(s.w.messages.boxes.empty());
        }
    }
}

}  // namespace readoutatrate

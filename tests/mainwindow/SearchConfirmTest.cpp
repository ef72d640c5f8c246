// A doubted name is asked once more on a quiet line: the search lists every
// module that answered in time at its own setting, whatever a late module at
// another setting or a stray frame did, and one lost reply costs the row of
// its own probe and nothing more; the confirmation ends with its answer.
// Each case checks the rows and the frames on the line.
//
// The bus runs on its manual clock, moved on by every wait of the program, so
// how late a reply comes is counted against the program's own waits.
#include "catalogue/Catalogue.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "sim/DigitalModule.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QThread>

using mwtest::MainWindowSim;

namespace {

constexpr int T = 20;  // the search's time-out in these cases, ms

struct Settings {
    QList<int> rates;
    bool checksumPass = false;
    bool evenParity = false;  // parity e searched after n
};

// The main window over a bus on the manual clock, searching with both stop
// bits at the time-out T.
struct Search {
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock{w.sim.bus};

    explicit Search(const Settings& s)
    {
        w.sim.useSettings(T, s.checksumPass, s.rates);
        zr::PortSettings ps = w.sim.host.settings;
        ps.lblStopbit = {"1", "1"};
        ps.lblParity = {"1", s.evenParity ? "1" : "0", "0"};
        w.writeComset(ps);
        w.window->activate();
    }
    QList<QStringList> rows() { return w.rows(); }
};

QStringList rowOf(const QString& model, const QString& protocol, const QString& settings, bool checksum = false)
{
    return {"1[1]",
            model,
            protocol,
            settings.section(',', 0, 0),
            checksum ? "Enable" : "Disable",
            settings.section(',', 1),
            zr::ModelDescription("!01" + model)};
}

// A digital module that loses its reply to the `nth` frame it hears of
// `command` (checksum and CR removed).
class LosesAReply : public sim::DigitalModule {
public:
    LosesAReply(const sim::ModuleSetup& setup, QString command, int nth)
        : DigitalModule(setup), command_(std::move(command)), nth_(nth)
    {
    }

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (text == command_ && ++heard_ == nth_)
            return std::nullopt;
        return DigitalModule::handleCommand(text);
    }

private:
    QString command_;
    int nth_;
    int heard_ = 0;
};

// A device that answers nobody but sends `bytes` `lateMs` after the `nth`
// frame `trigger` (checksum and CR removed) it hears at its rate and parity.
class OneStray : public sim::DigitalModule {
public:
    OneStray(int baud, QString trigger, int nth, QByteArray bytes, int lateMs)
        : DigitalModule(sim::ModuleSetup{"6450", 0xEE, baud, false, 0}), trigger_(std::move(trigger)), nth_(nth)
    {
        setGarbleWith([bytes](const QByteArray&) { return bytes; });
        setLateReply(lateMs);
    }

protected:
    bool isAddressedToMe(const QString& text) const override { return text == trigger_; }
    std::optional<QString> handleCommand(const QString&) override
    {
        if (++heard_ == nth_)
            return QString("x");
        return std::nullopt;
    }

private:
    QString trigger_;
    int nth_;
    int heard_ = 0;
};

// The frames to address 1, each with the settings it went at.
QStringList framesAt(const QString& settings, const QStringList& frames)
{
    QStringList out;
    for (const QString& f : frames)
        out << settings + "|" + f + "\r";
    return out;
}

QString summed(const QString& text) { return zr::AddChecksum(text); }

}  // namespace

// One confirmation that failed at 1200 baud (the name window there held a
// late module's frame or a stray one) hides no module that answers in time
// at 9600: the 6417 there is listed at n,8,1 from its own reply (a reply at
// 1200 is no frame at 9600) and at n,8,2, where it answered the same.  The
// names are asked again once the address's probes are done.
TEST(SearchConfirm, AFailedConfirmationAtOneRateHidesNoModuleAtAnother)
{
    struct Case {
        std::string label;
        double lateT;  // the 6450 at 1200, late by this many time-outs; 0: a stray frame instead
        QStringList asked;  // the names asked again at 1200 baud
    };
    const Case cases[] = {
        // The 6450's name reply lands in the protocol window, its protocol
        // reply "!010" in the n,8,2 name window: asked again on a quiet
        // line, twice in vain (its late replies have all come by then, and
        // its answer to each ask comes after the ask's time-out).
        {"a 6450 late by 1.5 T", 1.5, framesAt("1200,n,8,2", {"$01M", "$01M"})},
        // Its n,8,1 name reply lands in the n,8,2 name window: the same.
        {"a 6450 late by 2.5 T", 2.5, framesAt("1200,n,8,2", {"$01M", "$01M"})},
        // "!01ABCD" half a time-out into the n,8,2 name window: nothing
        // answers the asks.
        {"a stray frame", 0, framesAt("1200,n,8,2", {"$01M", "$01M"})},
    };
    for (const Case& c : cases) {
        Search s(Settings{{1200, 9600}});
        if (c.lateT > 0)
            s.w.sim.add("6450", 1, 1200).setLateReply(int(c.lateT * T));
        else
            s.w.sim.bus.add(std::make_unique<OneStray>(1200, "$01M", 2, "!01ABCD\r", T / 2));
        s.w.sim.add("6417", 1, 9600);
        s.w.search("1", "1");

        EXPECT_EQ(s.rows(), QList<QStringList>({rowOf("6417", "ASCII", "9600,n,8,1"),
                                                rowOf("6417", "ASCII", "9600,n,8,2")}))
            << c.label;
        EXPECT_EQ(s.w.window->rowBuffer(), 2) << c.label;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << c.label;
        QStringList sent;
        for (const char* format : {"1200,n,8,1", "1200,n,8,2", "9600,n,8,1", "9600,n,8,2"})
            sent += framesAt(format, {"$01M", "$01P"});
        sent += c.asked;
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString()) << c.label;
    }
}

// The same with the checksum pass on, the 6450 late by 1.2 to 2.5 time-outs
// or a stray frame at 1200, and the 6417 at 9600 refusing the checksum pass's
// frames (as the simulator's modules do) or silent to them: it is listed at
// n,8,1 and n,8,2 in the plain pass, nothing asked again at 9600 (a late
// frame of the 6450 is no frame there).
TEST(SearchConfirm, AFailedConfirmationAtOneRateHidesNoModuleAtAnotherWithTheChecksumPass)
{
    for (const double lateT : {0.0, 1.2, 1.5, 1.8, 2.0, 2.2, 2.5}) {
        for (const bool silent : {false, true}) {
            const std::string label = (lateT > 0 ? "a 6450 late by " + std::to_string(lateT) + " T" : "a stray frame") +
                                      (silent ? ", the 6417 silent to summed frames" : ", the 6417 refusing them");
            Search s(Settings{{1200, 9600}, true});
            if (lateT > 0)
                s.w.sim.add("6450", 1, 1200).setLateReply(int(lateT * T));
            else
                s.w.sim.bus.add(std::make_unique<OneStray>(1200, "$01M", 2, "!01ABCD\r", T / 2));
            s.w.sim.add("6417", 1, 9600).setSilentToOtherFraming(silent);
            s.w.search("1", "1");

            EXPECT_EQ(s.rows(), QList<QStringList>({rowOf("6417", "ASCII", "9600,n,8,1"),
                                                    rowOf("6417", "ASCII", "9600,n,8,2")}))
                << label;
            QStringList at9600;
            for (const char* format : {"9600,n,8,1", "9600,n,8,2"})
                at9600 += framesAt(format, {summed("$01M"), summed("$01P"), "$01M", "$01P"});
            const QStringList sent = s.w.transcript();
            const qsizetype from = sent.indexOf(at9600.first());
            EXPECT_EQ(sent.mid(from, at9600.size()), at9600) << label;
            // Then only names asked again, none at 9600.
            const QStringList asked = sent.mid(from + at9600.size());
            for (const QString& f : asked) {
                EXPECT_TRUE(f.endsWith("|$01M\r") || f.endsWith("|" + summed("$01M") + "\r")) << label;
                EXPECT_TRUE(f.startsWith("1200,")) << label;
            }
            EXPECT_LE(asked.size(), 2 * 4) << label;
        }
    }
}

// A module found at a rate or parity after the first one searched, that loses
// its second name reply (the n,8,2 probe's): nothing is listed at that probe,
// which heard nothing, and it is listed at n,8,1.  Found at parity e after n,
// its name there is doubted (the name at n went unanswered at its rate),
// asked again once the probes are done and answered; found at 9600 after
// 1200 it is not (a reply at 1200 is no frame at 9600).  With the checksum
// pass on, the module refuses the summed frames or stays silent to them.
TEST(SearchConfirm, AModuleThatLostItsNextProbesReplyIsListedWhereItsDoubtWasSettled)
{
    struct Case {
        std::string label;
        Settings settings;
        char parity;
        bool silent;
    };
    const Case cases[] = {
        {"found at 9600 after 1200", {{1200, 9600}}, 'n', false},
        {"found at parity e after n", {{9600}, false, true}, 'e', false},
        {"found at 9600 after 1200, checksum pass, refusing summed frames", {{1200, 9600}, true}, 'n', false},
        {"found at 9600 after 1200, checksum pass, silent to summed frames", {{1200, 9600}, true}, 'n', true},
    };
    for (const Case& c : cases) {
        Search s(c.settings);
        // Its second $01M is the n,8,2 probe's.
        auto& m = s.w.sim.bus.add(
            std::make_unique<LosesAReply>(sim::ModuleSetup{"6450", 1, 9600, false, 0}, "$01M", 2));
        m.setParity(c.parity);
        m.setSilentToOtherFraming(c.silent);
        s.w.search("1", "1");

        const QString at = QString("9600,%1,8,").arg(c.parity);
        EXPECT_EQ(s.rows(), QList<QStringList>({rowOf("6450", "ASCII", at + "1")})) << c.label;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << c.label;
        QStringList sent;
        for (const int rate : c.settings.rates) {
            for (const char parity : c.settings.evenParity ? QList<char>{'n', 'e'} : QList<char>{'n'}) {
                for (const int stop : {1, 2}) {
                    const QString format = QString("%1,%2,8,%3").arg(rate).arg(parity).arg(stop);
                    QStringList frames;
                    if (c.settings.checksumPass)
                        frames << summed("$01M") << summed("$01P");
                    frames << "$01M" << "$01P";
                    sent += framesAt(format, frames);
                }
            }
        }
        if (c.settings.evenParity)
            sent += framesAt(at + "1", {"$01M"});
        EXPECT_EQ(s.w.transcript().join("\n").toStdString(), sent.join("\n").toStdString()) << c.label;
    }
}

// On the manual clock the bus moves with the program's waits, whatever the
// wall says: a machine so busy that the first wait after each name command at
// 9600 lasts four time-outs by the wall hides no module there (by the wall
// its replies came after the time-out).  The 6417 at 9600 is listed at both
// stop bits.
TEST(SearchConfirm, OnTheManualClockTheWallHidesNoModule)
{
    Search s(Settings{{1200, 9600}});
    s.w.sim.add("6417", 1, 9600);
    sim::Bus& bus = s.w.sim.bus;
    qsizetype heldAfter = -1;
    zr::SetWaitObserver([&](int ms) {
        bus.advanceMs(std::max(ms, 0));
        const QStringList sent = s.w.transcript();
        if (!sent.isEmpty() && sent.size() != heldAfter && sent.last().startsWith(u"9600") &&
            sent.last().endsWith(u"|$01M\r")) {
            heldAfter = sent.size();
            QThread::msleep(4 * T);  // the busy machine itself: the point of the test
        }
    });
    s.w.search("1", "1");

    EXPECT_EQ(s.rows(),
              QList<QStringList>({rowOf("6417", "ASCII", "9600,n,8,1"), rowOf("6417", "ASCII", "9600,n,8,2")}));
    // Nothing is asked again: the name at 9600,n,8,1 is the module's own
    // (1200 left its commands unanswered, but a reply at 1200 is no frame at
    // 9600), and n,8,2 answered the same.
    EXPECT_EQ(s.w.transcript(), framesAt("1200,n,8,1", {"$01M", "$01P"}) + framesAt("1200,n,8,2", {"$01M", "$01P"}) +
                                    framesAt("9600,n,8,1", {"$01M", "$01P"}) +
                                    framesAt("9600,n,8,2", {"$01M", "$01P"}));
}

// The name asked again of a module that answers in 2 ms ends with its
// answer: the search waits 2 ms, not a whole time-out.  Nobody answers at
// 9600 parity n, so the 6417's name at parity e is asked again, once the
// probes are done, on a quiet line: no sooner than five time-outs after the
// name command, and 3.5 time-outs after the address's last frame.  That is
// the cost of a doubt at the last setting searched.
TEST(SearchConfirm, AConfirmationThatIsAnsweredEndsWithItsAnswer)
{
    MainWindowSim w;
    w.sim.add("6417", 1, 9600).setParity('e');
    w.sim.useSettings(T, false, {9600});
    zr::PortSettings ps = w.sim.host.settings;
    ps.lblParity = {"1", "1", "0"};
    w.writeComset(ps);
    w.window->activate();
    // The waits after each frame, summed up to the next frame.
    QList<int> waits;
    sim::Bus& bus = w.sim.bus;
    bus.setManualClock(true);
    zr::SetWaitObserver([&](int ms) {
        bus.advanceMs(std::max(ms, 0));
        const qsizetype frames = w.sim.port().transcript().size();
        while (waits.size() < frames)
            waits << 0;
        if (frames > 0)
            waits.last() += ms;
    });
    w.search("1", "1");
    zr::SetWaitObserver({});

    EXPECT_EQ(w.row(1), rowOf("6417", "ASCII", "9600,e,8,1"));
    EXPECT_EQ(w.transcript(), framesAt("9600,n,8,1", {"$01M", "$01P"}) + framesAt("9600,e,8,1", {"$01M", "$01P"}) +
                                  framesAt("9600,e,8,1", {"$01M"}));
    // Parity n: name, protocol; e: the name's window, the protocol's and the
    // quiet line, the name asked again and the end steps.
    ASSERT_EQ(waits.size(), 5);
    EXPECT_EQ(waits.mid(0, 3), QList<int>({T, T, T}));
    EXPECT_GE(waits[3], 4 * T);
    EXPECT_LE(waits[3], 5 * T);
    EXPECT_EQ(waits[4], 2 + 750);
}

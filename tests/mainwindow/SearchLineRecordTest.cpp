// The search keeps what it sent and heard in the line's one record: a modal
// window or a stalled computer never ends a doubt without an ask, one lost
// answer to the name asked again hides no row, a repeated search (or a
// search after a dialog) never lists a late module from a reply to the
// commands sent before it, Stop keeps the rows of the probes that ended
// before the click, and a doubt is paid once: at most two asks a doubted
// setting, and no hold after an ask answered in time by one frame.
//
// The bus runs on its manual clock, moved on by every wait of the program
// (and, where a case says so, by more: a wait that overran, a modal window
// left open), so how late a reply comes is counted against the program's
// own waits.  A spy on the bus notes when each command went out by that
// clock; the line time of a search is set beside the waits its probes must
// make (a time-out after each command, and the 750 ms of the end steps).
#include "catalogue/Catalogue.h"
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/About.h"
#include "platform/Clock.h"
#include "sim/LineFaults.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace heardrec {

using mwtest::MainWindowSim;
using mwtest::shown;

constexpr int kEndStepsMs = 750;

std::int64_t lineMs(const sim::Bus& bus)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(bus.now().time_since_epoch()).count();
}

// A command as it went out: when by the bus's clock, at which settings.
struct Sent {
    std::int64_t atMs;
    QString settings;
    QString text;  // without CR
};

// Hears every frame on the line, at every setting, and answers none.
class LineSpy : public sim::Module {
public:
    explicit LineSpy(const sim::Bus& bus) : Module(sim::ModuleSetup{"6417", 0xFE, 9600, false, 0}), bus_(bus) {}
    mutable std::vector<Sent> sent;

    bool listensAt(const zr::LineSettings& line) const override
    {
        line_ = line;
        return true;
    }

protected:
    bool isAddressedToMe(const QString& text) const override
    {
        sent.push_back({lineMs(bus_), line_.toString(), text});
        return false;
    }

private:
    const sim::Bus& bus_;
    mutable zr::LineSettings line_;
};

// A module whose receiver hears its rate at the parities given only.
class HearsParities : public sim::Module {
public:
    HearsParities(const sim::ModuleSetup& setup, QString parities) : Module(setup), parities_(std::move(parities)) {}
    bool listensAt(const zr::LineSettings& line) const override
    {
        return line.baud == activeBaud() && parities_.contains(QChar(line.parity).toLower());
    }

private:
    QString parities_;
};

using RecSetup = mwtest::ClockedSearchSetup;

// The main window over a bus on the manual clock (see mwtest::ClockedSearch),
// with a spy on the line.
struct RecSearch : mwtest::ClockedSearch {
    LineSpy& spy;
    RecSetup setup;

    explicit RecSearch(const RecSetup& s)
        : ClockedSearch(s), spy(static_cast<LineSpy&>(w.sim.bus.add(std::make_unique<LineSpy>(w.sim.bus)))), setup(s)
    {
    }

    // A 6417 at `address` and `baud`, its parity `parity` ("eo": a receiver
    // that hears both), answering each command `ofT` time-outs after it.
    sim::Module& addModule(double ofT, const QString& parity = "n", int address = 1, int baud = 9600)
    {
        sim::Module& m = w.sim.bus.add(
            std::make_unique<HearsParities>(sim::ModuleSetup{"6417", address, baud, false, 0}, parity));
        m.setParity(parity[0].toLatin1());
        m.setLateReply(std::max(1, int(std::lround(ofT * setup.t))));
        return m;
    }

    // Searches first..last; the bus's time it took.
    std::int64_t search(int first = 1, int last = 1)
    {
        const std::int64_t start = lineMs(w.sim.bus);
        w.search(QString::number(first), QString::number(last));
        return lineMs(w.sim.bus) - start;
    }
    QList<QStringList> rows() { return w.rows(); }

    // The `text` frames (CR left out) sent at `settings`.
    int sentAt(const QString& settings, const QString& text) const
    {
        int n = 0;
        for (const Sent& s : spy.sent)
            n += s.settings == settings && s.text == text ? 1 : 0;
        return n;
    }
    // Whether the last frame sent is the `nth` `text` at `settings`.
    bool lastSentIs(const QString& settings, const QString& text, int nth) const
    {
        return !spy.sent.empty() && spy.sent.back().settings == settings && spy.sent.back().text == text &&
               sentAt(settings, text) == nth;
    }
    // The settings searched, in the search's order.
    QStringList settings() const
    {
        QStringList out;
        for (const int rate : setup.rates)
            for (const QChar p : QString("neo"))
                if (setup.parities.contains(p))
                    for (const int stop : setup.bothStopBits ? QList<int>{1, 2} : QList<int>{1})
                        out << QString("%1,%2,8,%3").arg(rate).arg(p).arg(stop);
        return out;
    }
    // The waits the probes of addresses first..last must make: a time-out
    // after each command, and the end steps.
    std::int64_t partWaits(int first = 1, int last = 1) const
    {
        return std::int64_t(last - first + 1) * settings().size() * 2 * setup.t + kEndStepsMs;
    }
    // Asks of the name at each setting where there were any, for address `aa`:
    // the frames beyond the probe's own.
    std::map<QString, int> asks(const QString& aa = "01") const
    {
        std::map<QString, int> out;
        for (const QString& s : settings())
            if (const int n = sentAt(s, "$" + aa + "M"); n > 1)
                out[s] = n - 1;
        return out;
    }
    // The line time from each ask of the name at address `aa` to the next
    // command sent, or to the end of the search's commands: how long the
    // search held the line after it.
    std::vector<std::int64_t> holdsAfterAsks(std::int64_t endedAt, const QString& aa = "01") const
    {
        std::vector<std::int64_t> out;
        std::map<QString, int> seen;
        for (std::size_t i = 0; i < spy.sent.size(); ++i) {
            const Sent& s = spy.sent[i];
            if (s.text != "$" + aa + "M" || ++seen[s.settings] == 1)
                continue;
            const std::int64_t next = i + 1 < spy.sent.size() ? spy.sent[i + 1].atMs : endedAt;
            out.push_back(next - s.atMs);
        }
        return out;
    }
};

QStringList rowOf(const QString& settings)
{
    return {"1[1]", "6417", "ASCII", settings.section(',', 0, 0), "Disable", settings.section(',', 1),
            zr::ModelDescription("!016417")};
}

QList<QStringList> rowsAt(const QStringList& settings)
{
    QList<QStringList> out;
    for (const QString& s : settings)
        out << rowOf(s);
    return out;
}

std::string asksText(const std::map<QString, int>& asks)
{
    QStringList out;
    for (const auto& [s, n] : asks)
        out << QString("%1: %2").arg(s).arg(n);
    return out.join(", ").toStdString();
}

// Where the module is found: after the rate before it or the parity before
// it at its own rate (where its name is doubted: those left commands
// unanswered), or at the first rate searched.
struct Where {
    std::string label;
    QList<int> rates;
    QString parities;
    QString moduleParity;  // the parity the module hears
    QString quietSetting;  // the first setting searched, where nothing answers
    QStringList found;     // the module's rows
    int baud = 9600;       // the module's
};

const Where kAfterRate{"found at 9600 after 1200", {1200, 9600}, "n", "n", "1200,n,8,1",
                       {"9600,n,8,1", "9600,n,8,2"}};
const Where kAfterParity{"found at parity e after n", {9600}, "ne", "e", "9600,n,8,1",
                         {"9600,e,8,1", "9600,e,8,2"}};
const Where kFirstRate{"found at the first rate searched", {1200}, "n", "n", "", {"1200,n,8,1", "1200,n,8,2"}, 1200};

// ---- A long gap at an address ----

// A 6417 answering at half the time-out is listed at both its settings
// however long the search stood still at the address: Help > About opened
// from the menu during the first probe (the real modal loop) and closed by
// its Exit three seconds later; a computer that stalled fifteen time-outs
// in a wait of the first probe, or in the wait for the module's own name
// (which is then read fifteen time-outs late).
TEST(SearchLineRecord, ALongGapAtAnAddressNeverDropsADoubtedRow)
{
    enum class Gap { About, StallBefore, StallInItsName };
    for (const int t : {20, 100}) {
        for (const Where& where : {kAfterRate, kAfterParity}) {
            for (const Gap gap : {Gap::About, Gap::StallBefore, Gap::StallInItsName}) {
                const std::string what = where.label + ", " +
                                         (gap == Gap::About         ? "About open for 3 s"
                                          : gap == Gap::StallBefore ? "a stall of 15 T in the first probe"
                                                                    : "a stall of 15 T in the wait for its name") +
                                         ", T " + std::to_string(t);
                RecSearch s(RecSetup{t, where.rates, where.parities});
                s.addModule(0.5, where.moduleParity);
                bool happened = false;
                const QString gapSetting = gap == Gap::StallInItsName ? where.found[0] : where.quietSetting;
                const QString gapAfter = gap == Gap::StallInItsName ? "$01M" : "$01P";
                s.atWait = [&](int) {
                    if (happened || gap != Gap::About || !s.lastSentIs(gapSetting, gapAfter, 1))
                        return;
                    happened = true;
                    // The box is closed by its Exit once it shows, three
                    // seconds of the line later.
                    auto* closer = new QTimer(s.w.window.get());
                    closer->setInterval(1);
                    QObject::connect(closer, &QTimer::timeout, closer, [&s, closer] {
                        auto* box = s.w.window->findChild<zr::about*>();
                        if (!box || !box->isVisible() || QApplication::activeModalWidget() != box)
                            return;
                        closer->stop();
                        closer->deleteLater();
                        s.w.sim.bus.advanceMs(3000);
                        QTest::mouseClick(box->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
                    });
                    closer->start();
                    QTimer::singleShot(0, s.w.window.get(), [&s] { s.w.action("mnuHelpAbout")->trigger(); });
                };
                s.overrun = [&](int) {
                    if (happened || gap == Gap::About || !s.lastSentIs(gapSetting, gapAfter, 1))
                        return 0;
                    happened = true;
                    return 15 * t;
                };
                s.search();

                EXPECT_TRUE(happened) << what;
                EXPECT_EQ(shown(s.rows()), shown(rowsAt(where.found))) << what;
                EXPECT_EQ(s.w.window->rowBuffer(), where.found.size()) << what;
                EXPECT_TRUE(s.w.messages.boxes.empty()) << what;
            }
        }
    }
}

// ---- One lost answer to the name asked again ----

// A 6417 answering at 0.5 to 0.95 of the time-out, searched at both stop
// bits after a setting where nothing answers: its first two name replies are
// the probes' own; one of the next three (the answers to the name asked
// again, at whichever setting) is lost.  Both its rows are listed.
TEST(SearchLineRecord, OneLostAnswerToTheNameAskedAgainHidesNoRow)
{
    struct Case {
        int t;
        std::vector<double> ofT;
        std::vector<const Where*> where;
    };
    const Case cases[] = {
        {20, {0.5, 0.95}, {&kAfterRate, &kAfterParity}},
        {100, {0.5, 0.95}, {&kAfterRate, &kAfterParity}},
        {600, {0.95}, {&kAfterRate}},
    };
    for (const Case& c : cases)
        for (const Where* where : c.where)
            for (const double ofT : c.ofT)
                for (const int lostAfter : {2, 3, 4}) {
                    const std::string what = where->label + ", answering at " + std::to_string(ofT) +
                                             " T, name reply " + std::to_string(lostAfter + 1) + " lost, T " +
                                             std::to_string(c.t);
                    RecSearch s(RecSetup{c.t, where->rates, where->parities});
                    sim::Module& m = s.addModule(ofT, where->moduleParity);
                    sim::ReplyFault lost = sim::ReplyFault::lose("$01M");
                    lost.after = lostAfter;
                    m.addReplyFault(lost);
                    s.search();

                    EXPECT_EQ(shown(s.rows()), shown(rowsAt(where->found))) << what;
                    EXPECT_EQ(s.w.window->rowBuffer(), where->found.size()) << what;
                    EXPECT_TRUE(s.w.messages.boxes.empty()) << what;
                }
}

// ---- Replies to the commands sent before the search ----

// A 6417 at 9600 answering everything 3.75 to 13 time-outs late is searched
// twice in a row, at 9600 alone or at 1200 and 9600: a name reply to the
// first search's commands comes within the time-out of the second search's
// first name command at 9600 (at 9600 alone: its very first command; at
// 1200 and 9600 the replies that come during the 1200 probes are garbage at
// that rate).  Neither search lists it.
TEST(SearchLineRecord, ARepeatedSearchNeverListsALateModule)
{
    const struct {
        QList<int> rates;
        int t;
        std::vector<double> lateT;
    } cases[] = {
        {{9600}, 100, {10.0, 12.0}},
        {{9600}, 600, {3.75, 5.75}},
        {{1200, 9600}, 100, {3.75, 13.0}},
        {{1200, 9600}, 600, {7.5, 10.0}},
    };
    for (const auto& c : cases)
        for (const double lateT : c.lateT) {
            const std::string what = "late by " + std::to_string(lateT) + " T, T " + std::to_string(c.t) +
                                     (c.rates.size() > 1 ? ", 1200 and 9600" : ", 9600 alone");
            RecSearch s(RecSetup{c.t, c.rates, "n"});
            s.addModule(lateT);
            for (const int nth : {1, 2}) {
                s.search();
                EXPECT_EQ(shown(s.rows()), "") << what << ", search " << nth;
                EXPECT_EQ(s.w.window->rowBuffer(), 0) << what << ", search " << nth;
            }
            EXPECT_TRUE(s.w.messages.boxes.empty()) << what;
        }
}

// The module's dialog, opened by a click on its row (as a result file left
// it), reads the module and gets nothing in time: the module answers
// everything 13 of the search's time-outs late.  The dialog is closed and
// a search at 9600 started while those replies are on their way, the first
// of them coming at half the time-out of the search's first name command.
// No row.
TEST(SearchLineRecord, ASearchNeverListsALateModuleFromADialogsLateReply)
{
    for (const int t : {100, 600}) {
        RecSearch s(RecSetup{t, {9600}, "n"});
        sim::Module& m = s.addModule(13);
        s.w.sim.select(m);
        dlgtest::ModalScript modals;
        bool dialogRead = false;
        modals.on("AIOsetup", [&](QDialog& d) {
            dialogRead = dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1);
            d.close();
        });
        s.w.clickCell(1, 1);
        ASSERT_TRUE(dialogRead) << "T " << t;
        const auto due = s.w.sim.bus.nextDue();
        ASSERT_TRUE(due) << "T " << t << ": every reply to the dialog came while it was open";
        // The user clicks Start search when the first of them is half a
        // time-out away.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - s.w.sim.bus.now()).count();
        ASSERT_GE(left, t / 2) << "T " << t;
        s.w.sim.bus.advanceMs(int(left - t / 2));
        s.w.messages.clear();
        s.search();

        EXPECT_EQ(shown(s.rows()), "") << "T " << t;
        EXPECT_EQ(s.w.window->rowBuffer(), 0) << "T " << t;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << "T " << t;
    }
}

// ---- Stop ----

// The module answers both its probes in time; Stop search is clicked in the
// wait after the first name command at 19200.  That probe finishes, no
// probe follows, and the rows of the probes before the click are written,
// each doubt settled by one ask at most after the click.
TEST(SearchLineRecord, StopKeepsTheRowsOfTheProbesDoneBeforeTheClick)
{
    for (const int t : {20, 100}) {
        for (Where where : {kAfterRate, kAfterParity, kFirstRate}) {
            where.rates << 19200;
            const std::string what = where.label + ", T " + std::to_string(t);
            RecSearch s(RecSetup{t, where.rates, where.parities});
            s.addModule(0.5, where.moduleParity, 1, where.baud);
            std::optional<std::size_t> clickedAfter;  // frames sent before the click
            s.atWait = [&](int) {
                if (clickedAfter || !s.lastSentIs("19200,n,8,1", "$01M", 1))
                    return;
                clickedAfter = s.spy.sent.size();
                QTimer::singleShot(0, s.w.window.get(), [&s] { s.w.click("cmdSTOP"); });
            };
            s.search();

            ASSERT_TRUE(clickedAfter) << what;
            EXPECT_EQ(shown(s.rows()), shown(rowsAt(where.found))) << what;
            EXPECT_EQ(s.w.window->rowBuffer(), where.found.size()) << what;
            EXPECT_EQ(s.sentAt("19200,n,8,1", "$01P"), 1) << what << ": the running probe finishes";
            EXPECT_EQ(s.sentAt("19200,n,8,2", "$01M"), 0) << what << ": no probe after the click";
            std::map<QString, int> after;
            for (std::size_t i = *clickedAfter; i < s.spy.sent.size(); ++i)
                if (s.spy.sent[i].text == "$01M")
                    ++after[s.spy.sent[i].settings];
            for (const auto& [setting, n] : after)
                EXPECT_LE(n, 1) << what << ": asks at " << setting.toStdString() << " after the click";
            EXPECT_FALSE(s.w.window->searching()) << what;
            EXPECT_TRUE(s.w.messages.boxes.empty()) << what;
        }
    }
}

// Nothing doubted (the module is found at the first rate searched, one
// stop bit): Stop clicked in the wait after the protocol command at 9600
// ends the search (its end steps begin) within one time-out of the click
// by the line's clock, with the row found before it.
TEST(SearchLineRecord, StopWhereNothingIsDoubtedEndsWithinATimeOut)
{
    for (const int t : {20, 100}) {
        RecSearch s(RecSetup{t, {1200, 9600, 19200}, "n", false});
        s.addModule(0.5, "n", 1, 1200);
        std::optional<std::int64_t> clickAt;
        s.atWait = [&](int) {
            if (clickAt || !s.lastSentIs("9600,n,8,1", "$01P", 1))
                return;
            clickAt = lineMs(s.w.sim.bus);
            QTimer::singleShot(0, s.w.window.get(), [&s] { s.w.click("cmdSTOP"); });
        };
        s.search();
        const std::int64_t endedAt = lineMs(s.w.sim.bus) - kEndStepsMs;

        ASSERT_TRUE(clickAt) << "T " << t;
        EXPECT_LE(endedAt - *clickAt, t) << "T " << t;
        EXPECT_EQ(shown(s.rows()), shown(rowsAt({"1200,n,8,1"}))) << "T " << t;
        EXPECT_EQ(s.w.window->rowBuffer(), 1) << "T " << t;
        EXPECT_EQ(s.sentAt("19200,n,8,1", "$01M"), 0) << "T " << t;
    }
}

// ---- What a doubt costs ----

// One module 1.2 time-outs late at address 2, addresses 1 to 4 searched at
// four rates and both stop bits: no row, and at most two asks of the name
// at any setting.  The line time against the waits the probes must make is
// printed; the check on it is only a guard far above the aim of 1.3.
TEST(SearchLineRecord, ALateModuleIsAskedAtMostTwiceASetting)
{
    for (const int t : {100, 600}) {
        RecSearch s(RecSetup{t, {1200, 9600, 19200, 38400}, "n"});
        s.addModule(1.2, "n", 2);
        const std::int64_t took = s.search(1, 4);
        const double ratio = double(took) / double(s.partWaits(1, 4));
        std::printf("[ figure   ] a module at 1.2 T over addresses 1-4, T %d: %.3f of the waits (%lld ms against "
                    "%lld ms)\n",
                    t, ratio, static_cast<long long>(took), static_cast<long long>(s.partWaits(1, 4)));

        EXPECT_EQ(shown(s.rows()), "") << "T " << t;
        for (const QString aa : {"01", "02", "03", "04"})
            for (const auto& [setting, n] : s.asks(aa))
                EXPECT_LE(n, 2) << "T " << t << ", address " << aa.toStdString() << " at " << setting.toStdString();
        EXPECT_LE(ratio, 2.0) << "T " << t;
    }
}

// A module in time (half the time-out) at 9600 that hears all three
// parities, or only e and o after n left its commands unanswered, searched
// at 1200 and 9600, every parity, both stop bits: listed at each setting it
// hears, at most two asks a setting, no hold after an ask it answered in
// time, and the line time close to the waits its probes must make.
TEST(SearchLineRecord, AModuleInTimeAtThreeParitiesPaysNoHoldPerParity)
{
    for (const int t : {20, 100}) {
        for (const QString heard : {"neo", "eo"}) {
            const std::string what = "hearing " + heard.toStdString() + ", T " + std::to_string(t);
            RecSearch s(RecSetup{t, {1200, 9600}, "neo"});
            s.addModule(0.5, heard);
            const std::int64_t took = s.search();
            const std::int64_t endedAt = lineMs(s.w.sim.bus) - kEndStepsMs;
            const double ratio = double(took) / double(s.partWaits());
            std::printf("[ figure   ] a module in time hearing %s, T %d: %.3f of the waits\n",
                        heard.toLatin1().constData(), t, ratio);

            QStringList found;
            for (const QString& setting : s.settings())
                if (setting.startsWith("9600") && heard.contains(setting[5]))
                    found << setting;
            EXPECT_EQ(shown(s.rows()), shown(rowsAt(found))) << what;
            for (const auto& [setting, n] : s.asks())
                EXPECT_LE(n, 2) << what << " at " << setting.toStdString() << "; asks " << asksText(s.asks());
            for (const std::int64_t hold : s.holdsAfterAsks(endedAt))
                EXPECT_LE(hold, 2 * t + 30) << what << ": the line held after an ask answered in time";
            EXPECT_LE(ratio, 1.25) << what;
            EXPECT_TRUE(s.w.messages.boxes.empty()) << what;
        }
    }
}

}  // namespace heardrec

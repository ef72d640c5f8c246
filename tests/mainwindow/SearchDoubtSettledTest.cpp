// A doubted name is settled, never guessed: the search asks the name again
// on a quiet line and lists the module only on an answer within the
// time-out; an answer lost or read late is asked for again, two asks at
// most for one doubt.  A module that answers in time is listed at its
// setting whatever one lost reply or a busy machine did, a doubt costs what
// settling it needs and no more, and after a Stop each doubt is settled by
// one ask, which a second Stop cuts short.
//
// The bus runs on its manual clock, moved on by every wait of the program
// (and, where a case says so, by more: a wait that overran on a busy
// machine), so how late a reply comes is counted against the program's own
// waits.
#include "catalogue/Catalogue.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "sim/LineFaults.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

using mwtest::MainWindowSim;

namespace settled {

// The bus's time in ms.
std::int64_t lineMs(const sim::Bus& bus)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(bus.now().time_since_epoch()).count();
}

using SearchSetup = mwtest::ClockedSearchSetup;

// The main window over a bus on the manual clock (see mwtest::ClockedSearch).
struct DoubtSearch : mwtest::ClockedSearch {
    using ClockedSearch::ClockedSearch;

    void search(int first = 1, int last = 1) { w.search(QString::number(first), QString::number(last)); }
    QList<QStringList> rows() { return w.rows(); }
    // How many of the frames sent at `settings` ("9600,n,8,1") are `text` and CR.
    int sentAt(const QString& settings, const QString& text)
    {
        return int(w.transcript().count(settings + "|" + text + "\r"));
    }
    int sentAll(const QString& text)
    {
        int n = 0;
        for (const QString& f : w.transcript())
            n += f.section('|', 1) == text + "\r" ? 1 : 0;
        return n;
    }
    // Whether the last frame sent is the `nth` `text` at `settings`.
    bool lastSentIs(const QString& settings, const QString& text, int nth)
    {
        const QStringList t = w.transcript();
        return !t.isEmpty() && t.last() == settings + "|" + text + "\r" && sentAt(settings, text) == nth;
    }
};

QStringList rowOf(int address, const QString& model, const QString& protocol, const QString& settings,
                  bool checksum = false)
{
    const QString aa = zr::hexAddress(address);
    return {QString("%1[%2]").arg(address).arg(QString::number(address, 16).toUpper()),
            model,
            protocol,
            settings.section(',', 0, 0),
            checksum ? "Enable" : "Disable",
            settings.section(',', 1),
            zr::ModelDescription("!" + aa + model)};
}

using mwtest::shown;

QList<QStringList> rowsOf(const QString& model, const QStringList& settings)
{
    QList<QStringList> out;
    for (const QString& s : settings)
        out << rowOf(1, model, "ASCII", s);
    return out;
}

std::string timeOutName(const testing::TestParamInfo<int>& info) { return "T" + std::to_string(info.param); }

// ---- One lost or late answer to the name asked again ----

// What becomes of the module's replies to "$01M": `times` of them, after the
// first `after`, are lost, or late by `lateT` time-outs.
struct NameFault {
    int after;
    int times = 1;
    double lateT = 0;  // 0: lost
};

struct LostCase {
    std::string label;
    QList<int> rates;
    QString parities;
    char parity;  // the module's
    std::vector<NameFault> faults;
    QString doubtedAt;  // the setting where the name is doubted
    int namesThere;     // "$01M" frames sent there: the name and its asks
    QStringList rowsAt;
};

class SearchDoubtSettled : public testing::TestWithParam<int> {};

// A 6417 at address 1 answers in time wherever it hears; its name is doubted
// where it is found after a setting at its rate that left a name command
// unanswered (a reply at another rate is no frame).  The reply to the name
// asked again is lost (or read late), so the name is asked again, two asks
// at most, and the module is listed on the first answer in time; where both
// are lost it is not listed at that setting, and is at its next one, asked
// in its own turn.  Both stop bits are searched: the module's first two
// replies are the probes' own at stop bits 1 and 2, the doubt is settled
// once the address's probes are done, and the answer at stop bit 1 settles
// stop bit 2.
std::vector<LostCase> lostCases(int t)
{
    std::vector<LostCase> all = {
        {"found at parity e after n, the answer to the name asked again lost",
         {9600}, "ne", 'e', {{2}}, "9600,e,8,1", 3, {"9600,e,8,1", "9600,e,8,2"}},
        {"found at parity e after n, that answer late by 1.5 T",
         {9600}, "ne", 'e', {{2, 1, 1.5}}, "9600,e,8,1", 3, {"9600,e,8,1", "9600,e,8,2"}},
        {"found at parity e after 1200 and n, that answer lost",
         {1200, 9600}, "ne", 'e', {{2}}, "9600,e,8,1", 3, {"9600,e,8,1", "9600,e,8,2"}},
        {"found at n,8,2 after its name lost at n,8,1, the answer to the name asked again lost",
         {9600}, "n", 'n', {{0}, {2}}, "9600,n,8,2", 3, {"9600,n,8,2"}},
        {"found at parity e after n, that answer late by 3 T",
         {9600}, "ne", 'e', {{2, 1, 3}}, "9600,e,8,1", 3, {"9600,e,8,1", "9600,e,8,2"}},
        {"found at parity e after n, the answers to both asks lost: listed at e,8,2, asked in its turn",
         {9600}, "ne", 'e', {{2, 2}}, "9600,e,8,1", 3, {"9600,e,8,2"}},
    };
    // The first two at every time-out; the whole table at 20 and 100 ms.
    if (t > 100)
        all.resize(2);
    return all;
}

TEST_P(SearchDoubtSettled, OneLostAnswerToTheNameAskedAgainHidesNoModule)
{
    const int t = GetParam();
    for (const LostCase& c : lostCases(t)) {
        DoubtSearch s(SearchSetup{t, c.rates, c.parities});
        sim::Module& m = s.w.sim.add("6417", 1, 9600);
        m.setParity(c.parity);
        for (const NameFault& f : c.faults) {
            sim::ReplyFault fault = f.lateT > 0 ? sim::ReplyFault::late("$01M", int(f.lateT * t), f.times)
                                                : sim::ReplyFault::lose("$01M", f.times);
            fault.after = f.after;
            m.addReplyFault(fault);
        }
        s.search();

        EXPECT_EQ(shown(s.rows()), shown(rowsOf("6417", c.rowsAt))) << c.label << ", T " << t;
        EXPECT_EQ(s.w.window->rowBuffer(), c.rowsAt.size()) << c.label << ", T " << t;
        EXPECT_EQ(s.sentAt(c.doubtedAt, "$01M"), c.namesThere) << c.label << ", T " << t;
        EXPECT_EQ(m.replyFaultsLeft(), 0) << c.label << ", T " << t;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << c.label << ", T " << t;
    }
}

// ---- A busy machine ----

// The module answers at half the time-out, but the program did not run: the
// first wait after the `nth` name command at 9600,n,8,1 lasted two time-outs
// more than asked, so the reply was read after the time-out.  That neither
// lists nor drops: the name is asked again, and the module is listed at both
// stop bits.  The probe's own name read late; and that one and the answer to
// the name asked again.
TEST_P(SearchDoubtSettled, AFrameReadLateOnABusyMachineIsAskedAgain)
{
    const int t = GetParam();
    const struct {
        std::string label;
        std::vector<int> nths;  // the name commands whose windows overran
        int namesThere;         // "$01M" frames at 9600,n,8,1
    } cases[] = {
        {"the name's own window overran", {1}, 2},
        {"the name's own window and that of the name asked again overran", {1, 2}, 3},
    };
    for (const auto& c : cases) {
        DoubtSearch s(SearchSetup{t, {9600}});
        s.w.sim.add("6417", 1, 9600).setLateReply(t / 2);
        std::vector<int> overran;
        s.overrun = [&](int) {
            for (const int nth : c.nths)
                if (std::find(overran.begin(), overran.end(), nth) == overran.end() &&
                    s.lastSentIs("9600,n,8,1", "$01M", nth)) {
                    overran.push_back(nth);
                    return 2 * t;
                }
            return 0;
        };
        s.search();

        EXPECT_EQ(overran, c.nths) << c.label << ", T " << t;
        EXPECT_EQ(shown(s.rows()), shown(rowsOf("6417", {"9600,n,8,1", "9600,n,8,2"}))) << c.label << ", T " << t;
        EXPECT_EQ(s.sentAt("9600,n,8,1", "$01M"), c.namesThere) << c.label << ", T " << t;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << c.label << ", T " << t;
    }
}

// ---- What a doubt costs ----

// A 6417 at 9600 answering at once, searched at 1200 to 19200 with both stop
// bits: the replies it gives at 9600 are no frames at the other rates, so
// its name at n,8,1 is its own; at n,8,2 the name may be a second module's
// late answer to the one at n,8,1, and the answer in time there settles it
// without asking again.  One name command a probe; the bus's time within 1.1
// of the waits of the probes (a time-out after each name and each protocol
// command) and the end steps.
TEST_P(SearchDoubtSettled, ADoubtIsPaidOnce)
{
    const int t = GetParam();
    const QList<int> rates = {1200, 2400, 4800, 9600, 19200};
    DoubtSearch s(SearchSetup{t, rates});
    s.w.sim.add("6417", 1, 9600);
    const std::int64_t start = lineMs(s.w.sim.bus);
    s.search();
    const std::int64_t took = lineMs(s.w.sim.bus) - start;

    EXPECT_EQ(shown(s.rows()), shown(rowsOf("6417", {"9600,n,8,1", "9600,n,8,2"})));
    const int probes = int(rates.size()) * 2;
    EXPECT_EQ(s.sentAll("$01M"), probes);
    EXPECT_EQ(s.sentAll("$01P"), probes);
    const std::int64_t waits = std::int64_t(probes) * 2 * t + 750;
    EXPECT_LE(took * 10, waits * 11) << "the search took " << took << " ms of the line, its waits " << waits << " ms";
}

// ---- Stop while a doubt is settled ----

// A 6417 at 1200 is listed; a 6450 at 9600 and parity e, answering at half
// the time-out, is doubted at e,8,1 (the name at n,8,1 went unanswered at its
// rate), and Stop search is clicked while that doubt is settled (the first
// wait that begins a time-out or more after the last command, nothing sent
// since):
//   - in the quiet line before the name is asked again: the doubt is still
//     settled by one ask, the 6450 is listed, and the search ends with the
//     ask's answer;
//   - there, and once more: the second Stop ends the search within one
//     time-out of it, with no ask and no row after the first click;
//   - after an ask whose answer was lost: that ask settled the doubt, and the
//     search ends within one time-out of the click.
TEST_P(SearchDoubtSettled, StopWhileADoubtIsSettledAsksOnceAndASecondStopEndsIt)
{
    const int t = GetParam();
    const struct {
        std::string label;
        QString last;  // the last command before the clicks, and which one at 9600,e,8,1 it is
        int nth;
        int clicks;
        bool lost;  // the answer to the name asked again is lost
        int rows;
        int asks;   // names asked again
    } cases[] = {
        {"one Stop before the ask", "$01P", 1, 1, false, 2, 1},
        {"two Stops before the ask", "$01P", 1, 2, false, 1, 0},
        {"one Stop after an ask whose answer was lost", "$01M", 2, 1, true, 1, 1},
    };
    for (const auto& c : cases) {
        const std::string label = c.label + ", T " + std::to_string(t);
        DoubtSearch s(SearchSetup{t, {1200, 9600}, "ne", false});
        s.w.sim.add("6417", 1, 1200);
        sim::Module& doubted = s.w.sim.add("6450", 1, 9600);
        doubted.setParity('e');
        doubted.setLateReply(t / 2);
        if (c.lost) {
            sim::ReplyFault lost = sim::ReplyFault::lose("$01M");
            lost.after = 1;
            doubted.addReplyFault(lost);
        }
        std::optional<std::int64_t> sentAt, askAt;
        std::vector<std::int64_t> clicks;
        int rowsAtClick = -1;
        s.atWait = [&](int) {
            const std::int64_t now = lineMs(s.w.sim.bus);
            if (!askAt && s.lastSentIs("9600,e,8,1", "$01M", 2))
                askAt = now;
            if (int(clicks.size()) >= c.clicks || !s.lastSentIs("9600,e,8,1", c.last, c.nth))
                return;
            if (!sentAt)
                sentAt = now;
            if (now >= *sentAt + t && (clicks.empty() || now > clicks.back())) {
                clicks.push_back(now);
                if (clicks.size() == 1)
                    rowsAtClick = int(s.rows().size());
                QTimer::singleShot(0, s.w.window.get(), [&] { s.w.click("cmdSTOP"); });
            }
        };
        s.search();
        // The end steps' wait of 750 ms follows the end of the search.
        const std::int64_t endedAt = lineMs(s.w.sim.bus) - 750;

        ASSERT_EQ(int(clicks.size()), c.clicks) << label << ": the doubt was never settled";
        EXPECT_EQ(rowsAtClick, 1) << label;
        EXPECT_EQ(s.sentAt("9600,e,8,1", "$01M"), 1 + c.asks) << label;
        if (c.rows == 2) {
            ASSERT_TRUE(askAt) << label;
            EXPECT_LE(endedAt - *askAt, t) << label;
        } else {
            EXPECT_LE(endedAt - clicks.back(), t) << label;
        }
        QList<QStringList> rows = {rowOf(1, "6417", "ASCII", "1200,n,8,1")};
        if (c.rows == 2)
            rows << rowOf(1, "6450", "ASCII", "9600,e,8,1");
        EXPECT_EQ(shown(s.rows()), shown(rows)) << label;
        EXPECT_EQ(s.w.window->rowBuffer(), c.rows) << label;
        EXPECT_FALSE(s.w.window->searching()) << label;
        EXPECT_TRUE(s.w.messages.boxes.empty()) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(SearchDoubtSettled, SearchDoubtSettled, testing::Values(20, 100, 200, 600), timeOutName);

}  // namespace settled

// The rows keep the search's order, doubts or not: address, then rate,
// parity, stop bits, and in a probe the checksum pass before the plain pass;
// one row for each pass that got an answer; "Modbus" only where the
// protocol reply is "!AA" and one or two characters ending in "1".
// Address 1: a 6450 with its checksum on at 9600 parity e, a 6417 at 19200
// parity n answering both passes (its summed frames answered with their
// checksums); address 2: a 6417 at 1200 answering its protocol "!021".
TEST(SearchDoubtSettledOrder, RowsComeInSearchOrder)
{
    using settled::rowOf;
    using settled::shown;
    settled::DoubtSearch s(settled::SearchSetup{20, {1200, 9600, 19200}, "ne", true, true});
    s.w.sim.add("6450", 1, 9600, true).setParity('e');
    auto& both = s.w.sim.bus.add(
        std::make_unique<simtest::Scripted<sim::Module>>(sim::ModuleSetup{"6417", 1, 19200, false, 0}));
    both.replies[zr::AddChecksum("$01M")] = zr::AddChecksum("!016417");
    both.replies[zr::AddChecksum("$01P")] = zr::AddChecksum("!010");
    auto& modbus = s.w.sim.bus.add(
        std::make_unique<simtest::Scripted<sim::Module>>(sim::ModuleSetup{"6417", 2, 1200, false, 0}));
    modbus.replies["$02P"] = QString("!021");
    s.search(1, 2);

    EXPECT_EQ(shown(s.rows()), shown({rowOf(1, "6450", "ASCII", "9600,e,8,1", true),
                                      rowOf(1, "6450", "ASCII", "9600,e,8,2", true),
                                      rowOf(1, "6417", "ASCII", "19200,n,8,1", true),
                                      rowOf(1, "6417", "ASCII", "19200,n,8,1"),
                                      rowOf(1, "6417", "ASCII", "19200,n,8,2", true),
                                      rowOf(1, "6417", "ASCII", "19200,n,8,2"),
                                      rowOf(2, "6417", "Modbus", "1200,n,8,1"),
                                      rowOf(2, "6417", "Modbus", "1200,n,8,2")}));
    EXPECT_EQ(s.w.window->rowBuffer(), 8);
    EXPECT_TRUE(s.w.messages.boxes.empty());
}

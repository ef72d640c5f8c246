// The relay dialog's Extend panel: five inputs with counters and latches,
// five relays, the DI status loop, the panel's one-command buttons, the relay
// lamps, the stored values and the host-watchdog hand-off.
#include "RelayBench.h"

using namespace relaytest;

namespace {

using dlgtest::withoutReads;

const QString kFive = "1111100000000000";

TEST(ZR6465Hextend, FiveInputsWithCountersAndFiveRelays)
{
    struct Case {
        QString model;
        int address;
        bool checksum;
        int inputs, relays;
    };
    const Case cases[] = {
        {"6465H", 1, false, 0x1F, 0x0A},
        {"6465HM", 10, true, 0x15, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = b.add(c.model, c.address, c.checksum);
        m.setInputs(c.inputs);
        m.setOutputState(c.relays);
        for (int i = 0; i < 5; ++i)
            m.setCounter(i, i == 3 ? 12345 : 10 * i);
        auto& d = b.open();
        QMap<QString, QString> shown;
        QString di, diLatch1, diLatch2, relays;
        QStringList counters;
        bool wide = false, locked = false;
        b.extend({[&] {
            for (const char* row : {"imgDIled", "imgDIled1", "imgDIled2", "Label7", "Label71", "Label72",
                                    "txtCounter", "cmdDel", "imgDOled", "imgDOled1", "imgDOled2", "Label8",
                                    "Label81", "Label82"})
                shown[row] = b.shown(row);
            di = b.lamps("imgDIled");
            diLatch1 = b.lamps("imgDIled1");
            diLatch2 = b.lamps("imgDIled2");
            relays = b.lamps("imgDOled");
            counters = b.counters(6);
            wide = b.hasWidth(12000);
            locked = !dlgtest::isEnabled(d, "cmdControl") && !dlgtest::isEnabled(d, "cmdset") &&
                     !dlgtest::isEnabled(d, "txtname(0)") && dlgtest::isEnabled(d, "DI");
            dlgtest::click(d, "cmdextralexit");
        }});
        for (const QString& row : shown.keys())
            EXPECT_EQ(shown[row], kFive) << row.toStdString();
        EXPECT_EQ(di, bits(c.inputs));
        EXPECT_EQ(diLatch1, di);
        EXPECT_EQ(diLatch2, di);
        EXPECT_EQ(relays, bits(c.relays));
        EXPECT_EQ(counters, (QStringList{"0", "10", "20", "12345", "40", ""}));
        EXPECT_TRUE(wide);
        EXPECT_TRUE(locked);

        // The status check, then one pass: the state and the five counters.
        const QString aa = sim::hex2(c.address);
        const QStringList head = lines({"~" + aa + "0", "$" + aa + "6", "#" + aa + "0", "#" + aa + "1",
                                        "#" + aa + "2", "#" + aa + "3", "#" + aa + "4"},
                                       c.checksum);
        EXPECT_EQ(b.transcript().mid(0, head.size()), head);

        // Close extend: narrow again, Setting and Extend Control back, loop over.
        EXPECT_TRUE(b.hasWidth(4035));
        for (const char* control : {"cmdset", "cmdControl", "txtname(0)"})
            EXPECT_TRUE(dlgtest::isEnabled(d, control)) << control;
        EXPECT_FALSE(dlgtest::isEnabled(d, "DI"));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Replies are decoded by position; a digit that is no upper-case hex digit,
// a refusal and silence leave their lamps and boxes as they are.
TEST(ZR6465Hextend, ReaderDecodesWhatItCanAndKeepsTheRest)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = b.add("6465H", 1, checksum);
        m.replies = {{"#010", "!0100123"}, {"#011", "!0112AB"}, {"#012", std::nullopt}, {"#013", "?01"}};
        m.setInputs(0x00);  // no edges: counter 4 stays
        m.setCounter(4, 77);
        auto& d = b.open();
        QStringList seen;
        auto look = [&] { seen << b.lamps("imgDIled", 5) + ":" + b.lamps("imgDOled", 5); };
        // A reply with a character out of its form (a lower-case digit) is no
        // reply: it paints nothing, as a refusal and silence do.
        const std::optional<QString> states[] = {"!0A0e00", std::nullopt, "?01", "!0A0E00"};
        int next = 0;
        m.replies["$016"] = "!0A1F00";
        std::vector<std::function<void()>> steps;
        for (const auto& s : states)
            steps.push_back([&, s] {
                look();
                m.replies["$016"] = s;
                ++next;
            });
        steps.push_back([&] {
            look();
            dlgtest::click(d, "cmdextralexit");
        });
        b.extend(steps);
        EXPECT_EQ(next, 4);
        EXPECT_EQ(seen, (QStringList{"11111:01010", "11111:01010", "11111:01010", "11111:01010", "01110:01010"}));
        EXPECT_EQ(b.counters(), (QStringList{"123", "", "", "", "77"}));
    }
}

// The input tabs choose the state command; latches, counters and the panel's
// one-command buttons.  Exit ends the loop.
TEST(ZR6465Hextend, InputTabsLatchesCountersAndPanelButtons)
{
    dlgtest::checkInputTabs<Bench>({"6465HM", 5, 0x11, 2, 0x1F, "Command5",
                                    {
                                        "DI Status:10000:1000010000:9",
                                        "Latch Low DI Status:00001:0000100001:9",
                                        "Latch High DI Status:10001:1000110001:9",
                                        "Latch High DI Status:00000:0000000000:9",
                                        "Latch High DI Status:00000:0000000000:9",  // "del" leaves the box
                                        "Latch High DI Status:00000:0000000000:0",
                                        "DI Status:10000:1000010000:0",
                                    },
                                    "11111"});
}

// A relay click writes two digits, DO7-DO4 first, built from the relays the
// module reported; the stored-value pages read the module's values into
// their own rows.
TEST(ZR6465Hextend, RelayLampsAndStoredValues)
{
    struct Case {
        bool checksum;
        int relays;
        std::optional<QString> powerOn;  // scripted ~014P reply; read first when set
        std::vector<int> clicks;
        QStringList frames;
        QString lamps;  // DO0..DO7 afterwards
    };
    const Case cases[] = {
        {false, 0x00, {}, {0, 0}, {"@0101", "@0100"}, "00000000"},
        {false, 0x0F, {}, {4}, {"@011F"}, "11111000"},
        {true, 0x10, {}, {1}, {"@0112"}, "01001000"},
        // A stored value never reaches the live relays, nor the next write.
        {false, 0x00, QString("!0180"), {0}, {"~014P", "@0101"}, "10000000"},
        {true, 0x00, QString("!011F"), {}, {"~014P"}, "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.join(" ").toStdString());
        Bench b;
        auto& m = b.add("6465H", 1, c.checksum);
        m.setOutputState(c.relays);
        if (c.powerOn)
            m.replies["~014P"] = *c.powerOn;
        auto& d = b.open();
        b.extend({[&] {
            child<QTabWidget>(d, "tabDIStatus")->setCurrentIndex(1);
            dlgtest::click(d, "cmdDILOOPstop");
        }});
        b.sim.port().clearTranscript();
        auto* doTabs = child<QTabWidget>(d, "tabDOStatus");
        if (c.powerOn) {
            doTabs->setCurrentIndex(1);
            EXPECT_EQ(dlgtest::textOf(d, "Label6"), "Power on value DO Status");
            EXPECT_EQ(b.lamps("imgDOled1"), bits(c.powerOn->mid(3).toInt(nullptr, 16), 16));
            EXPECT_EQ(b.lamps("imgDOled2"), QString(16, '0'));
            EXPECT_EQ(b.lamps("imgDOled"), bits(c.relays, 16));
            doTabs->setCurrentIndex(0);
            EXPECT_EQ(dlgtest::textOf(d, "Label6"), "DO Status");
        }
        for (int k : c.clicks)
            b.clickLamp(k);
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(b.lamps("imgDOled", 8), c.lamps);
        EXPECT_EQ(b.lamps("imgDOled").mid(8), QString(8, '0'));
        if (!c.clicks.empty()) {
            EXPECT_EQ(child<QTabWidget>(d, "tabDIStatus")->currentIndex(), 0);
            EXPECT_EQ(dlgtest::textOf(d, "Label1(8)"), "DI Status");
        }
        EXPECT_TRUE(b.modals.opened.isEmpty());
    }
}

// A module that reports the host-watchdog time-out: the question names the
// model before any channel is shown, and comes again before a relay write,
// which goes out whatever the answer once the activation that the question
// asked for has run; its Yes reaches this dialog, whose activation opens the
// watchdog dialog with the address and the model name.
TEST(ZR6465Hextend, WatchdogTimeOutHandOff)
{
    Bench b;
    auto& m = b.add("6465HM");
    m.setWatchdogTimeout(true);
    auto& d = b.open();
    QStringList questions, shownAtQuestion;
    bool answerYes = false;
    b.modals.on("msgForm", [&](QDialog& q) {
        questions << child<QLabel>(q, "Label1")->text();
        shownAtQuestion << b.shown("imgDIled") + b.shown("imgDOled");
        dlgtest::click(q, answerYes ? "cmdYes" : "cmdNo");
    });
    QString watchdogAddress;
    b.modals.on("Watchdogform", [&](QDialog& w) {
        watchdogAddress = child<QLabel>(w, "lblID")->text();
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
        dlgtest::click(w, "cmdReset");
    });
    QString mark;
    b.extend({[&] {
        mark = dlgtest::textOf(d, "WDT");
        dlgtest::click(d, "cmdDILOOPstop");
    }});
    EXPECT_EQ(mark, "enable");

    // No: the activation after the question reads again, then the write
    // still goes out.
    b.sim.port().clearTranscript();
    int activations = d.activationCount();
    b.clickLamp(2);
    ASSERT_TRUE(dlgtest::waitActivations(d, activations + 1));
    EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "@0104"}));

    answerYes = true;
    b.sim.port().clearTranscript();
    activations = d.activationCount();
    b.clickLamp(4);
    ASSERT_TRUE(dlgtest::waitActivations(d, activations + 2));
    const QString question = "The 6465HM's Host Watchdog timeout already set....";
    EXPECT_EQ(questions, (QStringList{question, question, question}));
    EXPECT_EQ(shownAtQuestion, (QStringList{QString(32, '0'), kFive + kFive, kFive + kFive}));
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm", "msgForm", "Watchdogform"}));
    EXPECT_EQ(watchdogAddress, "01");
    // The activation and the watchdog dialog's reset come before the write.
    EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "~010", "~012", "~011", "@0114", "$012", "$01P"}));
    EXPECT_EQ(dlgtest::textOf(d, "WDT"), "disable");
    EXPECT_EQ(dlgtest::textOf(d, "lblWDTstatus"), "");
    EXPECT_FALSE(m.watchdogTimedOut());
}

}  // namespace

// The eight-channel dialog's Extend panel: the eight inputs and outputs of
// every model, the DI status loop with its tabs, counters and latches, the
// panel's buttons, the output lamps, the stored values and the host-watchdog
// hand-off.
#include "Dio8Bench.h"

using namespace dio8test;

namespace {

using dlgtest::withoutReads;

QStringList pass(const QString& state, const QString& aa = "01")
{
    QStringList t{"$" + aa + state};
    for (int n = 0; n < 8; ++n)
        t << "#" + aa + QString::number(n);
    return t;
}

TEST(ZR6450Hextend, EveryModelShowsEightInputsAndEightOutputs)
{
    struct Case {
        QString model;
        int address;
        bool checksum;
        int inputs, outputs;
    };
    const Case cases[] = {
        {"6450H", 1, false, 0xA5, 0x3C},
        {"6450HD", 10, true, 0x81, 0x7E},
        {"6450HM", 1, false, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = b.add(c.model, c.address, c.checksum);
        m.setInputs(c.inputs);
        m.setOutputState(c.outputs);
        for (int i = 0; i < 8; ++i)
            m.setCounter(i, i == 5 ? 42 : 100 * i);
        auto& d = b.open();
        QMap<QString, QString> shown;
        QString di, diLatch1, diLatch2, dout;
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
            dout = b.lamps("imgDOled");
            counters = b.counters(16);
            wide = b.hasWidth(12000);
            locked = !dlgtest::isEnabled(d, "cmdControl") && !dlgtest::isEnabled(d, "cmdset") &&
                     !dlgtest::isEnabled(d, "txtname(0)") && dlgtest::isEnabled(d, "DI");
            dlgtest::click(d, "cmdextralexit");
        }});
        for (const QString& row : shown.keys())
            EXPECT_EQ(shown[row], "1111111100000000") << row.toStdString();
        EXPECT_EQ(di, bits(c.inputs));
        EXPECT_EQ(diLatch1, di);
        EXPECT_EQ(diLatch2, di);
        EXPECT_EQ(dout, bits(c.outputs));
        EXPECT_EQ(counters, (QStringList{"0", "100", "200", "300", "400", "42", "600", "700"} +
                             QStringList(8, QString())));
        EXPECT_TRUE(wide);
        EXPECT_TRUE(locked);

        // The status check, then one pass: the state and the eight counters.
        const QString aa = sim::hex2(c.address);
        const QStringList head = lines(QStringList{"~" + aa + "0"} + pass("6", aa), c.checksum);
        EXPECT_EQ(b.transcript().mid(0, head.size()), head);

        // Close extend: narrow again, Setting and Extend Control back, loop over.
        EXPECT_TRUE(b.hasWidth(4035));
        for (const char* control : {"cmdset", "cmdControl", "txtname(0)"})
            EXPECT_TRUE(dlgtest::isEnabled(d, control)) << control;
        EXPECT_FALSE(dlgtest::isEnabled(d, "DI"));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// The stop button ends the loop with the panel open; Enter in the name box
// then runs the Setting although the Setting button is off.
TEST(ZR6450Hextend, StopButtonLeavesThePanelOpen)
{
    Bench b;
    b.add();
    auto& d = b.open();
    b.extend({[&] { dlgtest::click(d, "cmdDILOOPstop"); }});
    EXPECT_TRUE(b.hasWidth(12000));
    EXPECT_TRUE(dlgtest::isEnabled(d, "txtname(0)"));
    EXPECT_FALSE(dlgtest::isEnabled(d, "cmdset"));
    EXPECT_FALSE(dlgtest::isEnabled(d, "cmdControl"));
    EXPECT_FALSE(dlgtest::isEnabled(d, "DI"));

    // Without the read permission the reader sends nothing.
    b.sim.port().clearTranscript();
    d.GetDIOFrom6450HD();
    EXPECT_TRUE(b.transcript().isEmpty());

    dlgtest::setText(d, "txtname(0)", "LINE8");
    dlgtest::pressEnter(d, "txtname(0)");
    EXPECT_EQ(b.transcript(), lines({"~01OLINE8", "~01T20", "~01I", "$01P0", "%0101400600", "$01RS"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{"You successfully changed the configuration settings!"});
    EXPECT_TRUE(d.isClosing());
}

// The input tabs choose the state command; latches, counters and the panel's
// one-command buttons.  Exit ends the loop.
TEST(ZR6450Hextend, InputTabsLatchesCountersAndPanelButtons)
{
    dlgtest::checkInputTabs<Bench>({"6450HM", 8, 0x81, 5, 0x0F, "Command4",
                                    {
                                        "DI Status:10000000:1000000010000000:9",
                                        "Latch Low DI Status:00000001:0000000100000001:9",
                                        "Latch High DI Status:10000001:1000000110000001:9",
                                        "Latch High DI Status:00000000:0000000000000000:9",
                                        "Latch High DI Status:00000000:0000000000000000:9",  // "del" leaves the box
                                        "Latch High DI Status:00000000:0000000000000000:0",
                                        "DI Status:10000000:1000000010000000:0",
                                    },
                                    "11110000"});
}

// A lamp click writes all eight outputs as two digits, DO7-DO4 first, and
// brings the inputs back to their live tab.
TEST(ZR6450Hextend, OutputLampWritesTwoDigits)
{
    struct Case {
        bool checksum;
        int outputs;
        std::vector<int> clicks;
        QStringList frames;
        int after;
    };
    const Case cases[] = {
        {false, 0x00, {0, 0}, {"@0101", "@0100"}, 0x00},
        {false, 0x10, {1}, {"@0112"}, 0x12},
        {true, 0x00, {7, 3}, {"@0180", "@0188"}, 0x88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.join(" ").toStdString());
        Bench b;
        auto& m = b.add("6450H", 1, c.checksum);
        m.setOutputState(c.outputs);
        auto& d = b.open();
        b.extend({[&] {
            child<QTabWidget>(d, "tabDIStatus")->setCurrentIndex(1);
            dlgtest::click(d, "cmdDILOOPstop");
        }});
        b.sim.port().clearTranscript();
        for (int k : c.clicks)
            b.clickLamp(k);
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(m.outputState(), c.after);
        EXPECT_EQ(b.lamps("imgDOled"), bits(c.after));
        EXPECT_EQ(child<QTabWidget>(d, "tabDIStatus")->currentIndex(), 0);
        EXPECT_EQ(dlgtest::textOf(d, "Label1(8)"), "DI Status");
        EXPECT_TRUE(b.modals.opened.isEmpty());
    }
}

// The stored-value pages read the module's power-on and safe values, each
// into its own row; the live lamps keep the module's outputs, and a click
// writes them with one output toggled.
TEST(ZR6450Hextend, StoredValuePagesAndTheNextWrite)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = b.add("6450HD", 1, checksum);
        m.setPowerOnValue(0xA5);
        m.setSafeValue(0x3C);
        m.setOutputState(0xFF);
        auto& d = b.open();
        b.extend({[&] { dlgtest::click(d, "cmdDILOOPstop"); }});
        auto* tabs = child<QTabWidget>(d, "tabDOStatus");
        QStringList seen;
        auto look = [&] {
            seen << dlgtest::textOf(d, "Label6") + ":" + b.lamps("imgDOled", 8) + b.lamps("imgDOled1", 8) +
                        b.lamps("imgDOled2", 8);
        };
        b.sim.port().clearTranscript();
        tabs->setCurrentIndex(2);
        look();
        tabs->setCurrentIndex(1);
        look();
        tabs->setCurrentIndex(0);
        look();
        b.clickLamp(3);
        const QString live = bits(0xFF, 8), on = bits(0xA5, 8), safe = bits(0x3C, 8), none = bits(0, 8);
        EXPECT_EQ(seen, (QStringList{"Safe value DO Status:" + live + none + safe,
                                     "Power on value DO Status:" + live + on + safe,
                                     "DO Status:" + live + on + safe}));
        EXPECT_EQ(b.transcript(), lines({"~014S", "~014P", "@01F7"}, checksum));
        EXPECT_EQ(m.outputState(), 0xF7);
        EXPECT_EQ(dlgtest::textOf(d, "Label21"), "The status will enable after power on....");
        EXPECT_EQ(dlgtest::textOf(d, "Label23"), "The status will enable after Host Watchdog timeout enable...");
    }
}

// A module that reports the host-watchdog time-out: the question names the
// model before any channel is shown, and comes again before an output write;
// its Yes reaches this dialog, whose next activation opens the watchdog
// dialog with the address and the model name (the reset clears the marks of
// the dialog that name points to: this one).
TEST(ZR6450Hextend, WatchdogTimeOutHandOff)
{
    Bench b;
    auto& m = b.add("6450HD");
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

    answerYes = true;
    b.sim.port().clearTranscript();
    const int activations = d.activationCount();
    b.clickLamp(6);
    ASSERT_TRUE(dlgtest::waitActivations(d, activations + 2));
    const QString question = "The 6450HD's Host Watchdog timeout already set....";
    EXPECT_EQ(questions, (QStringList{question, question}));
    // At Extend Control before any channel is shown; at the lamp click with the panel up.
    const QString eight = "1111111100000000";
    EXPECT_EQ(shownAtQuestion, (QStringList{QString(32, '0'), eight + eight}));
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm", "Watchdogform"}));
    EXPECT_EQ(watchdogAddress, "01");
    // After the question the activation opens the watchdog dialog, which
    // reads the module and resets its status; then the write goes out.
    EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "~010", "~012", "~011", "@0140", "$012", "$01P"}));
    EXPECT_EQ(dlgtest::textOf(d, "WDT"), "disable");
    EXPECT_EQ(dlgtest::textOf(d, "lblWDTstatus"), "");
    EXPECT_FALSE(m.watchdogTimedOut());
}

}  // namespace

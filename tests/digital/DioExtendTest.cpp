// The digital I/O dialog's Extend panel: channel layouts, the DI status loop
// with its three input tabs, latches and counters, output lamps, power-on and
// safe values, and the host-watchdog question.
#include "DigitalBench.h"
#include "platform/Twips.h"

#include <QTabBar>

using namespace digitaltest;

namespace {

// Lamp states of a mask, lamp 0 first.
QString extendBits(int mask, int count)
{
    QString s;
    for (int k = 0; k < count; ++k)
        s += (mask >> k) & 1 ? '1' : '0';
    return s;
}

QStringList counterTexts(Bench& b, int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << dlgtest::textOf(*b.dlg, QString("txtCounter(%1)").arg(i));
    return t;
}

// The transcript without the reader's own commands (state reads and counters).
QStringList extendWithoutReads(const QStringList& transcript)
{
    static const QRegularExpression re("\\|(\\$[0-9A-F]{2}(6|L1|L0)|#)");
    QStringList out;
    for (const QString& e : transcript)
        if (!e.contains(re))
            out << e;
    return out;
}

QStringList counterReads(int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << "#01" + QString::number(i, 16).toUpper();
    return t;
}

TEST(DioExtend, ShowsTheModelsChannelsAndReadsThem)
{
    struct Case {
        QString model;
        int inputs, outputs;
        int inMask, outMask;
    };
    const Case cases[] = {
        {"6441D", 14, 0, 0x2A5C, 0},     // inputs only, four DI digits
        {"6452", 8, 0, 0xA5, 0},          // inputs only, two DI digits
        {"6442M", 0, 13, 0, 0x1A5C},      // outputs only, four DO digits
        {"6468DM", 0, 8, 0, 0xC3},        // outputs only, two DO digits
        {"6444", 4, 8, 0x9, 0x81},        // both
        {"6460D", 4, 4, 0x6, 0x9},        // both; its reader switches Extend Control off
        {"6463BMD", 8, 3, 0x5A, 0x5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = b.add(c.model);
        m.setInputs(c.inMask);
        m.setOutputState(c.outMask);
        for (int i = 0; i < c.inputs; ++i)
            m.setCounter(i, 100 + i);
        auto& d = b.open();
        QMap<QString, int> shown;
        QString diLamps, diLatch1, diLatch2, doLamps;
        QStringList counters;
        bool wide = false, diTab = false, doTab = false, controlOff = false;
        b.loop({b.after(1, [&] {
            for (const char* row : {"imgDIled", "imgDIled1", "imgDIled2", "Label7", "Label71", "Label72",
                                    "txtCounter", "cmdDel", "imgDOled", "imgDOled1", "imgDOled2", "Label8",
                                    "Label81", "Label82"})
                shown[row] = b.shown(row);
            diLamps = b.lamps("imgDIled", c.inputs);
            diLatch1 = b.lamps("imgDIled1", c.inputs);
            diLatch2 = b.lamps("imgDIled2", c.inputs);
            doLamps = b.lamps("imgDOled", c.outputs);
            counters = counterTexts(b, 16);
            wide = d.width() == zr::twips(11955) - 3;
            diTab = dlgtest::isEnabled(d, "tabDIStatus");
            doTab = dlgtest::isEnabled(d, "tabDOStatus");
            controlOff = !dlgtest::isEnabled(d, "cmdControl") && !dlgtest::isEnabled(d, "cmdset") &&
                         !dlgtest::isEnabled(d, "txtname(0)");
            dlgtest::click(d, "cmdextralexit");
        })});
        for (const char* row : {"imgDIled", "imgDIled1", "imgDIled2", "Label7", "Label71", "Label72", "txtCounter",
                                "cmdDel"})
            EXPECT_EQ(shown[row], c.inputs) << row;
        for (const char* row : {"imgDOled", "imgDOled1", "imgDOled2", "Label8", "Label81", "Label82"})
            EXPECT_EQ(shown[row], c.outputs) << row;
        EXPECT_EQ(diTab, c.inputs > 0);
        EXPECT_EQ(doTab, c.outputs > 0);
        EXPECT_EQ(diLamps, extendBits(c.inMask, c.inputs));
        EXPECT_EQ(diLatch1, diLamps);
        EXPECT_EQ(diLatch2, diLamps);
        EXPECT_EQ(doLamps, extendBits(c.outMask, c.outputs));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(counters[i], i < c.inputs ? QString::number(100 + i) : QString()) << i;
        EXPECT_TRUE(wide);
        EXPECT_TRUE(controlOff);

        // Status check, then one pass: the state read and one read per input.
        const QStringList head = lines(QStringList{"~010", "$016"} + counterReads(c.inputs));
        EXPECT_EQ(b.transcript().mid(0, head.size()), head);

        // Close extend: narrow again, Setting and Extend Control back, loop over.
        EXPECT_EQ(d.width(), zr::twips(4020) - 3);
        EXPECT_TRUE(dlgtest::isEnabled(d, "cmdset"));
        EXPECT_TRUE(dlgtest::isEnabled(d, "cmdControl"));
        EXPECT_TRUE(dlgtest::isEnabled(d, "txtname(0)"));
        EXPECT_FALSE(dlgtest::isEnabled(d, "DI"));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// The input tabs choose the state command; latches and counters, and their clearing.
TEST(DioExtend, InputTabsLatchesAndCounters)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = b.add("6444", 1, checksum);
        m.setInputs(0x0);
        m.setInputs(0x5);  // inputs 0 and 2 rise
        m.setInputs(0x1);  // input 2 falls
        m.setCounter(3, 65535);
        auto& d = b.open();
        auto* tabs = child<QTabWidget>(d, "tabDIStatus");
        QStringList seen;
        auto look = [&] {
            seen << dlgtest::textOf(d, "Label1(8)") + ":" + b.lamps("imgDIled", 4) + ":" +
                        b.lamps("imgDIled1", 4) + b.lamps("imgDIled2", 4) + ":" + counterTexts(b, 4).join(",");
        };
        b.loop({
            b.after(1, [&] { look(); tabs->setCurrentIndex(2); }),
            b.after(1, [&] { look(); tabs->setCurrentIndex(1); }),
            b.after(1, [&] { look(); dlgtest::click(d, "Command4"); }),
            b.after(2, [&] { look(); dlgtest::click(d, "cmdDel(3)"); }),
            b.after(2, [&] { look(); tabs->setCurrentIndex(0); }),
            b.after(1, [&] { look(); dlgtest::click(d, "cmdextralexit"); }),
        });
        EXPECT_EQ(seen, (QStringList{
                            "DI Status:1000:10001000:1,0,1,65535",
                            "Latch Low DI Status:0010:00100010:1,0,1,65535",
                            "Latch High DI Status:1010:10101010:1,0,1,65535",
                            "Latch High DI Status:0000:00000000:1,0,1,65535",
                            "Latch High DI Status:0000:00000000:1,0,1,0",
                            "DI Status:1000:10001000:1,0,1,0",
                        }));
        EXPECT_EQ(extendWithoutReads(b.transcript()), lines({"~010", "$01C", "$01C3"}, checksum));
        // The state commands in the order the tabs chose them.
        QStringList states;
        for (const QString& e : b.transcript())
            for (const QString s : {"$016", "$01L0", "$01L1"})
                if (e == line(s, checksum) && (states.isEmpty() || states.last() != s))
                    states << s;
        EXPECT_EQ(states, (QStringList{"$016", "$01L0", "$01L1", "$016"}));
        EXPECT_EQ(m.latchedHigh(), 0);
        EXPECT_EQ(m.counter(3), 0);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Only a reply of the state's whole form paints; the loop goes on whatever
// the module answers.
TEST(DioExtend, UnusableRepliesLeaveLampsAndCounters)
{
    Bench b;
    auto& m = b.add("6444");
    m.setInputs(0xF);
    m.setOutputState(0xFF);
    m.setCounter(0, 7);
    auto& d = b.open();
    QStringList seen;
    auto look = [&] { seen << b.lamps("imgDOled", 8) + b.lamps("imgDIled", 4) + ":" + counterTexts(b, 1)[0]; };
    auto script = [&](std::optional<QString> state, std::optional<QString> counter) {
        m.replies["$016"] = state;
        m.replies["#010"] = counter;
    };
    b.loop({
        b.after(1, [&] { look(); script("?FF0F00", "?01"); }),
        b.after(2, [&] { look(); script("!F", "!01"); }),
        b.after(2, [&] { look(); script("!0F0", "!01 0x"); }),
        b.after(2, [&] { look(); script(std::nullopt, std::nullopt); }),
        b.after(2, [&] { look(); script("!00000", "!010003"); }),
        b.after(2, [&] { look(); script("!000000", "!0100003"); }),
        b.after(2, [&] { look(); dlgtest::click(d, "cmdextralexit"); }),
    });
    EXPECT_EQ(seen, (QStringList{
                        "111111111111:7",
                        "111111111111:7",  // "?" reply
                        "111111111111:7",  // too short for its fields
                        "111111111111:7",  // DI field cut short
                        "111111111111:7",  // silent module
                        "111111111111:7",  // without the closing "00", a counter of four digits
                        "000000000000:3",
                    }));
    EXPECT_TRUE(b.boxes.boxes.empty());
}

TEST(DioExtend, OutputLampWritesTheWholePattern)
{
    struct Case {
        QString model;
        bool checksum;
        std::vector<int> clicks;
        QStringList frames;
        int outputs;
    };
    const Case cases[] = {
        {"6444", false, {4}, {"@0110"}, 0x10},
        {"6444", true, {4}, {"@0110"}, 0x10},
        {"6442", false, {0, 4, 8, 12}, {"@010001", "@010011", "@010111", "@011111"}, 0x1111},
        {"6460", false, {0, 1, 2, 3, 3}, {"@011", "@013", "@017", "@01F", "@017"}, 0x7},
        {"6463A", true, {2}, {"@014"}, 0x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.model + (c.checksum ? " checksum" : "")).toStdString());
        Bench b;
        auto& m = b.add(c.model, 1, c.checksum);
        auto& d = b.open();
        b.loop({b.after(1, [&] { dlgtest::click(d, "cmdDILOOPstop"); })});
        EXPECT_TRUE(dlgtest::isEnabled(d, "txtname(0)"));
        EXPECT_FALSE(dlgtest::isEnabled(d, "cmdset"));
        b.sim.port().clearTranscript();
        if (m.inputs() > 0)
            child<QTabWidget>(d, "tabDIStatus")->setCurrentIndex(2);
        for (int k : c.clicks)
            b.clickLamp(k);
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(m.outputState(), c.outputs);
        EXPECT_EQ(b.lamps("imgDOled"), extendBits(c.outputs, 16));
        if (m.inputs() > 0) {
            // A lamp click brings the inputs back to their live tab.
            EXPECT_EQ(child<QTabWidget>(d, "tabDIStatus")->currentIndex(), 0);
            EXPECT_EQ(dlgtest::textOf(d, "Label1(8)"), "DI Status");
        }
        EXPECT_TRUE(b.modals.opened.isEmpty());
    }
}

TEST(DioExtend, PowerOnAndSafeValuesAreReadAndStored)
{
    struct Case {
        QString model;
        bool checksum;
        int powerOn, safe, outputs;
        int lampsShown;
    };
    const Case cases[] = {
        {"6466", false, 0x45, 0x12, 0x7F, 7},
        {"6466", true, 0x45, 0x12, 0x01, 7},
        {"6443MD", false, 0x1234, 0x8001, 0xF00F, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.model + (c.checksum ? " checksum" : "")).toStdString());
        Bench b;
        auto& m = b.add(c.model, 1, c.checksum);
        m.setPowerOnValue(c.powerOn);
        m.setSafeValue(c.safe);
        m.setOutputState(c.outputs);
        auto& d = b.open();
        auto* tabs = child<QTabWidget>(d, "tabDOStatus");
        QStringList seen;
        auto look = [&] {
            seen << dlgtest::textOf(d, "Label6") + ":" + b.lamps("imgDOled", c.lampsShown) +
                        b.lamps("imgDOled1", c.lampsShown) + b.lamps("imgDOled2", c.lampsShown);
        };
        b.loop({b.after(1, [&] {
            b.sim.port().clearTranscript();
            tabs->setCurrentIndex(1);
            look();
            tabs->setCurrentIndex(2);
            look();
            dlgtest::click(d, "cmdDILOOPstop");
        })});
        tabs->setCurrentIndex(0);
        look();
        m.setOutputState(c.outputs ^ 0x3);
        dlgtest::click(d, "cmdPoweron");
        dlgtest::click(d, "cmdSafe");
        const int n = c.lampsShown;
        const QString live = extendBits(c.outputs, n), on = extendBits(c.powerOn, n), safe = extendBits(c.safe, n), none = extendBits(0, n);
        // Each stored value has its own row; the live row keeps the outputs.
        EXPECT_EQ(seen, (QStringList{"Power on value DO Status:" + live + on + none,
                                     "Safe value DO Status:" + live + on + safe, "DO Status:" + live + on + safe}));
        EXPECT_EQ(extendWithoutReads(b.transcript()), lines({"~014P", "~014S", "~015P", "~015S"}, c.checksum));
        EXPECT_EQ(m.powerOnValue(), c.outputs ^ 0x3);
        EXPECT_EQ(m.safeValue(), c.outputs ^ 0x3);
    }
}

// A click on an output tab reads its stored value, also on the tab already shown.
TEST(DioExtend, ClickOnTheShownOutputTabReadsItsValueAgain)
{
    Bench b;
    auto& m = b.add("6466", 1, false);
    m.setPowerOnValue(0x45);
    m.setSafeValue(0x12);
    auto& d = b.open();
    auto* tabs = child<QTabWidget>(d, "tabDOStatus");
    auto* bar = tabs->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    b.loop({b.after(1, [&] {
        tabs->setCurrentIndex(2);
        dlgtest::click(d, "cmdDILOOPstop");
    })});
    b.sim.port().clearTranscript();
    m.setSafeValue(0x21);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(b.lamps("imgDOled2", 7), extendBits(0x21, 7));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(extendWithoutReads(b.transcript()), lines({"~014S", "~014P"}));
}

// ... and the user is told why the row shows no value.
TEST(DioExtend, ShortStoredValueReplyPaintsNothing)
{
    for (const QString reply : {"!014", "?01", "?0145", "!01"}) {
        SCOPED_TRACE(reply.toStdString());
        Bench b;
        auto& m = b.add("6466");
        m.setOutputState(0x7F);
        m.replies["~014P"] = reply;
        auto& d = b.open();
        b.loop({b.after(1, [&] { dlgtest::click(d, "cmdDILOOPstop"); })});
        child<QTabWidget>(d, "tabDOStatus")->setCurrentIndex(1);
        EXPECT_EQ(b.lamps("imgDOled", 7), "1111111");
        EXPECT_EQ(b.lamps("imgDOled1", 7), "0000000");
        ASSERT_EQ(b.boxes.boxes.size(), 1u);
        // Only the refusal itself ("?" and the address) is told as one.
        EXPECT_EQ(b.boxes.boxes[0].text, reply == "?01" ? "The module refused the setting!"
                                                        : "Can't find this module, please research again!");
    }
}

// Outside the loop the readers may not read: nothing is sent and nothing
// changes, but the 6460's reader still switches Extend Control off.
TEST(DioExtend, ReadersWithoutPermissionSendNothing)
{
    for (const QString model : {"6460", "6444"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        b.add(model).setInputs(0xF);
        auto& d = b.open();
        if (model == "6460")
            d.GetDIOFrom6460D();
        else
            d.GetDIOFrom6444D();
        EXPECT_TRUE(b.transcript().isEmpty());
        EXPECT_EQ(b.lamps("imgDIled"), QString(16, '0'));
        EXPECT_EQ(dlgtest::isEnabled(d, "cmdControl"), model != "6460");
    }
}

// The time-out mark asks the watchdog question at Extend Control and before
// every output write, until the watchdog dialog's reset clears it.
TEST(DioExtend, WatchdogQuestionBeforeOutputWrites)
{
    Bench b;
    auto& m = b.add("6444");
    m.setSafeValue(0x0F);
    m.setWatchdogTimeout(true);
    auto& d = b.open();
    QStringList questions;
    bool answerYes = false;
    b.modals.on("msgForm", [&](QDialog& q) {
        questions << child<QLabel>(q, "Label1")->text();
        dlgtest::click(q, answerYes ? "cmdYes" : "cmdNo");
    });
    QString watchdogAddress;
    b.modals.on("Watchdogform", [&](QDialog& w) {
        watchdogAddress = child<QLabel>(w, "lblID")->text();
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
        dlgtest::click(w, "cmdReset");
    });
    QString markAfterQuestion;
    b.loop({b.after(1, [&] {
        markAfterQuestion = dlgtest::textOf(d, "WDT");
        dlgtest::click(d, "cmdDILOOPstop");
    })});
    EXPECT_EQ(questions, QStringList{"The 6444's Host Watchdog timeout already set...."});
    EXPECT_EQ(markAfterQuestion, "enable");

    // No: the activation after the question reads the module again; the
    // write still goes out and the lamp toggles.
    b.sim.port().clearTranscript();
    b.clickLamp(7);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "$01IM", "@018F"}));
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));

    // Yes: the activation opens the watchdog dialog, whose reset clears the
    // module's status and the dialog's marks; then the write goes out.
    answerYes = true;
    b.sim.port().clearTranscript();
    const int activations = d.activationCount();
    b.clickLamp(6);
    ASSERT_TRUE(dlgtest::waitActivations(d, activations + 2));
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm", "msgForm", "Watchdogform"}));
    EXPECT_EQ(watchdogAddress, "01");
    EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "$01IM", "~010", "~012", "~011", "@01CF", "$012", "$01P",
                                     "$01IM"}));
    EXPECT_EQ(dlgtest::textOf(d, "WDT"), "disable");
    EXPECT_EQ(dlgtest::textOf(d, "lblWDTstatus"), "");
    EXPECT_FALSE(m.watchdogTimedOut());

    // Marks cleared: the next click writes without asking.
    b.sim.port().clearTranscript();
    b.clickLamp(6);
    EXPECT_EQ(b.transcript(), lines({"@018F"}));
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(m.outputState(), 0x8F);
}

// An activation while the loop runs reads the module again but leaves
// Extend Control off: a second loop never starts.  Exit ends the loop.
TEST(DioExtend, ActivationInsideTheLoopAndExitFromIt)
{
    Bench b;
    auto& m = b.add("6452M");
    m.setProtocol(1);
    b.sim.select(m);
    auto& d = b.open();
    b.modals.on("Watchdogform", [](QDialog& w) { w.reject(); });
    int activations = 0;
    bool controlOff = false, exitOn = false;
    QStringList tail;
    b.loop({
        b.after(1, [&] {
            activations = d.activationCount();
            dlgtest::click(d, "Command1");
        }),
        {[&] { return d.activationCount() > activations; },
         [&] {
             controlOff = !dlgtest::isEnabled(d, "cmdControl");
             exitOn = dlgtest::isEnabled(d, "cmdexit") && dlgtest::isEnabled(d, "Command1");
             dlgtest::click(d, "cmdControl");  // ignored
         }},
        b.after(1, [&] {
            b.sim.port().clearTranscript();
            dlgtest::click(d, "cmdexit");
            tail = b.transcript();
        }),
    });
    EXPECT_TRUE(controlOff);
    EXPECT_TRUE(exitOn);
    EXPECT_EQ(b.modals.opened, QStringList{"Watchdogform"});
    EXPECT_EQ(tail, QStringList{"9600,n,8,1|~012X041\r"});
    EXPECT_TRUE(d.isClosing());
    // The loop touched the module no more once Exit had run.
    EXPECT_EQ(b.transcript(), tail);
}

}  // namespace

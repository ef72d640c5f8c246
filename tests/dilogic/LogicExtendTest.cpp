// The isolated-input digital dialog's Extend panel: the DI logic settings
// read when it opens and written when the user picks them, the two channel
// layouts with their readers, and the host-watchdog question.
#include "LogicBench.h"
#include "tests/support/DispatchFixtures.h"
#include "platform/Twips.h"

using namespace logictest;

namespace {

const QString kRefused = "The module refused the setting!";
const QStringList kOptions = {"optFalling", "optRising", "optDI_off", "optDI_on", "optDI_Ledoff", "optDI_Ledon"};

// Whether a DI logic setting was written.
bool writesLogic(const QStringList& transcript)
{
    static const QRegularExpression set("\\|~[0-9A-F]{2}(X3|D)[01]1");
    return !transcript.filter(set).isEmpty();
}

// The first Extend Control reads the count edge, the LED logic and the
// active level into their options and writes none of them back.
TEST(LogicExtend, OpeningReadsTheLogicSettingsWithoutWritingThem)
{
    struct Case {
        const char* what;
        QString model;
        bool checksum;
        int ff, led, active;
        std::map<QString, std::optional<QString>> script;
        int inputs, outputs;  // the module's input levels and outputs
        QStringList options;  // selected afterwards
        QString diLamps, doLamps;
    };
    const Case cases[] = {
        {"sixteen inputs", "6451", false, 0x80, 0, 1, {}, 0x8001, 0,
         {"optRising", "optDI_on", "optDI_Ledoff"}, "1000000000000001", ""},
        {"eight and eight, checksum, OFF is active", "6455", true, 0x00, 1, 0, {}, 0x0F, 0xC3,
         {"optFalling", "optDI_off", "optDI_Ledon"}, "00001111", "11000011"},
        {"refused and unanswered reads", "6455M", false, 0x00, 1, 1, {{"~01X3", "?01"}, {"~01D", std::nullopt}},
         0x00, 0x00, {"optFalling"}, "00000000", "00000000"},
        {"any digit but 0, and a short reply", "6451M", false, 0x00, 0, 0, {{"~01X3", "!017"}, {"~01D", "!01"}},
         0x0000, 0, {"optFalling", "optDI_Ledon"}, "1111111111111111", ""},  // OFF is active
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicBench b;
        auto& m = b.add(c.model, c.ff, 1, c.checksum);
        m.setLedLogic(c.led);
        m.setActiveLevel(c.active);
        m.replies = c.script;
        m.setInputs(c.inputs);
        m.setOutputState(c.outputs);
        const int channels = m.inputs();
        for (int i = 0; i < channels; ++i)
            m.setCounter(i, 100 + i);
        auto& d = b.open();
        QStringList options, counters;
        QString diLamps, latchLamps, doLamps;
        QMap<QString, int> shown;
        bool wide = false, doTab = false, locked = false;
        b.extend({{1, [&] {
                       options = b.selected(kOptions);
                       diLamps = b.lamps("imgDIled", channels);
                       latchLamps = b.lamps("imgDIled2", channels);
                       doLamps = b.lamps("imgDOled", m.outputs());
                       for (int i = 0; i < 16; ++i)
                           counters << b.text(QString("txtCounter(%1)").arg(i));
                       for (const char* row : {"imgDIled", "imgDIled1", "Label72", "txtCounter", "cmdDel",
                                               "imgDOled", "imgDOled2", "Label81"})
                           shown[row] = b.shown(row);
                       wide = d.width() == zr::twips(zr::ZR645155setup::WideWidthTwips) - 3;
                       doTab = dlgtest::isEnabled(d, "tabDOStatus");
                       locked = !dlgtest::isEnabled(d, "cmdset") && !dlgtest::isEnabled(d, "cmdControl") &&
                                !dlgtest::isEnabled(d, "txtname(0)");
                       dlgtest::click(d, "cmdextralexit");
                   }}});
        QStringList head = {"~010", "~01X3", "~01D", "$016"};
        for (int i = 0; i < channels; ++i)
            head << "#01" + QString::number(i, 16).toUpper();
        EXPECT_EQ(b.transcript().mid(0, head.size()), lines(head, c.checksum));
        EXPECT_FALSE(writesLogic(b.transcript()));
        EXPECT_EQ(m.ledLogic(), c.led);
        EXPECT_EQ(m.activeLevel(), c.active);
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(diLamps, c.diLamps);
        EXPECT_EQ(latchLamps, c.diLamps);
        EXPECT_EQ(doLamps, c.doLamps);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(counters[i], i < channels ? QString::number(100 + i) : QString()) << i;
        for (const char* row : {"imgDIled", "imgDIled1", "Label72", "txtCounter", "cmdDel"})
            EXPECT_EQ(shown[row], channels) << row;
        for (const char* row : {"imgDOled", "imgDOled2", "Label81"})
            EXPECT_EQ(shown[row], m.outputs()) << row;
        EXPECT_EQ(doTab, m.outputs() > 0);
        EXPECT_TRUE(wide);
        EXPECT_TRUE(locked);
        // Close extend: narrow again, Setting, Extend Control and the name box back.
        EXPECT_EQ(d.width(), zr::twips(zr::ZR645155setup::NarrowWidthTwips) - 3);
        for (const char* control : {"cmdset", "cmdControl", "txtname(0)"})
            EXPECT_TRUE(dlgtest::isEnabled(d, control)) << control;
        EXPECT_FALSE(dlgtest::isEnabled(d, "DI"));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// A user's pick writes the setting at once; a write the module does not
// acknowledge puts the options back to what the module holds, and then the
// user is told.
TEST(LogicExtend, PickingAnOptionWritesItAtOnce)
{
    struct Case {
        const char* what;
        bool checksum;
        int led, active;
        std::map<QString, std::optional<QString>> script;
        QString pick;
        QString frame;
        QStringList texts;
        QStringList options;  // selected afterwards, of the four logic options
        int ledAfter, activeAfter;
    };
    const Case cases[] = {
        {"ON is active", false, 1, 0, {}, "optDI_on", "~01D11", {}, {"optDI_on", "optDI_Ledon"}, 1, 1},
        {"OFF is active", false, 1, 1, {}, "optDI_off", "~01D01", {}, {"optDI_off", "optDI_Ledon"}, 1, 0},
        {"LED off, checksum", true, 1, 1, {}, "optDI_Ledoff", "~01X301", {}, {"optDI_on", "optDI_Ledoff"}, 0, 1},
        {"LED on", false, 0, 1, {}, "optDI_Ledon", "~01X311", {}, {"optDI_on", "optDI_Ledon"}, 1, 1},
        {"refused", false, 0, 1, {{"~01D01", "?01"}}, "optDI_off", "~01D01", {kRefused},
         {"optDI_on", "optDI_Ledoff"}, 0, 1},
        {"unanswered", true, 0, 0, {{"~01X311", std::nullopt}}, "optDI_Ledon", "~01X311", {dlgtest::kCantFind},
         {"optDI_off", "optDI_Ledoff"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicBench b;
        auto& m = b.add("6455", 0x00, 1, c.checksum);
        m.setLedLogic(c.led);
        m.setActiveLevel(c.active);
        m.replies = c.script;
        auto& d = b.open();
        b.extend({{1, [&] { dlgtest::click(d, "cmdDILOOPstop"); }}});
        b.sim.port().clearTranscript();
        std::vector<QStringList> atMessage;
        b.boxes.decide = [&](const zr::MessageBoxRecord&) {
            atMessage.push_back(b.selected(kOptions.mid(2)));
            return QMessageBox::Ok;
        };
        b.pick(c.pick);
        EXPECT_EQ(b.transcript(), lines({c.frame}, c.checksum));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        EXPECT_EQ(b.selected(kOptions.mid(2)), c.options);
        EXPECT_EQ(atMessage, std::vector<QStringList>(c.texts.size(), c.options));
        EXPECT_EQ(m.ledLogic(), c.ledAfter);
        EXPECT_EQ(m.activeLevel(), c.activeAfter);
    }
}

// The DI logic handlers on a port that has gone, while the DI status loop
// runs: the user is told once, the loop has ended when the message shows, and
// a picked option is back to what the module holds by then.
TEST(LogicExtend, LostPortIsToldOnceAndEndsTheLoop)
{
    struct Case {
        const char* what;
        int led, active;
        QString control;      // picked (an option) or clicked (the hidden "Set ")
        QStringList options;  // selected before, at the message and after
    };
    const Case cases[] = {
        {"ON is active", 1, 0, "optDI_on", {"optDI_off", "optDI_Ledon"}},
        {"OFF is active", 1, 1, "optDI_off", {"optDI_on", "optDI_Ledon"}},
        {"LED on", 0, 1, "optDI_Ledon", {"optDI_on", "optDI_Ledoff"}},
        {"LED off", 1, 1, "optDI_Ledoff", {"optDI_on", "optDI_Ledon"}},
        {"Set ", 0, 0, "cmdLogicSet", {"optDI_off", "optDI_Ledoff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicBench b;
        auto& m = b.add("6455");
        m.setLedLogic(c.led);
        m.setActiveLevel(c.active);
        auto& d = b.open();
        QStringList loopAtMessage;
        std::vector<QStringList> atMessage;
        b.boxes.decide = [&](const zr::MessageBoxRecord&) {
            loopAtMessage << (dlgtest::isEnabled(d, "cmdDILOOPstop") ? "running" : "stopped");
            atMessage.push_back(b.selected(kOptions.mid(2)));
            return QMessageBox::Ok;
        };
        QStringList before, sent;
        b.extend({{1, [&] {
                       before = b.selected(kOptions.mid(2));
                       b.sim.port().setVanished(true);
                       b.sim.port().clearTranscript();
                       if (c.control.startsWith("opt"))
                           b.pick(c.control);
                       else
                           dlgtest::click(d, c.control);
                       sent = b.transcript();
                   }}});
        EXPECT_EQ(before, c.options);
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(b.boxes.texts(), QStringList{dlgtest::kCantFind});
        EXPECT_EQ(loopAtMessage, QStringList{"stopped"});
        EXPECT_EQ(atMessage, std::vector<QStringList>{c.options});
        EXPECT_EQ(b.selected(kOptions.mid(2)), c.options);
        EXPECT_FALSE(d.isClosing());
        EXPECT_TRUE(dlgtest::isEnabled(d, "txtname(0)"));  // the panel's loop has ended
    }
}

// The hidden "Set " button reads the two settings again and only reads;
// Extend Control after Close extend reads everything again.
TEST(LogicExtend, ReadAgainByTheSetButtonAndByTheNextExtend)
{
    LogicBench b;
    auto& m = b.add("6451", 0x00);
    auto& d = b.open();
    b.extend({{1, [&] { dlgtest::click(d, "cmdDILOOPstop"); }}});
    EXPECT_EQ(b.selected(kOptions), (QStringList{"optFalling", "optDI_on", "optDI_Ledon"}));

    m.setLedLogic(0);
    m.setActiveLevel(0);
    b.sim.port().clearTranscript();
    dlgtest::click(d, "cmdLogicSet");
    EXPECT_EQ(b.transcript(), lines({"~01X3", "~01D"}));
    EXPECT_EQ(b.selected(kOptions), (QStringList{"optFalling", "optDI_off", "optDI_Ledoff"}));
    EXPECT_EQ(m.ledLogic(), 0);
    EXPECT_EQ(m.activeLevel(), 0);

    dlgtest::click(d, "cmdextralexit");
    m.setLedLogic(1);
    b.sim.port().clearTranscript();
    b.extend({{1, [&] { dlgtest::click(d, "cmdextralexit"); }}});
    EXPECT_EQ(b.transcript().mid(0, 4), lines({"~010", "~01X3", "~01D", "$016"}));
    EXPECT_EQ(b.selected(kOptions), (QStringList{"optFalling", "optDI_off", "optDI_Ledon"}));
    EXPECT_FALSE(writesLogic(b.transcript()));
    EXPECT_TRUE(b.boxes.boxes.empty());
}

// The port closed since the panel opened (its device went and is back): the
// "Set " button opens it again, as the dialog's other exchanges do, and
// reads the two settings.
TEST(LogicExtend, TheSetButtonOpensAPortFoundClosed)
{
    LogicBench b;
    b.add("6451", 0x00);
    auto& d = b.open();
    b.extend({{1, [&] { dlgtest::click(d, "cmdDILOOPstop"); }}});
    b.sim.port().close();
    b.sim.port().clearTranscript();
    dlgtest::click(d, "cmdLogicSet");
    EXPECT_EQ(b.transcript(), lines({"~01X3", "~01D"}));
    EXPECT_TRUE(b.sim.port().isOpen());
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
}

// The time-out asks the question at Extend Control and before every output
// write; Yes opens the watchdog dialog, whose reset clears this dialog's marks.
TEST(LogicExtend, WatchdogQuestionAndOutputWrites)
{
    LogicBench b;
    auto& m = b.add("6455");
    m.setWatchdogTimeout(true);
    auto& d = b.open();
    QStringList questions;
    bool yes = false;
    b.modals.on("msgForm", [&](QDialog& q) {
        questions << child<QLabel>(q, "Label1")->text();
        dlgtest::click(q, yes ? "cmdYes" : "cmdNo");
    });
    QString watchdogAddress;
    b.modals.on("Watchdogform", [&](QDialog& w) {
        watchdogAddress = child<QLabel>(w, "lblID")->text();
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
        dlgtest::click(w, "cmdReset");
    });
    QString mark;
    b.extend({{1, [&] {
                   mark = b.text("WDT");
                   dlgtest::click(d, "cmdDILOOPstop");
               }}});
    EXPECT_EQ(questions, QStringList{"The 6455's Host Watchdog timeout already set...."});
    EXPECT_EQ(mark, "enable");

    yes = true;
    b.sim.port().clearTranscript();
    const int activations = d.activationCount();
    QTest::mouseClick(child<zr::Lamp>(d, "imgDOled(0)"), Qt::LeftButton);
    ASSERT_TRUE(dlgtest::waitActivations(d, activations + 2));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm", "Watchdogform"}));
    EXPECT_EQ(watchdogAddress, "01");
    // The activation and the watchdog dialog's reset come before the write.
    EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "$01IM", "~010", "~012", "~011", "@0101", "$012", "$01P",
                                     "$01IM"}));
    EXPECT_EQ(b.text("WDT"), "disable");
    EXPECT_EQ(b.text("lblWDTstatus"), "");
    EXPECT_FALSE(m.watchdogTimedOut());
}

}  // namespace

// Module dialogs that a successful Setting only hides stay loaded: the next
// row click that opens the same dialog class shows the same form, where only
// its activation runs.  Exit, a failed activation, the title bar and a
// Setting that unloads end the form.  Everything here goes through the main
// window's real row click.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "tests/support/DispatchFixtures.h"
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "dialogs/common/ModuleDialog.h"
#include "link/Link.h"
#include "platform/Modal.h"
#include "platform/Twips.h"
#include "settings/Host.h"
#include "sim/AlarmModule.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using dlgtest::child;
using dlgtest::click;
using dlgtest::textOf;

const QString kInit = "Sorry! To change the baudrate & data format, You should be INIT to GND first!  ";
const QString kCantFind = "Can't find this module, please research again!";

QStringList keptFrames(const QStringList& texts, const QString& settings = "9600,n,8,1")
{
    QStringList out;
    for (const QString& t : texts)
        out << settings + "|" + t + "\r";
    return out;
}

// What a row click showed.
struct Shown {
    QPointer<zr::ModuleDialog> dialog;
    bool fresh = false;          // no activation had run before this showing
    QStringList activationReads;  // the frames of this showing's activation
};

// The main window over a simulated bus; each click on a row runs `whileOpen`
// in the dialog it shows, once that showing's activation has ended.
struct KeptBench {
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;  // nested windows (the watchdog question) answered No

    KeptBench() { w.useSettings(20); }

    Shown clickRow(int row, const QString& dialogName, const std::function<void(zr::ModuleDialog&)>& whileOpen)
    {
        Shown shown;
        w.sim.port().clearTranscript();
        w.messages.clear();
        modals.on(dialogName, [&](QDialog& q) {
            auto& d = static_cast<zr::ModuleDialog&>(q);
            shown.dialog = &d;
            const int before = d.activationCount();
            shown.fresh = before == 0;
            ASSERT_TRUE(dlgtest::waitActivations(d, before + 1)) << "the activation never ended";
            shown.activationReads = w.transcript();
            whileOpen(d);
        });
        w.clickCell(row, 1);
        return shown;
    }
};

// Extend Control; at the status loop's first pass `act` runs, and the loop
// must end by it.
void detecting(zr::ModuleDialog& d, const std::function<void()>& act)
{
    auto& aio = static_cast<zr::AioSetupDialog&>(d);
    const int before = aio.readerPasses();  // a kept form counts on from its earlier showing
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdControl"),
                          {{[&aio, before] { return aio.readerPasses() > before; }, act}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

// The four lamps of a row ("imgDO1"), DO0 first: "on", "off", "-" (not painted).
QString keptLampRow(QObject& d, const QString& row)
{
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        auto* lamp = child<zr::AlarmLamp>(d, QString("%1(%2)").arg(row).arg(i));
        if (!lamp)
            return {};
        switch (lamp->state()) {
        case zr::AlarmLamp::State::On: out << "on"; break;
        case zr::AlarmLamp::State::Off: out << "off"; break;
        case zr::AlarmLamp::State::Unpainted: out << "-"; break;
        }
    }
    return out.join(' ');
}

// The state the two-channel dialog keeps between openings.
struct TwoChannelState {
    QString stopDetect, wdt;
    int width = 0;
    int rangeEntries = 0, channelEntries = 0, addressEntries = 0;
    QString powerOnLamps, safeLamps;

    static TwoChannelState of(zr::ModuleDialog& d)
    {
        return {textOf(d, "cmdStopDetect"),
                textOf(d, "WDT"),
                d.width(),
                child<QComboBox>(d, "cmbRANGE")->count(),
                child<QComboBox>(d, "cmbAIChannel")->count(),
                child<QComboBox>(d, "cmbID")->count(),
                keptLampRow(d, "imgDO1"),
                keptLampRow(d, "imgDO2")};
    }
    bool operator==(const TwoChannelState&) const = default;
};

void PrintTo(const TwoChannelState& s, std::ostream* os)
{
    *os << "{" << s.stopDetect.toStdString() << ", WDT " << s.wdt.toStdString() << ", width " << s.width
        << ", lists " << s.rangeEntries << "/" << s.channelEntries << "/" << s.addressEntries << ", lamps "
        << s.powerOnLamps.toStdString() << " " << s.safeLamps.toStdString() << "}";
}

// ---------------------------------------------------------------------------

TEST(KeptDialog, TwoChannelDialogComesBackByTheRowClickAsItWasLeft)
{
    KeptBench b;
    sim::Module& module = b.w.sim.add("6416", 1);
    auto* m = dynamic_cast<sim::AlarmModule*>(&module);
    ASSERT_NE(m, nullptr);
    m->setPowerOnValue(0x03);
    m->setSafeValue(0x04);
    m->setWatchdogTimeout(true);  // Extend Control marks WDT "enable"
    b.w.sim.select(module, 1);

    // First opening: Extend Control, Stop Detect, Close extend, a Setting
    // that succeeds.
    TwoChannelState left;
    Shown first = b.clickRow(1, "ZR6416setup", [&](zr::ModuleDialog& d) {
        detecting(d, [&] { click(d, "cmdStopDetect"); });
        click(d, "cmdextralexit");
        left = TwoChannelState::of(d);
        click(d, "cmdset");
        EXPECT_TRUE(d.isHidden());
    });
    ASSERT_TRUE(first.fresh);
    EXPECT_EQ(b.w.messages.texts(), QStringList{dlgtest::kSuccess});
    EXPECT_EQ(left.stopDetect, "Detect");
    EXPECT_EQ(left.wdt, "enable");
    EXPECT_EQ(left.width, zr::twips(4020) - 3);
    EXPECT_EQ(left.powerOnLamps, "on on off off");
    EXPECT_EQ(left.safeLamps, "off off on off");
    // Only hidden: the form is still there.
    EXPECT_TRUE(first.dialog);
    if (first.dialog) {
        EXPECT_FALSE(first.dialog->isClosing());
    }

    // The row again: the same form; its activation reads the configuration
    // and nothing of the form's loading runs.
    TwoChannelState back;
    TwoChannelState reopened;
    Shown second = b.clickRow(1, "ZR6416setup", [&](zr::ModuleDialog& d) {
        back = TwoChannelState::of(d);
        detecting(d, [&] {
            reopened = TwoChannelState::of(d);
            click(d, "cmdexit");
        });
    });
    EXPECT_EQ(second.dialog.data(), nullptr);  // Exit ended it
    EXPECT_FALSE(second.fresh);
    EXPECT_EQ(second.activationReads, keptFrames({"$012"}));
    EXPECT_EQ(back, left);
    // The panel opened again lists each entry once.
    EXPECT_EQ(reopened.rangeEntries, 7);
    EXPECT_EQ(reopened.channelEntries, 2);
    EXPECT_EQ(reopened.addressEntries, 256);

    // After Exit the next opening loads a new form.
    TwoChannelState fresh;
    Shown third = b.clickRow(1, "ZR6416setup", [&](zr::ModuleDialog& d) {
        fresh = TwoChannelState::of(d);
        click(d, "cmdexit");
    });
    EXPECT_TRUE(third.fresh);
    EXPECT_EQ(fresh.stopDetect, "Stop Detect");
    EXPECT_EQ(fresh.wdt, "WDT/O");
    EXPECT_EQ(fresh.width, zr::twips(4065) - 3);
    EXPECT_EQ(fresh.powerOnLamps, "- - - -");
}

TEST(KeptDialog, BasicSettingsDialogServesTheNextRowThatOpensIt)
{
    KeptBench b;
    sim::Module& one = b.w.sim.add("6050", 3);
    one.setTypeCode("0D");
    one.setDataFormat(0x00);
    sim::Module& two = b.w.sim.add("6013X", 5, 19200, true);
    two.setTypeCode("0D");
    b.w.sim.select(one, 1);
    b.w.sim.select(two, 2);

    QString written;
    Shown first = b.clickRow(1, "Basicset", [&](zr::ModuleDialog& d) {
        dlgtest::setText(d, "txtname(0)", "BOILER");
        click(d, "cmdset");
        written = textOf(d, "ggg");
        EXPECT_TRUE(d.isHidden());
    });
    EXPECT_EQ(b.w.transcript(), keptFrames({"$032", "~03OBOILER", "%03030D0600"}));
    EXPECT_EQ(written, "%03030D0600");
    EXPECT_TRUE(first.dialog);

    // Another row whose model opens the basic settings dialog: the same form,
    // its activation taking everything from the new row.
    QStringList shown;
    Shown second = b.clickRow(2, "Basicset", [&](zr::ModuleDialog& d) {
        shown = {d.windowTitle(),          textOf(d, "lblstatus(0)"), textOf(d, "lblstatus(1)"),
                 textOf(d, "lblstatus(2)"), textOf(d, "lblstatus(3)"), textOf(d, "txtname(0)"),
                 textOf(d, "cmbID"),        textOf(d, "cmbBaudrate"),  textOf(d, "cmbChecksum"),
                 textOf(d, "ggg")};
        EXPECT_TRUE(dlgtest::isEnabled(d, "cmdset"));
        EXPECT_TRUE(dlgtest::isEnabled(d, "cmdexit"));
        click(d, "cmdexit");
    });
    EXPECT_FALSE(second.fresh);
    EXPECT_EQ(second.activationReads, keptFrames({zr::AddChecksum("$052")}, "19200,n,8,1"));
    EXPECT_EQ(shown, (QStringList{"6013X  configuration", "6013X", "5[5]", "19200", "Enable", "6013X", "5", "19200",
                                  "Enable",
                                  // Not set by the activation: what the last Setting wrote.
                                  "%03030D0600"}));
    EXPECT_TRUE(b.w.messages.boxes.empty());
    EXPECT_EQ(second.dialog.data(), nullptr);
}

// A row whose rate is none of the list's (a result file written elsewhere
// may hold one): the kept form's baud list shows its load selection, not the
// rate a Setting chose for the module it showed before, and a name-only
// Setting writes that selection, as a fresh form does.
TEST(KeptDialog, UnlistedRateShowsTheLoadSelectionNotTheEarlierChoice)
{
    KeptBench b;
    sim::Module& one = b.w.sim.add("6050", 3);
    one.setTypeCode("0D");
    one.setDataFormat(0x00);
    one.setInit(true);
    sim::Module& two = b.w.sim.add("6013X", 5);
    two.setTypeCode("0D");
    two.setDataFormat(0x00);
    two.setInit(true);
    b.w.sim.select(one, 1);
    b.w.sim.select(two, 2);

    b.clickRow(1, "Basicset", [&](zr::ModuleDialog& d) {
        dlgtest::choose(d, "cmbBaudrate", "19200");
        click(d, "cmdset");
        EXPECT_TRUE(d.isHidden());
    });
    ASSERT_TRUE(b.w.transcript().contains("9600,n,8,1|%03030D0700\r"));

    b.w.sim.host.rows().setCell(2, zr::ResultRows::Baudrate, "300");
    QString shownBaud;
    Shown second = b.clickRow(2, "Basicset", [&](zr::ModuleDialog& d) {
        shownBaud = textOf(d, "cmbBaudrate");
        dlgtest::setText(d, "txtname(0)", "PUMP");
        click(d, "cmdset");
    });
    EXPECT_FALSE(second.fresh);
    EXPECT_EQ(shownBaud, "9600");
    QStringList configuration;  // the configuration frames, line settings left out
    for (const QString& e : b.w.transcript())
        if (e.section('|', 1).startsWith("%05"))
            configuration << e.section('|', 1);
    EXPECT_EQ(configuration, QStringList{"%05050D0600\r"});
}

// The ways out that end the form: the next opening loads a new one.
TEST(KeptDialog, ClosedDialogsStartAfresh)
{
    struct Case {
        const char* what;
        const char* model;
        const char* dialog;
        std::function<void(sim::Module&)> before;       // the module for the first opening
        std::function<void(zr::ModuleDialog&)> action;  // in the first opening
        QStringList boxes;
    };
    const Case cases[] = {
        {"Exit", "6050", "Basicset", [](sim::Module&) {}, [](zr::ModuleDialog& d) { click(d, "cmdexit"); }, {}},
        {"title bar", "6050", "Basicset", [](sim::Module&) {}, [](zr::ModuleDialog& d) { d.close(); }, {}},
        {"failed activation", "6050", "Basicset", [](sim::Module& m) { m.setNoReply(true); },
         [](zr::ModuleDialog& d) { EXPECT_TRUE(d.isClosing()); }, {kCantFind}},
        {"refused Setting, then Exit", "6050", "Basicset", [](sim::Module&) {},
         [](zr::ModuleDialog& d) {
             dlgtest::choose(d, "cmbBaudrate", "19200");
             click(d, "cmdset");
             EXPECT_TRUE(d.isVisible());
             click(d, "cmdexit");
         },
         {kInit}},
        {"Setting that unloads (6416P)", "6416P", "ZR6416Psetup", [](sim::Module&) {},
         [](zr::ModuleDialog& d) { click(d, "cmdset"); }, {dlgtest::kSuccess}},
        {"failed activation (6416)", "6416", "ZR6416setup", [](sim::Module& m) { m.setNoReply(true); },
         [](zr::ModuleDialog& d) { EXPECT_TRUE(d.isClosing()); }, {kCantFind}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeptBench b;
        sim::Module& m = b.w.sim.add(c.model, 1);
        b.w.sim.select(m, 1);
        c.before(m);
        Shown first = b.clickRow(1, c.dialog, c.action);
        EXPECT_EQ(b.w.messages.texts(), c.boxes);
        EXPECT_TRUE(first.fresh);
        EXPECT_EQ(first.dialog.data(), nullptr);  // destroyed after its showing

        m.setNoReply(false);
        Shown second = b.clickRow(1, c.dialog, [](zr::ModuleDialog& d) { click(d, "cmdexit"); });
        EXPECT_TRUE(second.fresh);
        EXPECT_TRUE(b.w.messages.boxes.empty());
    }
}

TEST(KeptDialog, KeptFormEndsOnItsFailurePath)
{
    KeptBench b;
    sim::Module& m = b.w.sim.add("6050", 1);
    b.w.sim.select(m, 1);
    Shown first = b.clickRow(1, "Basicset", [](zr::ModuleDialog& d) { click(d, "cmdset"); });
    EXPECT_TRUE(first.dialog);

    // The kept form's activation fails: it is closed and goes.
    m.setNoReply(true);
    Shown second = b.clickRow(1, "Basicset", [](zr::ModuleDialog& d) { EXPECT_TRUE(d.isClosing()); });
    EXPECT_FALSE(second.fresh);
    EXPECT_EQ(second.activationReads, keptFrames({"$012"}));
    EXPECT_EQ(b.w.messages.texts(), QStringList{kCantFind});
    EXPECT_EQ(second.dialog.data(), nullptr);

    m.setNoReply(false);
    Shown third = b.clickRow(1, "Basicset", [](zr::ModuleDialog& d) { click(d, "cmdexit"); });
    EXPECT_TRUE(third.fresh);
}

// An activation judges only what it reads itself.  A row whose Checksum text
// is neither "Enable" nor "Disable" (a result file may hold any text) frames
// no command: nothing is read, and the dialog takes its failure path, also
// when it is a kept form whose earlier activation read another module.
TEST(KeptDialog, ActivationThatReadsNothingFailsAlsoOnAKeptForm)
{
    struct Case {
        const char* model;
        const char* dialog;
        bool kept;  // row 1 first: its successful Setting keeps the form
    };
    const Case cases[] = {
        {"6050", "Basicset", true},
        {"6050", "Basicset", false},
        {"6416", "ZR6416setup", true},
        {"6416", "ZR6416setup", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + (c.kept ? ", kept" : ", fresh"));
        KeptBench b;
        sim::Module& one = b.w.sim.add(c.model, 1);
        sim::Module& two = b.w.sim.add(c.model, 2);
        b.w.sim.select(one, 1);
        b.w.sim.select(two, 2);
        b.w.sim.host.rows().setCell(2, zr::ResultRows::Checksum, "Yes");
        if (c.kept) {
            Shown first = b.clickRow(1, c.dialog, [](zr::ModuleDialog& d) { click(d, "cmdset"); });
            ASSERT_TRUE(first.dialog);
            ASSERT_TRUE(first.dialog->staysLoaded());
        }

        bool closing = false;
        QStringList settingSent;
        Shown second = b.clickRow(2, c.dialog, [&](zr::ModuleDialog& d) {
            closing = d.isClosing();
            if (closing)
                return;
            // A dialog left open: its Setting, then Exit.
            b.w.sim.port().clearTranscript();
            click(d, "cmdset");
            settingSent = b.w.transcript();
            click(d, "cmdexit");
        });
        EXPECT_EQ(second.fresh, !c.kept);
        EXPECT_EQ(second.activationReads, QStringList{});  // nothing could be framed
        EXPECT_TRUE(closing);
        EXPECT_EQ(settingSent, QStringList{});
        ASSERT_EQ(b.w.messages.boxes.size(), 1u) << b.w.messages.texts().join(" | ").toStdString();
        EXPECT_EQ(b.w.messages.boxes[0].text, kCantFind);
        EXPECT_EQ(b.w.messages.boxes[0].title, "Note!");
        EXPECT_EQ(b.w.messages.boxes[0].icon, zr::Icon::Warning);
        EXPECT_EQ(second.dialog.data(), nullptr);  // the failure path ended the form
        EXPECT_EQ(b.w.row(2).value(zr::ResultRows::Checksum), "Yes");
    }
}

TEST(KeptDialog, MainWindowExitEndsTheKeptForms)
{
    for (bool titleBar : {false, true}) {
        SCOPED_TRACE(titleBar ? "title bar" : "Exit");
        KeptBench b;
        b.w.sim.select(b.w.sim.add("6050", 1), 1);
        Shown first = b.clickRow(1, "Basicset", [](zr::ModuleDialog& d) { click(d, "cmdset"); });
        ASSERT_TRUE(first.dialog);
        EXPECT_TRUE(first.dialog->isHidden());
        if (titleBar)
            b.w.window->close();
        else
            b.w.window->endProgram();
        EXPECT_EQ(first.dialog.data(), nullptr);
    }
}

}  // namespace

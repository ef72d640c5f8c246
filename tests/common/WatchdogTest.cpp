// The host watchdog dialog, the watchdog question and the hand-off between a
// module dialog and the two, against simulated modules with a host watchdog.
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/common/Watchdogform.h"
#include "dialogs/common/WatchdogOwnerTable.h"
#include "dialogs/common/msgForm.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Watchdog.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using dlgtest::click;
using dlgtest::textOf;

// Builds one transcript entry as the simulated port records it: line settings, a bar, the frame
// and its CR. The settings are fixed, so it fits modules at 9600 only. It adds no checksum; a
// caller expecting one writes it into the frame, as in "~01110".
QString watchdogLine(const QString& frame) { return "9600,n,8,1|" + frame + "\r"; }

// A module dialog with a host watchdog, reduced to the parts the hand-off
// uses: Extend Control's status check, the Watchdog button and an output.
class OwnerDialog : public zr::ModuleDialog {
public:
    // `owner` serves twice: as the object name, under which the tests script the dialog with
    // modals.on(), and as the name enableHostWatchdog() registers for the owner table.
    // `timeoutChars` lists the status digits that count as a timeout: with "4" a status of C
    // raises no question, with "4C" it does.
    OwnerDialog(zr::Host& host, const QString& owner, GivesModelName gives, QString timeoutChars = "4")
        : ModuleDialog(host), timeoutChars_(std::move(timeoutChars))
    {
        setObjectName(owner);
        enableHostWatchdog(owner, gives);
        // The scope must hold before anything goes over the line; when it converts to false the
        // press does nothing. The same guard stands in Command1.
        button("cmdControl", [this] {
            ExchangeScope scope(*this);
            if (scope)
                checkWatchdogTimeout(timeoutChars_);
        });
        button("Command1", [this] {
            ExchangeScope scope(*this);
            if (scope)
                OpenWatchdog();
        });
        // No output frame is sent here. The counter rises once the question, if there is one, has
        // been dealt with, whatever the answer was, so a test can tell that the press went on to
        // its write.
        button("imgDOled", [this] {
            askIfWatchdogTimedOut();
            ++outputWrites;
        });
    }
    // Switches on the frame that leaving through cmdexit sends. It has to be called before the
    // exit press; the last test expects that frame as "~012X041".
    void exitWithPostSend() { setModbusPostSendOnExit(true); }
    int outputWrites = 0;

private:
    // Makes a button that the tests can press by its object name. The position does not matter, so
    // all of them lie at the same corner.
    void button(const char* name, std::function<void()> f)
    {
        // The dialog is the parent and deletes the button with itself.
        auto* b = new QPushButton(name, this);
        b->setObjectName(name);
        b->move(0, 0);
        // With `this` as the context object Qt drops the connection when the dialog goes, so the
        // captured `this` can't be used after that.
        connect(b, &QPushButton::clicked, this, std::move(f));
    }
    QString timeoutChars_;
};

// gtest builds a new fixture for each test, but not for each row of a test's table. Tests that
// loop over rows therefore remove the old module, forget the line record and clear the recorded
// boxes or transcript themselves.
class WatchdogTest : public ::testing::Test {
protected:
    // Hands the module to the bus, which owns it from then on, and makes it the host's selected
    // one. The returned reference is meant for the current row only, since the next row removes
    // the module.
    sim::WatchdogModule& add(const QString& model, int address = 1, bool checksum = false)
    {
        auto& m = sim.bus.add(std::make_unique<sim::WatchdogModule>(sim::ModuleSetup{model, address, 9600, checksum, 0}));
        sim.select(m);
        return m;
    }

    // Opens the host watchdog dialog directly as an opener would, and runs
    // `whileOpen` after its activation.
    void openWatchdog(const QString& msgName, const std::function<void(zr::Watchdogform&)>& whileOpen)
    {
        // A test may open the dialog many times on one port, or have opened the port itself, so it
        // is opened only when closed.
        if (!sim.port().isOpen())
            sim.port().open();
        zr::Watchdogform w(sim.host);
        // The address is fixed, so the simulated module must sit at address 1 to answer.
        w.setLblID("01");
        w.setMsgName(msgName);
        // The script has to be registered before showModal(), which returns only when the dialog
        // has ended. An ASSERT that fails in the lambda leaves just the lambda: `whileOpen` is
        // then skipped, but the test goes on to its later checks.
        modals.on("Watchdogform", [&](QDialog&) {
            ASSERT_TRUE(dlgtest::pumpUntil([&] { return w.activated(); }));
            whileOpen(w);
        });
        zr::showModal(w);
        EXPECT_FALSE(w.isVisible());
    }

    // Members are destroyed in reverse order, so the simulated host outlives the message recorder
    // and the modal script.
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
};

TEST_F(WatchdogTest, OwnerTable)
{
    struct Case {
        QString model;
        QStringList owners;
    };
    // The rows fix how a model name is matched. Blanks around it don't matter (" 6412FD " finds
    // ZR6412setup), case does ("6466m" finds nothing), and a model can have two owners, as 6418
    // has. Unknown and empty names give an empty list, not an error.
    const Case cases[] = {
        {"6466", {"DIOsetup"}},           {"6468DM", {"DIOsetup"}},        {"6424H", {"ZR6424HMsetup"}},
        {"6436HM", {"ZR6436Hsetup"}},     {"6451M", {"ZR645155setup"}},    {" 6412FD ", {"ZR6412setup"}},
        {"6480RM", {"ZR6480setup"}},      {"6411", {"ZR6411setup"}},       {"6417FM", {"ZR6417setup"}},
        {"6418", {"AIOsetup", "ZR6418setup"}},                             {"6466m", {}},
        {"6050", {}},                     {"", {}},                        {"7521", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zr::WatchdogOwnerTable::owners(c.model), c.owners) << c.model.toStdString();
}

TEST_F(WatchdogTest, OnlyLiveDialogsOwnMarks)
{
    // A model listed in the table still has no live owner while none of its dialogs exists.
    EXPECT_EQ(zr::WatchdogOwnerTable::liveOwner("6418"), nullptr);
    {
        // Constructing the dialog is enough to register it, it need not be shown, and the end of
        // this block takes it out again. That is why the generic dialog below is found for 6418
        // without a rival.
        OwnerDialog perChannel(sim.host, "ZR6418setup", OwnerDialog::GivesModelName::No);
        EXPECT_EQ(zr::WatchdogOwnerTable::liveOwner("6419M"), &perChannel);
        EXPECT_EQ(zr::WatchdogOwnerTable::liveOwner("6417"), nullptr);
    }
    OwnerDialog generic(sim.host, "AIOsetup", OwnerDialog::GivesModelName::No);
    EXPECT_EQ(zr::WatchdogOwnerTable::liveOwner("6418"), &generic);
    // The plain 6417 belongs to the generic dialog, whereas 6417FM in the table test lists
    // ZR6417setup alone, so the suffix takes part in the choice.
    EXPECT_EQ(zr::WatchdogOwnerTable::liveOwner("6417"), &generic);
    EXPECT_EQ(zr::WatchdogOwnerTable::liveOwner("6466"), nullptr);
}

TEST_F(WatchdogTest, QuestionYesHandsOverToTheWatchdogDialogOnce)
{
    sim::WatchdogModule& m = add("6466");
    // 0x32 is 50 tenths, which the watchdog dialog must show as "5" further down.
    m.watchdog().set(true, 0x32);
    sim::HostWatchdog::timeOut(m);
    OwnerDialog d(sim.host, "DIOsetup", OwnerDialog::GivesModelName::Yes);
    QString question;
    QStringList watchdogShows;
    // The scripts for all three dialogs are registered before the first is shown, because the
    // question and the watchdog dialog open from inside the module dialog's own run.
    modals.on("msgForm", [&](QDialog& q) {
        question = textOf(q, "Label1");
        EXPECT_EQ(textOf(q, "Label2"), "Do you want to configurate it ?");
        click(q, "cmdYes");
        // Yes only leaves a request on the module dialog. The watchdog dialog opens later, when
        // the question has closed and the module dialog becomes active again.
        EXPECT_EQ(d.wdtRequest(), "enable");
    });
    modals.on("Watchdogform", [&](QDialog& q) {
        auto& w = static_cast<zr::Watchdogform&>(q);
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return w.activated(); }));
        watchdogShows << textOf(w, "lblStatus") + " " + textOf(w, "lblTime");
        // While the timeout is set, on and off are disabled and reset is the way out.
        EXPECT_FALSE(dlgtest::isEnabled(w, "cmdOn"));
        click(w, "cmdReset");
    });
    modals.on("DIOsetup", [&](QDialog&) {
        ASSERT_TRUE(dlgtest::waitActivations(d, 1));
        click(d, "cmdControl");
        EXPECT_EQ(d.wdtMark(), "enable");
        ASSERT_TRUE(dlgtest::waitActivations(d, 3));  // after the question, then after the watchdog dialog
        dlgtest::pumpUntil([] { return false; }, 50);  // no further activation comes
        EXPECT_EQ(d.activationCount(), 3);
        // The reset cleared both marks: an output writes without asking.
        EXPECT_EQ(d.wdtMark(), "disable");
        EXPECT_EQ(d.wdtRequest(), "");
        click(d, "imgDOled");
        click(d, "cmdexit");
    });
    zr::showModal(d);
    EXPECT_EQ(question, "The 6466's Host Watchdog timeout already set....");
    EXPECT_EQ(watchdogShows, QStringList{"Set 5"});
    // One msgForm only: the output press after the reset must not ask again.
    EXPECT_EQ(modals.opened, (QStringList{"DIOsetup", "msgForm", "Watchdogform"}));
    EXPECT_EQ(d.outputWrites, 1);
    // The frames follow the hand-off. Each of the three activations of the module dialog sends
    // $012. The first ~010 is Extend Control's status check, the second ~010 and ~012 are the
    // watchdog dialog reading status and time, and ~011 is the reset. A changed order here means
    // the hand-off itself has changed.
    EXPECT_EQ(sim.port().transcript(), (QStringList{watchdogLine("$012"), watchdogLine("~010"), watchdogLine("$012"), watchdogLine("~010"),
                                                    watchdogLine("~012"), watchdogLine("~011"), watchdogLine("$012")}));
    EXPECT_FALSE(sim::HostWatchdog::timedOut(m));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WatchdogTest, QuestionNoOrNoTimeoutLeavesNoRequest)
{
    struct Case {
        const char* what;
        int status;
        QString timeoutChars;
        bool answerYes;
        QStringList opened;
        QString wdt;
    };
    // The status is one hex digit, so 0x0C arrives as C and counts only in the row whose
    // characters are "4C". Rows that expect no question still answer Yes: if one opened by
    // mistake, the request would turn to "enable" and the checks would fail.
    const Case cases[] = {
        {"No", 0x04, "4", false, {"DIOsetup", "msgForm"}, "enable"},
        {"status clear", 0x00, "4", true, {"DIOsetup"}, "WDT/O"},
        {"C only where it counts", 0x0C, "4", true, {"DIOsetup"}, "WDT/O"},
        {"C in the 6424H output dialog", 0x0C, "4C", false, {"DIOsetup", "msgForm"}, "enable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row adds its module at address 1 again, so the one of the row before has to leave
        // the bus first.
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        sim::WatchdogModule& m = add("6466");
        m.setStatus(c.status);
        OwnerDialog d(sim.host, "DIOsetup", OwnerDialog::GivesModelName::Yes, c.timeoutChars);
        // The list of opened dialogs belongs to the fixture and would otherwise still hold those
        // of the row before.
        modals.opened.clear();
        modals.on("msgForm", [&](QDialog& q) { click(q, c.answerYes ? "cmdYes" : "cmdNo"); });
        modals.on("DIOsetup", [&](QDialog&) {
            ASSERT_TRUE(dlgtest::waitActivations(d, 1));
            click(d, "cmdControl");
            // The question's closing brings an activation; no question, none.
            ASSERT_TRUE(dlgtest::waitActivations(d, c.opened.contains("msgForm") ? 2 : 1));
            // A No and a question never asked end alike: the request is not "enable", so the
            // activation opens no watchdog dialog.
            EXPECT_EQ(d.wdtRequest(), "WDT status");
            // While WDT reads "enable" an output asks again, then writes.
            click(d, "imgDOled");
            click(d, "cmdexit");
        });
        zr::showModal(d);
        // The output press asks again while the mark is "enable". The "No" row thus ends with
        // DIOsetup, msgForm, msgForm, and the "status clear" row with DIOsetup alone.
        QStringList opened = c.opened;
        if (c.wdt == "enable")
            opened << "msgForm";
        EXPECT_EQ(modals.opened, opened);
        EXPECT_EQ(d.wdtMark(), c.wdt);
        // The output is written once even in the rows that answer No, so the question informs the
        // user but doesn't block the write.
        EXPECT_EQ(d.outputWrites, 1);
    }
}

TEST_F(WatchdogTest, QuestionDropsOneTrailingCr)
{
    // An id that still carries the CR of a reply must give the same sentence as one without it,
    // else the line break would stand in the middle of the label.
    for (const QString& id : {QString("6450H"), QString("6450H\r")}) {
        zr::msgForm q(sim.host);
        q.setMsgID(id);
        QString shown;
        modals.on("msgForm", [&](QDialog& f) { shown = textOf(f, "Label1"); });
        zr::showModal(q);
        EXPECT_EQ(shown, "The 6450H's Host Watchdog timeout already set....");
    }
}

TEST_F(WatchdogTest, ActivationReadsStatusAndTime)
{
    struct Case {
        const char* what;
        QString model;    // of the simulated module (its reply layout)
        QString msgName;  // given by the opener
        bool checksum;
        int status;
        int tenths;
        bool silent;
        QStringList frames;
        QString status_shown, time;
        bool onOff;
    };
    // The dialog picks the reply layout by the name its opener gave, not by the module. A 6412 at
    // 10 s answers "!01641", time first. Given the name, characters 4-5 are read: 64, 100 tenths,
    // "10". Without it characters 5-6 are read: 41, 65 tenths, "6.5". Status 4 and C show "Set", 0
    // and 8 "Clear", and others leave "Status". The checksum is the low byte of the character sum:
    // "~010" adds up to 0x10F, hence 0F.
    const Case cases[] = {
        {"set, 25.5 s", "6466", "6466", false, 0x04, 0xFF, false, {watchdogLine("~010"), watchdogLine("~012")}, "Set", "25.5", false},
        {"set by C", "6424H", "6424H", false, 0x0C, 0x64, false, {watchdogLine("~010"), watchdogLine("~012")}, "Set", "10", false},
        {"clear", "6466", "", false, 0x00, 0x05, false, {watchdogLine("~010"), watchdogLine("~012")}, "Clear", "0.5", true},
        {"clear by 8", "6466", "", false, 0x08, 0x00, false, {watchdogLine("~010"), watchdogLine("~012")}, "Clear", "0", true},
        {"other status", "6466", "6466", false, 0x01, 0x0A, false, {watchdogLine("~010"), watchdogLine("~012")}, "Status", "1", true},
        {"6412 family: time first", "6412D", "6412D", false, 0x00, 0x64, false, {watchdogLine("~010"), watchdogLine("~012")},
         "Clear", "10", true},
        {"6412 layout without the name", "6412", "", false, 0x00, 0x64, false, {watchdogLine("~010"), watchdogLine("~012")},
         "Clear", "6.5", true},
        {"checksum", "6466", "6466", true, 0x04, 0x32, false, {watchdogLine("~0100F"), watchdogLine("~01211")}, "Set", "5", false},
        {"silent module", "6466", "6466", false, 0x04, 0x32, true, {watchdogLine("~010"), watchdogLine("~012")}, "Status", "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        sim.port().clearTranscript();
        sim::WatchdogModule& m = add(c.model, 1, c.checksum);
        m.setStatus(c.status);
        m.watchdog().set(true, c.tenths);
        // A silent module still gets both queries: no answer to ~010 does not keep ~012 from being
        // sent.
        m.setNoReply(c.silent);
        openWatchdog(c.msgName, [&](zr::Watchdogform& w) {
            EXPECT_EQ(textOf(w, "lblStatus"), c.status_shown);
            EXPECT_EQ(textOf(w, "lblTime"), c.time);
            EXPECT_EQ(textOf(w, "txtTime"), c.time);
            EXPECT_EQ(dlgtest::isEnabled(w, "cmdOn"), c.onOff);
            EXPECT_EQ(dlgtest::isEnabled(w, "cmdOff"), c.onOff);
            EXPECT_TRUE(dlgtest::isEnabled(w, "cmdReset"));
            w.close();  // the close box sends nothing
        });
        // Compared after the dialog has ended, so a frame sent on closing would show up here too.
        EXPECT_EQ(sim.port().transcript(), c.frames);
    }
}

TEST_F(WatchdogTest, OnAndOffSendTheTypedTime)
{
    const QString wrong = "Sorry! The time value is wrong....     ";
    const QString max = "Sorry! The Watchdog time maximum is 25.5";
    struct Case {
        QString typed;
        const char* button;
        bool checksum;
        QString frame;  // "" when nothing may be sent
        QString message;
        bool enabled;
        int tenths;
    };
    // The digit after "~013" is 1 for on and 0 for off, then come the tenths as two hex digits:
    // 25.5 s is 255, FF. Fractions of a tenth are lost: 0.25 goes out as 02 and 0.04 as 00. A
    // typed 0 is refused even so, as are text with trailing letters and negative values. FF is the
    // largest time two digits hold, so 25.6 gets a message of its own.
    const Case cases[] = {
        {"25.5", "cmdOn", false, "~0131FF", "", true, 0xFF},
        {"1", "cmdOn", false, "~01310A", "", true, 10},
        {"0.5", "cmdOn", false, "~013105", "", true, 5},
        {"0.04", "cmdOn", false, "~013100", "", true, 0},
        {"0.25", "cmdOn", false, "~013102", "", true, 2},
        {"10", "cmdOff", false, "~013064", "", false, 100},
        {"10", "cmdOn", true, "~013164AD", "", true, 100},
        {"25.6", "cmdOn", false, "", max, false, 7},
        {"0", "cmdOn", false, "", wrong, false, 7},
        {"", "cmdOff", false, "", wrong, false, 7},
        {"abc", "cmdOn", false, "", wrong, false, 7},
        {"12ab", "cmdOn", false, "", wrong, false, 7},
        {"-1", "cmdOn", false, "", wrong, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + c.button);
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        boxes.clear();
        sim::WatchdogModule& m = add("6466", 1, c.checksum);
        // Off at 7 tenths is a state no accepted row produces, so a refused row that reached the
        // module could not go unnoticed.
        m.watchdog().set(false, 7);
        openWatchdog("6466", [&](zr::Watchdogform& w) {
            // Drops the frames of the activation, so that what remains comes from the press alone.
            sim.port().clearTranscript();
            dlgtest::setText(w, "txtTime", c.typed);
            click(w, c.button);
        });
        if (c.frame.isEmpty()) {
            EXPECT_TRUE(sim.port().transcript().isEmpty());
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].title, "Error message!");
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Error);
        } else {
            EXPECT_EQ(sim.port().transcript(), QStringList{watchdogLine(c.frame)});
            EXPECT_TRUE(boxes.boxes.empty());
        }
        EXPECT_EQ(m.watchdog().enabled(), c.enabled);
        EXPECT_EQ(m.watchdog().tenths(), c.tenths);
    }
}

TEST_F(WatchdogTest, ClickInTheTimeBoxEmptiesIt)
{
    add("6466").watchdog().set(true, 0x32);
    openWatchdog("6466", [&](zr::Watchdogform& w) {
        // A real mouse click is needed, since the emptying hangs on the click; setting the text
        // would not exercise it.
        QTest::mouseClick(dlgtest::find(w, "txtTime"), Qt::LeftButton);
        EXPECT_EQ(textOf(w, "txtTime"), "");
        sim.port().clearTranscript();
        // The module's time was read as 5 s, yet on with an empty box sends nothing: the time read
        // is no fallback for a missing one.
        click(w, "cmdOn");
    });
    EXPECT_TRUE(sim.port().transcript().isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{"Sorry! The time value is wrong....     "});
}

TEST_F(WatchdogTest, ResetClearsTheMarksOfTheNamedLiveDialogOnly)
{
    struct Case {
        const char* what;
        QString msgName;
        bool checksum;
        QString frame;
        bool cleared;
    };
    // The name given by the opener decides whose marks are cleared, not the module on the line.
    // 6468DM clears them although the module is a 6466, because DIOsetup owns both. 6412FD belongs
    // to a dialog that is not open, and an empty name belongs to none.
    const Case cases[] = {
        {"named owner", "6466", false, "~011", true},
        {"named owner, checksum", "6468DM", true, "~01110", true},
        {"another dialog's model", "6412FD", false, "~011", false},
        {"no name", "", false, "~011", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        sim::WatchdogModule& m = add("6466", 1, c.checksum);
        sim::HostWatchdog::timeOut(m);
        OwnerDialog owner(sim.host, "DIOsetup", OwnerDialog::GivesModelName::Yes);
        owner.setWdtMark("enable");
        owner.setWdtRequest("enable");
        openWatchdog(c.msgName, [&](zr::Watchdogform& w) {
            sim.port().clearTranscript();
            click(w, "cmdReset");
        });
        // The reset goes to the module in each row; only the clearing of the marks depends on the
        // name.
        EXPECT_EQ(sim.port().transcript(), QStringList{watchdogLine(c.frame)});
        EXPECT_FALSE(sim::HostWatchdog::timedOut(m));
        EXPECT_EQ(owner.wdtMark(), c.cleared ? "disable" : "enable");
        EXPECT_EQ(owner.wdtRequest(), c.cleared ? "" : "enable");
    }
    // A dialog that is gone is never written: the reset only sends.
    openWatchdog("6466", [&](zr::Watchdogform& w) { click(w, "cmdReset"); });
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WatchdogTest, AVanishedPortIsReported)
{
    // The port goes before the activation or before a button: the user is
    // told, the window shows what a silent module leaves, nothing reaches
    // the module, and each button still ends the dialog.  A reset that
    // reached no module clears no mark.
    struct Case {
        const char* what;
        const char* button;  // nullptr: the port goes before the activation
        QString status, time;
        bool marksCleared;
    };
    // In the button rows the activation still reached the module, so its "Clear" and 5 s (0x32
    // tenths) stay on show. In the first row nothing could be read and the window keeps "Status"
    // and "0".
    const Case cases[] = {
        {"activation", nullptr, "Status", "0", false},
        {"on", "cmdOn", "Clear", "5", false},
        {"off", "cmdOff", "Clear", "5", false},
        {"reset", "cmdReset", "Clear", "5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        boxes.clear();
        sim::WatchdogModule& m = add("6466");
        m.watchdog().set(true, 0x32);
        OwnerDialog owner(sim.host, "DIOsetup", OwnerDialog::GivesModelName::Yes);
        owner.setWdtMark("enable");
        owner.setWdtRequest("enable");
        // The row before left the port vanished, so it has to come back before it is opened again.
        sim.port().setVanished(false);
        if (!sim.port().isOpen())
            sim.port().open();
        sim.port().clearTranscript();
        if (!c.button)
            sim.port().setVanished(true);
        QString status, time, box;
        bool stillOpen = false;
        openWatchdog("6466", [&](zr::Watchdogform& w) {
            if (c.button) {
                sim.port().setVanished(true);
                sim.port().clearTranscript();
                // A valid time, so that on and off get past the check of the time and fail at the
                // port.
                dlgtest::setText(w, "txtTime", "10");
                click(w, c.button);
            } else {
                // The device is gone: the buttons stay disabled, so no press
                // tells the same again.
                for (const char* b : {"cmdOn", "cmdOff", "cmdReset"}) {
                    EXPECT_FALSE(dlgtest::isEnabled(w, b)) << b;
                    click(w, b);
                }
            }
            // The button has already ended the dialog, but the object lives until openWatchdog()
            // returns, so its texts can still be read.
            status = textOf(w, "lblStatus");
            time = textOf(w, "lblTime");
            box = textOf(w, "txtTime");
            stillOpen = w.isVisible();
            w.close();
        });
        // Exactly one message: the presses on disabled buttons in the first row must add none.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Note!");
        EXPECT_EQ(boxes.boxes[0].text, "Can't find this module, please research again!");
        EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Warning);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(box, c.button ? "10" : c.time);
        // The activation's failure leaves the window to the user; a button ends it.
        EXPECT_EQ(stillOpen, c.button == nullptr);
        EXPECT_TRUE(sim.port().transcript().isEmpty());
        EXPECT_TRUE(m.watchdog().enabled());
        EXPECT_EQ(m.watchdog().tenths(), 0x32);
        EXPECT_EQ(owner.wdtMark(), c.marksCleared ? "disable" : "enable");
        EXPECT_EQ(owner.wdtRequest(), c.marksCleared ? "" : "enable");
    }
    sim.port().setVanished(false);
}

// A row whose checksum text is neither Enable nor Disable frames nothing:
// on, off and reset say why nothing was sent, and the module keeps its
// watchdog.
TEST_F(WatchdogTest, UnknownChecksumTextSaysWhyNothingIsSent)
{
    sim::WatchdogModule& m = add("6466");
    m.watchdog().set(true, 0x32);
    sim.host.selected.tosetupchecksum = "Yes";
    for (const char* button : {"cmdOn", "cmdOff", "cmdReset"}) {
        SCOPED_TRACE(button);
        boxes.clear();
        // Cleared before the dialog opens, not after its activation, so the checks below cover the
        // activation too: it sends no query and shows no box of its own.
        sim.port().clearTranscript();
        bool closed = false;
        openWatchdog("6466", [&](zr::Watchdogform& w) {
            dlgtest::setText(w, "txtTime", "10");
            click(w, button);
            closed = !w.isVisible();
            if (!closed)
                w.close();
        });
        EXPECT_TRUE(closed);
        EXPECT_TRUE(sim.port().transcript().isEmpty());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Error message!");
        EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Error);
        EXPECT_EQ(boxes.boxes[0].text, "Sorry! The module's checksum status \"Yes\" is neither Enable nor Disable, so "
                                       "nothing was sent. Please research again!");
        EXPECT_TRUE(m.watchdog().enabled());
        EXPECT_EQ(m.watchdog().tenths(), 0x32);
    }
}

TEST_F(WatchdogTest, OnOffAndResetTellWhatTheModuleDidNotAcknowledge)
{
    const QString cantFind = "Can't find this module, please research again!";
    const QString refused = "The module refused the setting!";
    struct Case {
        const char* what;
        const char* button;
        bool checksum;
        QString command;               // as the module reads it
        std::optional<QString> reply;  // nullopt: the module stays silent
        QString frame;
        QString message;  // empty: none
        bool marksCleared;
    };
    // `command` is the text without checksum, by which the scripted reply is found, while `frame`
    // is what went over the line: "~01300A" becomes "~01300AB3". The typed 1 s is 10 tenths, 0A. A
    // refusal and silence get different messages, and only the acknowledged reset clears the
    // marks.
    const Case cases[] = {
        {"on refused", "cmdOn", false, "~01310A", "?01", "~01310A", refused, false},
        {"on unanswered", "cmdOn", false, "~01310A", std::nullopt, "~01310A", cantFind, false},
        {"off refused", "cmdOff", false, "~01300A", "?01", "~01300A", refused, false},
        {"off unanswered", "cmdOff", true, "~01300A", std::nullopt, "~01300AB3", cantFind, false},
        {"reset refused", "cmdReset", true, "~011", "?01", "~01110", refused, false},
        {"reset unanswered", "cmdReset", false, "~011", std::nullopt, "~011", cantFind, false},
        {"reset acknowledged", "cmdReset", false, "~011", "!01", "~011", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        boxes.clear();
        auto& m = sim.bus.add(std::make_unique<simtest::Scripted<sim::WatchdogModule>>(
            sim::ModuleSetup{"6466", 1, 9600, c.checksum, 0}));
        m.replies[c.command] = c.reply;
        m.watchdog().set(true, 0x32);
        sim.select(m);
        OwnerDialog owner(sim.host, "DIOsetup", OwnerDialog::GivesModelName::Yes);
        owner.setWdtMark("enable");
        owner.setWdtRequest("enable");
        bool visibleAtTheMessage = false;
        openWatchdog("6466", [&](zr::Watchdogform& w) {
            sim.port().clearTranscript();
            dlgtest::setText(w, "txtTime", "1");
            // Runs at the moment a message is shown, which is the only time to see whether the
            // dialog was still open behind it.
            boxes.decide = [&](const zr::MessageBoxRecord&) {
                visibleAtTheMessage = w.isVisible();
                return QMessageBox::Ok;
            };
            click(w, c.button);
        });
        // The callback holds references to the dialog, gone by now, and to a local of this row, so
        // it must not outlive the row.
        boxes.decide = nullptr;
        EXPECT_EQ(sim.port().transcript(), QStringList{watchdogLine(c.frame)});
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            EXPECT_EQ(boxes.texts(), QStringList{c.message});
            for (const zr::MessageBoxRecord& b : boxes.boxes) {
                EXPECT_EQ(b.title, c.message == refused ? "Error message!" : "Note!");
                EXPECT_EQ(b.icon, c.message == refused ? zr::Icon::Error : zr::Icon::Warning);
            }
            EXPECT_TRUE(visibleAtTheMessage);  // told before the dialog ends
        }
        EXPECT_EQ(owner.wdtMark(), c.marksCleared ? "disable" : "enable");
        EXPECT_EQ(owner.wdtRequest(), c.marksCleared ? "" : "enable");
        EXPECT_TRUE(m.watchdog().enabled());
        EXPECT_EQ(m.watchdog().tenths(), 0x32);
    }
}

TEST_F(WatchdogTest, ATimeNotReadWholeIsNoTime)
{
    // The module's host watchdog runs at 10 s; its time reply arrives cut
    // short, garbled or refused.  The dialog shows no time read ("0", as for
    // silence), and on or off without a time typed sends nothing: neither
    // takes 0.6 s (or the checksum's digits) for the module's time.
    const QString wrong = "Sorry! The time value is wrong....     ";
    // Each reply holds something that a looser reading would take for a time. "!0116" has a lone 6
    // where the two digits belong, which would be 0.6 s. In "?01A3" the checksum stands where the
    // 6412 family keeps its time, and A3 would be 16.3 s.
    const struct {
        const char* what;
        QString model;
        QString reply;  // to ~012, checksum off
    } cases[] = {
        {"one byte lost", "6466", "!0116"},
        {"a letter", "6466", "!0116Z"},
        {"a blank", "6466", "!0116 "},
        {"6412 family, a byte lost", "6412D", "!016"},
        {"6412 family, refused with a checksum", "6412D", "?01A3"},
    };
    for (const auto& c : cases) {
        for (const char* button : {"cmdOff", "cmdOn"}) {
            SCOPED_TRACE(std::string(c.what) + " " + button);
            for (sim::Module* old : sim.bus.modules())
                sim.bus.remove(old);
            sim.host.lineRecord().forget();  // a bus of its own
            boxes.clear();
            auto& m = sim.bus.add(std::make_unique<simtest::Scripted<sim::WatchdogModule>>(
                sim::ModuleSetup{c.model, 1, 9600, false, 0}));
            m.watchdog().set(true, 100);
            m.replies["~012"] = c.reply;
            sim.select(m);
            QStringList shown;
            openWatchdog(c.model, [&](zr::Watchdogform& w) {
                shown = {textOf(w, "lblTime"), textOf(w, "txtTime")};
                sim.port().clearTranscript();
                click(w, button);
            });
            EXPECT_EQ(shown, (QStringList{"0", "0"}));
            EXPECT_EQ(sim.port().transcript(), QStringList{});
            // The "0" left in the box is treated like a typed 0, so the user gets the message for
            // a wrong time and the running watchdog stays as it was.
            EXPECT_EQ(boxes.texts(), QStringList{wrong});
            EXPECT_TRUE(m.watchdog().enabled());
            EXPECT_EQ(m.watchdog().tenths(), 100);
        }
    }
    // The whole time still reads, and "off" sends it back unchanged.
    for (sim::Module* old : sim.bus.modules())
        sim.bus.remove(old);
    // The counterpart of the rows above, without which a dialog that refused every time would
    // pass. 100 tenths are shown as "10", and off turns that back into 100, 0x64.
    sim.host.lineRecord().forget();  // a bus of its own
    boxes.clear();
    sim::WatchdogModule& m = add("6466");
    m.watchdog().set(true, 100);
    openWatchdog("6466", [&](zr::Watchdogform& w) {
        EXPECT_EQ(textOf(w, "lblTime"), "10");
        sim.port().clearTranscript();
        click(w, "cmdOff");
    });
    EXPECT_EQ(sim.port().transcript(), QStringList{watchdogLine("~013064")});
    EXPECT_FALSE(m.watchdog().enabled());
}

TEST_F(WatchdogTest, ExitSendsTheModbusPostSendWithoutChecksum)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        add("6466", 1, checksum);
        sim.host.selected.tosetupProtocol = "Modbus";
        sim.port().clearTranscript();
        OwnerDialog d(sim.host, "DIOsetup", OwnerDialog::GivesModelName::Yes);
        d.exitWithPostSend();
        modals.on("DIOsetup", [&](QDialog&) {
            ASSERT_TRUE(dlgtest::waitActivations(d, 1));
            click(d, "cmdexit");
        });
        zr::showModal(d);
        // The first frame is the activation's and carries the checksum when it is on (B7); the
        // second is sent by the exit and stays the same in both runs.
        EXPECT_EQ(sim.port().transcript(),
                  (QStringList{watchdogLine(checksum ? "$012B7" : "$012"), watchdogLine("~012X041")}));
    }
}

}  // namespace

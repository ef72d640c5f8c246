// The digital dialogs read from the user's side: a port that goes while the
// DI status loop runs, with the module's checksum on and off and with models
// of each design other than the usual ones, and the DI logic options of the
// isolated-input dialog answered "?" or not at all while the loop runs.
#include "DioShownWrites.h"

#include "link/Link.h"

#include <QAbstractButton>
#include <QTabWidget>

using namespace dioshown;

namespace {

template <class Bench>
auto& addModule(Bench& b, const QString& model, bool checksum)
{
    auto& m = b.addModule(sim::ModuleSetup{model, 1, 9600, checksum, 0});
    if (model.startsWith("6450H") || model.startsWith("6465H"))
        m.setCompanyCode("8000");
    return m;
}

// The option of a pair that is not selected now (the one a user would pick).
QString otherOf(QDialog& d, const QString& a, const QString& b)
{
    return child<QAbstractButton>(d, a)->isChecked() ? b : a;
}

struct OutsideHandler {
    QString what;
    std::function<void(QDialog&)> act;
};

std::vector<OutsideHandler> handlersOf(const QString& model, int lastDel, bool outputs, bool logic)
{
    auto tab = [](const char* tabs, int i) {
        return [tabs, i](QDialog& d) { child<QTabWidget>(d, tabs)->setCurrentIndex(i); };
    };
    std::vector<OutsideHandler> h = {
        {"del(0)", [](QDialog& d) { dlgtest::click(d, "cmdDel(0)"); }},
        {QString("del(%1)").arg(lastDel),
         [lastDel](QDialog& d) { dlgtest::click(d, QString("cmdDel(%1)").arg(lastDel)); }},
        {"Clear Latch, high", [tab](QDialog& d) { tab("tabDIStatus", 1)(d); dlgtest::click(d, "Command4"); }},
        {"Clear Latch, low", [tab](QDialog& d) { tab("tabDIStatus", 2)(d); dlgtest::click(d, "Command5"); }},
    };
    if (outputs) {
        h.push_back({"Set Power on value", [](QDialog& d) { dlgtest::click(d, "cmdPoweron"); }});
        h.push_back({"Set Safe value", [](QDialog& d) { dlgtest::click(d, "cmdSafe"); }});
        h.push_back({"Power on Value tab", tab("tabDOStatus", 1)});
        h.push_back({"Safe Value tab", tab("tabDOStatus", 2)});
    }
    if (logic) {
        h.push_back({"DI active option", [](QDialog& d) { pick(d, otherOf(d, "optDI_off", "optDI_on")); }});
        h.push_back({"DI LED option", [](QDialog& d) { pick(d, otherOf(d, "optDI_Ledoff", "optDI_Ledon")); }});
        h.push_back({"Set ", [](QDialog& d) { dlgtest::click(d, "cmdLogicSet"); }});
    }
    Q_UNUSED(model);
    return h;
}

template <class Bench>
void checkLostPort(const QString& model, int lastDel, bool outputs, bool logic)
{
    for (const bool checksum : {true, false}) {
        for (const OutsideHandler& h : handlersOf(model, lastDel, outputs, logic)) {
            SCOPED_TRACE((model + (checksum ? ", checksum on, " : ", checksum off, ") + h.what).toStdString());
            Bench b;
            addModule(b, model, checksum).setOutputState(0x01);
            b.open();
            QStringList loopAtMessage, logicAtMessage;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                loopAtMessage << (dlgtest::isEnabled(*b.dlg, "cmdDILOOPstop") ? "running" : "stopped");
                if (logic)
                    logicAtMessage = selectedOf(*b.dlg, kLogicOptions);
                return QMessageBox::Ok;
            };
            int passesAtHandler = -1;
            QStringList sent, logicBefore;
            b.extend({[&] {
                if (logic)
                    logicBefore = selectedOf(*b.dlg, kLogicOptions);
                b.sim.port().setVanished(true);
                b.sim.port().clearTranscript();
                passesAtHandler = b.dlg->passes;
                h.act(*b.dlg);
                sent = b.transcript();
            }});
            EXPECT_EQ(sent, QStringList{});
            EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
            EXPECT_EQ(loopAtMessage, QStringList{"stopped"});
            EXPECT_EQ(b.dlg->passes, passesAtHandler);
            EXPECT_FALSE(b.dlg->isClosing());
            if (logic) {
                // A picked option is back to what the module holds when the user is told.
                EXPECT_EQ(logicAtMessage, logicBefore);
                EXPECT_EQ(selectedOf(*b.dlg, kLogicOptions), logicBefore);
            }
            // Nothing more goes out once the port is back, until the user acts.
            b.sim.port().setVanished(false);
            b.sim.port().clearTranscript();
            // A fixed window on purpose: nothing may go out in it, not even a
            // read the dialog queued for later; a busy machine can only make
            // the window catch less, never fail a dialog that sends nothing.
            QTest::qWait(100);
            EXPECT_EQ(b.transcript(), QStringList{});
            EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
        }
    }
}

TEST(DioOutsideReading, LostPortGenericDialog)
{
    using Bench = DesignBench<zr::DIOsetup, sim::DigitalModule>;
    checkLostPort<Bench>("6450", 6, true, false);
    checkLostPort<Bench>("6460", 3, true, false);
}

TEST(DioOutsideReading, LostPortIsolatedInputDialog)
{
    using Bench = DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>;
    checkLostPort<Bench>("6451", 15, false, true);
    checkLostPort<Bench>("6455M", 7, true, true);
}

TEST(DioOutsideReading, LostPortEightChannelAndRelayDialogs)
{
    checkLostPort<DesignBench<zr::ZR6450Hsetup, sim::Digital8Module>>("6450H", 7, true, false);
    checkLostPort<DesignBench<zr::ZR6465Hsetup, sim::RelayModule>>("6465H", 3, true, false);
}

// A DO lamp clicked on a lost port, checksum on: the lamp stays, one message,
// the loop has ended when it shows.
TEST(DioOutsideReading, LostPortLampWithChecksum)
{
    auto check = [](auto tag, const QString& model) {
        using Bench = typename decltype(tag)::Bench;
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addModule(b, model, true).setOutputState(0x01);
        b.open();
        QStringList loopAtMessage;
        b.boxes.decide = [&](const zr::MessageBoxRecord&) {
            loopAtMessage << (dlgtest::isEnabled(*b.dlg, "cmdDILOOPstop") ? "running" : "stopped");
            return QMessageBox::Ok;
        };
        QString before, after;
        QStringList sent;
        b.extend({[&] {
            before = b.lamps("imgDOled", 8);
            b.sim.port().setVanished(true);
            b.sim.port().clearTranscript();
            b.clickLamp(4);
            sent = b.transcript();
            after = b.lamps("imgDOled", 8);
        }});
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(after, before);
        EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
        EXPECT_EQ(loopAtMessage, QStringList{"stopped"});
    };
    check(Design<DesignBench<zr::DIOsetup, sim::DigitalModule>>{}, "6450");
    check(Design<DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>>{}, "6455");
    check(Design<DesignBench<zr::ZR6450Hsetup, sim::Digital8Module>>{}, "6450H");
    check(Design<DesignBench<zr::ZR6465Hsetup, sim::RelayModule>>{}, "6465H");
}

// A DI logic option picked while the loop runs, the module answering "?" or
// nothing: one message, and the options show what the module holds before it.
TEST(DioOutsideReading, LogicOptionNotTakenGoesBackBeforeTheMessage)
{
    using Bench = DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>;
    struct Case {
        QString model;
        bool checksum;
        int led, active;
        QString pick, command;
        Reply reply;
    };
    const Case cases[] = {
        {"6451", true, 1, 1, "optDI_off", "~01D01", Reply::Refused},
        {"6451", true, 1, 1, "optDI_Ledoff", "~01X301", Reply::Silent},
        {"6455", false, 0, 0, "optDI_on", "~01D11", Reply::Silent},
        {"6455M", false, 0, 0, "optDI_Ledon", "~01X311", Reply::Refused},
        {"6451M", false, 1, 0, "optDI_on", "~01D11", Reply::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.model + " " + c.pick + ", " + QString(replyName(c.reply))).toStdString());
        Bench b;
        auto& m = addModule(b, c.model, c.checksum);
        m.setLedLogic(c.led);
        m.setActiveLevel(c.active);
        scriptReply(m, c.command, c.reply);
        b.open();
        std::vector<QStringList> atMessage;
        b.boxes.decide = [&](const zr::MessageBoxRecord&) {
            atMessage.push_back(selectedOf(*b.dlg, kLogicOptions));
            return QMessageBox::Ok;
        };
        QStringList before, after, sent;
        b.extend({[&] {
                      before = selectedOf(*b.dlg, kLogicOptions);
                      b.sim.port().clearTranscript();
                      pick(*b.dlg, c.pick);
                      sent = b.transcript();
                      after = selectedOf(*b.dlg, kLogicOptions);
                  },
                  [&] { dlgtest::click(*b.dlg, "cmdextralexit"); }});
        const QString held = c.pick.contains("Led") ? (c.led ? "optDI_Ledon" : "optDI_Ledoff")
                                                    : (c.active ? "optDI_on" : "optDI_off");
        EXPECT_TRUE(before.contains(held));
        EXPECT_EQ(sent, QStringList{c.checksum ? "9600,n,8,1|" + zr::AddChecksum(c.command) + "\r"
                                               : frame(c.command)});
        EXPECT_EQ(after, before);
        EXPECT_EQ(boxTexts(b.boxes), boxesFor(c.reply));
        EXPECT_EQ(atMessage, std::vector<QStringList>(1, before));
        EXPECT_EQ(m.ledLogic(), c.led);
        EXPECT_EQ(m.activeLevel(), c.active);
    }
}

// "Set " reads the two settings again; a read answered "?" or not at all
// selects nothing, so nothing is written back to the module.
TEST(DioOutsideReading, LogicReadNotAnsweredWritesNothing)
{
    using Bench = DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>;
    for (const char* unread : {"~01X3", "~01D"}) {
        for (const Reply reply : {Reply::Refused, Reply::Silent}) {
            SCOPED_TRACE(std::string(unread) + ", " + std::string(replyName(reply)));
            Bench b;
            auto& m = addModule(b, "6455", false);
            m.setLedLogic(1);
            m.setActiveLevel(1);
            b.open();
            QStringList before, sent, after;
            b.extend({[&] {
                          before = selectedOf(*b.dlg, kLogicOptions);
                          m.setLedLogic(0);
                          m.setActiveLevel(0);
                          scriptReply(m, unread, reply);
                          b.sim.port().clearTranscript();
                          dlgtest::click(*b.dlg, "cmdLogicSet");
                          sent = b.transcript().filter(QRegularExpression("\\|~01(X3|D)\\r$"));
                          after = selectedOf(*b.dlg, kLogicOptions);
                      },
                      [&] { dlgtest::click(*b.dlg, "cmdextralexit"); }});
            EXPECT_EQ(before, (QStringList{"optDI_on", "optDI_Ledon"}));
            // After ~01X3 (answered at the opening) went unanswered, ~01D's
            // reply has the form ~01X3's late reply has too: the line is let
            // go quiet until that reply can no longer come, ~01D is asked
            // once more, and that answer is shown.  A refusal, or ~01D
            // itself unanswered, leaves nothing on its way.
            EXPECT_EQ(sent, QString(unread) == "~01X3" && reply == Reply::Silent ? frames({"~01X3", "~01D", "~01D"})
                                                                                 : frames({"~01X3", "~01D"}));
            // The setting that was read shows the module's; the other stays.
            const QStringList expected = QString(unread) == "~01X3" ? QStringList{"optDI_off", "optDI_Ledon"}
                                                                    : QStringList{"optDI_on", "optDI_Ledoff"};
            EXPECT_EQ(after, expected);
            EXPECT_EQ(m.ledLogic(), 0);
            EXPECT_EQ(m.activeLevel(), 0);
        }
    }
}

}  // namespace

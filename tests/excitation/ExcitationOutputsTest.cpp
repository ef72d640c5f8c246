// The excitation dialogs' outputs: the four digital output lamps, the
// power-on and safe values with their tabs, the excitation slider and its
// start-up button, and the LED display group.
#include "ExcitationBench.h"

#include "dialogs/analog/generic/LedDisplay.h"

#include <QTest>

using namespace exctest;

namespace {

// ---------------------------------------------------------------------------
// Digital outputs

TEST(ExcitationOutputs, LampClicksWriteBothPairs)
{
    struct {
        QString model;
        int address;
        bool checksum;
        int outputs;      // the module's outputs as the loop shows them
        QList<int> clicks;
        QStringList sent;
        QStringList writes;
        QStringList after;  // the lamps once the loop has read the module again
    } cases[] = {
        {"6416", 10, false, 0x00, {2, 0}, {"@0ADO00", "@0ADO11", "@0ADO01", "@0ADO11"}, {"00", "11", "01", "11"},
         {"on", "off", "on", "off"}},
        {"6416P", 1, true, 0x08, {0}, {"@01DO0195", "@01DO1297"}, {"01", "12"}, {"on", "off", "off", "on"}},
        {"6416D", 1, true, 0x0F, {3, 1}, {zr::AddChecksum("@01DO03"), zr::AddChecksum("@01DO11"),
                                          zr::AddChecksum("@01DO01"), zr::AddChecksum("@01DO11")},
         {"03", "11", "01", "11"}, {"on", "off", "on", "off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addModule(b, c.model, c.address, c.checksum);
        m.setOutputs(c.outputs);
        auto d = openDialog(b, c.model);
        QStringList after;
        int passesThen = 0;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1),
                         [&] {
                             for (int i : c.clicks)
                                 clickLamp(*d, i);
                             passesThen = d->readerPasses();
                         }},
                        {[&] { return d->readerPasses() > passesThen + 1; },
                         [&] {
                             after = lampRow(*d, "imgDO");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(c.model).size()), frames(c.sent));
        EXPECT_EQ(m.outputWrites(), c.writes);
        EXPECT_EQ(after, c.after);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(ExcitationOutputs, UnknownOutputStatesWriteNothing)
{
    // The module never told its outputs or its stored values: no pair code
    // and no stored value can be formed, so nothing is written.
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model, 1, false, {"@01DI", "~014"});
        auto d = openDialog(b, model);
        detectOnce(*d, [&] {
            clickLamp(*d, 1);
            dlgtest::click(*d, "cmdPoweron");
            dlgtest::click(*d, "cmdSafe");
        });
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(panelReads(model)));
        EXPECT_EQ(m.outputWrites(), QStringList{});
    }
}

TEST(ExcitationOutputs, TimedOutWatchdogAsksBeforeEachClick)
{
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model);
        m.setWatchdogTimeout(true);
        auto d = openDialog(b, model);
        b.modals.on("msgForm", [&](QDialog& w) { dlgtest::click(w, "cmdNo"); });
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                         [&] {
                             clickLamp(*d, 1);
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));
        EXPECT_EQ(text(*d, "WDT"), "enable");
        // Whatever the answer, the outputs are written.
        EXPECT_EQ(m.outputWrites(), (QStringList{"02", "10"}));
    }
}

TEST(ExcitationOutputs, PowerOnAndSafeValuesAndTheirTabs)
{
    for (bool checksum : {false, true}) {
        for (const QString& model : kModels) {
            SCOPED_TRACE((model + (checksum ? " checksum" : "")).toStdString());
            Bench b;
            auto& m = addModule(b, model, 1, checksum);
            m.setOutputs(0x0A);  // DO1 and DO3
            m.setPowerOnValue(0x05);
            m.setSafeValue(0x00);
            auto d = openDialog(b, model);
            QStringList before, unchanged, after;
            auto views = [&] { return lampRow(*d, "imgDO1") + lampRow(*d, "imgDO2"); };
            b.whileDetecting(*d, [&] {
                before = views();
                dlgtest::click(*d, "cmdPoweron");
                unchanged = views();
                dlgtest::click(*d, "cmdSafe");
                auto* tabs = child<QTabWidget>(*d, "SSTab2");
                tabs->setCurrentIndex(tabs->currentIndex() == 1 ? 2 : 1);
                after = views();
            });
            EXPECT_EQ(before, (QStringList{"on", "off", "on", "off", "off", "off", "off", "off"}));
            EXPECT_EQ(unchanged, before);  // a stored value shows at the next tab click
            EXPECT_EQ(after, (QStringList{"off", "on", "off", "on", "off", "on", "off", "on"}));
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(model).size()),
                      framed({"~0150A00", "~0150A0A"}, checksum));
            EXPECT_EQ(text(*d, "PP"), "0A");
            EXPECT_EQ(text(*d, "SS"), "0A");
            EXPECT_EQ(m.powerOnValue(), 0x0A);
            EXPECT_EQ(m.safeValue(), 0x0A);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Excitation output

TEST(ExcitationVoltage, SliderSetsAndSetStoresTheStartUpValue)
{
    struct {
        QString model;
        bool checksum;
        int position;
        QStringList sent;
        QString ao;
    } cases[] = {
        {"6416P", false, 7, {"$017+07.000", "$01S"}, "+07.000"},
        {"6416", true, 5, {"$017+05.0000A", zr::AddChecksum("$01S")}, "+05.000"},
        {"6416D", false, 10, {"$017+10.000", "$01S"}, "+10.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addModule(b, c.model, 1, c.checksum);
        m.setExcitation(3);
        auto d = openDialog(b, c.model);
        QString ao;
        b.whileDetecting(*d, [&] {
            child<QSlider>(*d, "Slider1")->setValue(c.position);
            ao = text(*d, "lblAO");
            dlgtest::click(*d, "Command3");
        });
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(c.model).size()), frames(c.sent));
        EXPECT_EQ(ao, c.ao);
        EXPECT_EQ(m.excitation(), double(c.position));
        EXPECT_EQ(m.startupExcitation(), double(c.position));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(ExcitationVoltage, OpeningShowsTheModulesVoltageWithoutSettingIt)
{
    struct {
        QString reply;  // what ReadExcitationVoltage answers after "!01" ("" = no reply)
        int slider;     // -1: not pinned (only kept within 0..10)
        QString ao;     // "" : not pinned
    } cases[] = {
        {"+05.300", 5, "+05.300"}, {"+02.500", 2, "+02.500"}, {"+03.500", 4, "+03.500"},
        {"+00.400", 0, "+00.400"}, {"+10.000", 10, "+10.000"}, {"+12.000", -1, ""},
        {"-01.000", -1, ""},       {"abc", -1, ""},            {"", -1, ""},
    };
    for (bool checksum : {false, true}) {
        for (const auto& c : cases) {
            // With the checksum, a few shapes are enough.
            if (checksum && c.reply != "+05.300" && c.reply != "abc")
                continue;
            SCOPED_TRACE((c.reply + (checksum ? " checksum" : "")).toStdString());
            Bench b;
            auto& m = addModule(b, checksum ? "6416" : "6416P", 1, checksum, c.reply.isEmpty() ? QStringList{"$016"}
                                                                                             : QStringList{});
            if (!c.reply.isEmpty())
                m.setExcitationReply(c.reply);
            auto d = openDialog(b, checksum ? "6416" : "6416P");
            int slider = -1;
            QString ao;
            detectOnce(*d, [&] {
                slider = child<QSlider>(*d, "Slider1")->value();
                ao = text(*d, "lblAO");
            });
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                      framed(panelReads(checksum ? "6416" : "6416P"), checksum));
            EXPECT_EQ(m.excitationWrites(), QStringList{});
            if (c.slider >= 0) {
                EXPECT_EQ(slider, c.slider);
            }
            EXPECT_GE(slider, 0);
            EXPECT_LE(slider, 10);
            if (!c.ao.isEmpty()) {
                EXPECT_EQ(ao, c.ao);
            }
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// LED display

TEST(ExcitationLed, SourceOptionsFollowTheModuleAndSendTheUsersChoice)
{
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model, 10);
        m.setLedSource(1);
        auto d = openDialog(b, model);
        auto* box = child<QLineEdit>(*d, "txtLED");
        bool moduleControl = false, hostEnabled = false, moduleDisabled = false;
        b.whileDetecting(*d, [&] {
            moduleControl = child<QRadioButton>(*d, "optLed(1)")->isChecked() && !box->isEnabled() &&
                            !dlgtest::isEnabled(*d, "cmdLEDSET");
            dlgtest::click(*d, "optLed(2)");
            hostEnabled = box->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
            dlgtest::click(*d, "optLed(1)");
            moduleDisabled = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
        });
        EXPECT_TRUE(moduleControl);
        EXPECT_TRUE(hostEnabled);
        EXPECT_TRUE(moduleDisabled);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(model).size()),
                  frames({"$0A82", "$0A81"}));
        EXPECT_EQ(m.ledSource(), 1);
    }
}

TEST(ExcitationLed, HostValueIsFormattedCheckedAndSent)
{
    struct {
        QString typed;
        QString shown;  // the box afterwards; "" = refused
    } cases[] = {
        {"5", "+00005."},        {"12.345", "+12.345"}, {".5", "+0.5000"},   {"0.5", "+0.5000"},
        {"123.4567", "+123.46"}, {"1234.5", "+1234.5"}, {"19999", "+19999."}, {"-3.2", "-3.2000"},
        {"19999.6", ""},         {"20000", ""},         {"123456", ""},      {"123456.5", ""},
        {"-20000", ""},
    };
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model, 3);
        m.setLedSource(2);
        auto d = openDialog(b, model);
        auto* box = child<QLineEdit>(*d, "txtLED");
        QStringList shownTexts, expectedShown, expectedSent, expectedBoxes;
        b.whileDetecting(*d, [&] {
            for (const auto& c : cases) {
                box->setText(c.typed);
                dlgtest::click(*d, "cmdLEDSET");
                shownTexts << box->text();
            }
        });
        for (const auto& c : cases) {
            expectedShown << c.shown;
            if (c.shown.isEmpty())
                expectedBoxes << zr::analog::kLedRangeMessage;
            else
                expectedSent << "$039" + c.shown;
        }
        EXPECT_EQ(shownTexts, expectedShown);
        EXPECT_EQ(b.boxes.texts(), expectedBoxes);
        for (const auto& box : b.boxes.boxes) {
            EXPECT_EQ(box.title, "Error message!");
            EXPECT_EQ(box.icon, zr::Icon::Error);
        }
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(model, "03").size()),
                  frames(expectedSent));
        EXPECT_EQ(m.ledValue(), "-3.2000");
    }
}

TEST(ExcitationLed, KeyFilterClickAndEnter)
{
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model);
        m.setLedSource(2);
        auto d = openDialog(b, model);
        auto* box = child<QLineEdit>(*d, "txtLED");
        QStringList after;
        QString typed;
        b.whileDetecting(*d, [&] {
            // Keys the box does not take: the message, an empty box.
            for (Qt::Key key : {Qt::Key_A, Qt::Key_Backspace, Qt::Key_Minus, Qt::Key_Plus}) {
                box->setText("12");
                QTest::keyClick(box, key);
                after << box->text();
            }
            // Digits, keypad digits and the points are typed without a message.
            box->clear();
            QTest::keyClicks(box, "7.");
            QTest::keyClick(box, Qt::Key_5, Qt::KeypadModifier);
            QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
            typed = box->text();
            box->setText("7.5");
            QTest::keyClick(box, Qt::Key_Return);
            after << box->text();
            // A click into the box empties it.
            QTest::mouseClick(box, Qt::LeftButton);
            after << box->text();
        });
        EXPECT_EQ(after, (QStringList{"", "", "", "", "+7.5000", ""}));
        EXPECT_TRUE(typed.startsWith("7.5")) << typed.toStdString();
        EXPECT_EQ(b.boxes.texts(), QStringList(4, zr::analog::kLedKeyMessage));
        for (const auto& r : b.boxes.boxes) {
            EXPECT_EQ(r.title, "Note");
            EXPECT_EQ(r.icon, zr::Icon::Error);
        }
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(model).size()), frames({"$019+7.5000"}));
    }
}

}  // namespace

// The user's own writes on the Extend panel of the analog output dialogs: a
// slider keeps its new place, and the value sent shows it, once the module
// has acknowledged the output write; the emergency options of the 6424H show
// a setting once the module has taken it, whether the mouse or the keyboard
// chose it.  After a refusal or no answer the
// control shows again what it showed, and the user is told.
#include "OutputBench.h"

#include "tests/support/ReplyFixtures.h"

using namespace outtest;
using namespace replytest;

namespace {

TEST(OutputShownWrites, SliderKeepsItsPlaceOnceAcknowledged)
{
    struct {
        QString model;
        QString typeCode;  // the module's range (one range for all outputs)
        QString slider;
        QString command;   // a move to 7 on output 0
        QString sentText;  // lblSend(0) once taken
    } cases[] = {
        {"6422", "", "Slider1", "#01007.000", "07.000"},
        {"6421", "30", "Slider(0)", "#0107.000", "07.000"},
        {"6424", "30", "Slider(0)", "#010+07.000", "+07.000"},
        {"6424HM", "", "Slider(0)", "#010+07.000", "+07.000"},
    };
    for (const auto& c : cases) {
        for (const Reply reply : kReplies) {
            SCOPED_TRACE((c.model + " " + replyName(reply)).toStdString());
            Bench b;
            auto& m = addScripted<sim::OutputModule>(b.sim, c.model);
            if (!c.typeCode.isEmpty())
                m.setTypeCode(c.typeCode);
            m.setOutput(0, 3);
            scriptReply(m, c.command, reply);
            auto d = openFor(b);
            auto view = [&] {
                return QStringList{QString::number(child<QSlider>(*d, c.slider)->value()),
                                   dlgtest::textOf(*d, "lblSend(0)")};
            };
            QStringList before, after, atMessage{"(no message)"}, sent;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = view();
                return QMessageBox::Ok;
            };
            whileDetecting(b, *d, [&] {
                before = view();
                b.sim.port().clearTranscript();
                child<QSlider>(*d, c.slider)->setValue(7);
                settleWrites(*d);
                sent = b.sim.port().transcript();
                after = view();
            });
            const bool taken = reply == Reply::Ack;
            EXPECT_EQ(before.value(0), "3");
            // One write: the slider set back sends nothing.
            EXPECT_EQ(sent, frames({c.command}));
            EXPECT_EQ(after, taken ? (QStringList{"7", c.sentText}) : before);
            EXPECT_EQ(boxTexts(b.boxes), boxesFor(reply));
            EXPECT_EQ(atMessage, taken ? QStringList{"(no message)"} : before);
            EXPECT_DOUBLE_EQ(m.output(0), taken ? 7 : 3);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

// How the user chooses an emergency option: a mouse click on it, the space
// bar on it, or an arrow key on the option chosen now, which moves the
// choice to the other one.
enum class Choice { Mouse, Space, Arrow };

TEST(OutputShownWrites, EmergencyOptionShowsTheSettingOnceAcknowledged)
{
    // The mouse both ways, each key one way.
    const std::pair<Choice, bool> choices[] = {
        {Choice::Mouse, true}, {Choice::Mouse, false}, {Choice::Space, true}, {Choice::Arrow, false}};
    for (const auto& [how, on] : choices) {
        for (const Reply reply : kReplies) {
            SCOPED_TRACE(QString("%1 to %2, %3")
                             .arg(how == Choice::Mouse ? "mouse" : how == Choice::Space ? "space bar" : "arrow key")
                             .arg(on)
                             .arg(replyName(reply))
                             .toStdString());
            Bench b;
            auto& m = addScripted<sim::OutputModule>(b.sim, "6424HM");
            m.setEmergency(2, !on);
            const QString command = QString("~0182%1").arg(on ? 1 : 0);
            scriptReply(m, command, reply);
            auto d = openFor(b);
            auto view = [&] {
                return QStringList{child<QRadioButton>(*d, "optInputEnable(2)")->isChecked() ? "1" : "0",
                                   child<QRadioButton>(*d, "optInputDisable(2)")->isChecked() ? "1" : "0"};
            };
            QStringList before, after, atMessage{"(no message)"}, sent;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = view();
                return QMessageBox::Ok;
            };
            whileDetecting(b, *d, [&] {
                before = view();
                b.sim.port().clearTranscript();
                auto* option = child<QRadioButton>(*d, on ? "optInputEnable(2)" : "optInputDisable(2)");
                auto* shown = child<QRadioButton>(*d, on ? "optInputDisable(2)" : "optInputEnable(2)");
                switch (how) {
                case Choice::Mouse:
                    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
                    break;
                case Choice::Space:
                    QTest::keyClick(option, Qt::Key_Space);
                    break;
                case Choice::Arrow:
                    // Enable stands above Disable.
                    d->activateWindow();
                    shown->setFocus();
                    ASSERT_TRUE(dlgtest::pumpUntil([&] { return shown->hasFocus(); }));
                    QTest::keyClick(shown, on ? Qt::Key_Up : Qt::Key_Down);
                    break;
                }
                // The choice is taken once the option has selected itself.
                const auto writes = [&] {
                    QStringList w;
                    for (const QString& e : b.sim.port().transcript())
                        if (e.contains("|~018"))
                            w << e;
                    return w;
                };
                ASSERT_TRUE(dlgtest::pumpUntil([&] { return !writes().isEmpty() && !d->isBusy(); }, 5000));
                sent = writes();
                after = view();
            });
            const bool taken = reply == Reply::Ack;
            const QStringList shownOn{"1", "0"}, shownOff{"0", "1"};
            EXPECT_EQ(before, on ? shownOff : shownOn);
            EXPECT_EQ(sent, frames({command}));
            EXPECT_EQ(after, taken == on ? shownOn : shownOff);
            EXPECT_EQ(boxTexts(b.boxes), boxesFor(reply));
            EXPECT_EQ(atMessage, taken ? QStringList{"(no message)"} : before);
            EXPECT_EQ(m.emergency(2), taken == on);
        }
    }
}

// Every release of a mouse button pressed on an emergency option of the
// 6424H writes that option's setting, also a release the option itself does
// not take (the right button, or the left one let go off the option); once
// the module has acknowledged it, the options show the setting it holds.
QString shownSetting(zr::AnalogOutputDialog& d, int j)
{
    const bool en = child<QRadioButton>(d, QString("optInputEnable(%1)").arg(j))->isChecked();
    const bool dis = child<QRadioButton>(d, QString("optInputDisable(%1)").arg(j))->isChecked();
    return en == dis ? QStringLiteral("none") : en ? QStringLiteral("Enable") : QStringLiteral("Disable");
}

TEST(OutputShownWrites, EmergencyReleaseOffTheOptionShowsWhatTheModuleTook)
{
    struct {
        const char* what;
        Qt::MouseButton button;
        bool offTheOption;  // the button let go outside the option
    } cases[] = {
        {"right button", Qt::RightButton, false},
        {"left button let go off the option", Qt::LeftButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addOutput(b, "6424HM");
        m.setEmergency(2, false);
        auto d = openFor(b);
        QString before, after;
        QStringList writes;
        whileDetecting(b, *d, [&] {
            before = shownSetting(*d, 2);
            b.sim.port().clearTranscript();
            auto* option = child<QRadioButton>(*d, "optInputEnable(2)");
            const QPoint on(6, option->height() / 2);
            QTest::mousePress(option, c.button, {}, on);
            QTest::mouseRelease(option, c.button, {}, c.offTheOption ? QPoint(-200, -200) : on);
            const auto sent = [&] {
                QStringList w;
                for (const QString& e : b.sim.port().transcript())
                    if (e.contains("|~018"))
                        w << e;
                return w;
            };
            ASSERT_TRUE(dlgtest::pumpUntil([&] { return !sent().isEmpty() && !d->isBusy(); }));
            writes = sent();
            after = shownSetting(*d, 2);
        });
        EXPECT_EQ(before, "Disable");
        // The release writes "Enable", and the module takes it ...
        EXPECT_EQ(writes, frames({"~01821"}));
        EXPECT_TRUE(m.emergency(2));
        EXPECT_TRUE(b.boxes.boxes.empty());
        // ... so the options show it.
        EXPECT_EQ(after, "Enable");
    }
}

}  // namespace

// The excitation dialogs' excitation output: the slider and its start-up
// button, and the voltage the panel's opening reads.
#include "tests/alarm/AlarmBench.h"

using namespace alarmtest;

namespace {

// Moving the slider sets the voltage with $017, and the Command3 button then stores it as the
// start-up value with $01S. The module keeps the two apart, so both are checked.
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
        auto& m = addExcitation(b, c.model, 1, c.checksum);
        // Starts at 3, away from each case's target, so the slider has to move. From 3 to 7 a
        // single write of +07.000 is expected, with none for the positions between.
        m.setExcitation(3);
        auto d = openAlarm(b, c.model, true);
        QString ao;
        b.whileDetecting(*d, [&] {
            stepSliderTo(*d, c.position);
            ao = text(*d, "lblAO");
            dlgtest::click(*d, "Command3");
        });
        // The checksum is the low byte of the sum of the characters, as two hex digits: those of
        // $017+05.000 add up to 0x20A, so 0A is appended.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model).size()), frames(c.sent));
        EXPECT_EQ(ao, c.ao);
        EXPECT_EQ(m.excitation(), double(c.position));
        EXPECT_EQ(m.startupExcitation(), double(c.position));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// The slider takes whole volts, but the label shows the reply unrounded. Halves go to the even
// neighbour: +02.500 puts the slider at 2 and +03.500 at 4. Replies out of range, unreadable or
// absent must still leave the slider within 0 to 10 and bring no message.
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
            auto& m = addExcitation(b, checksum ? "6416" : "6416P", 1, checksum, c.reply.isEmpty() ? QStringList{"$016"}
                                                                                             : QStringList{});
            if (!c.reply.isEmpty())
                m.setExcitationReply(c.reply);
            auto d = openAlarm(b, checksum ? "6416" : "6416P", true);
            // Starts outside the slider's range, so the check for at least 0 fails if the panel is
            // never looked at.
            int slider = -1;
            QString ao;
            detectOnce(*d, [&] {
                slider = child<QSlider>(*d, "Slider1")->value();
                ao = text(*d, "lblAO");
            });
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                      framed(openingReads(checksum ? "6416" : "6416P"), checksum));
            // Placing the slider from the reply must not count as a user's move; otherwise opening
            // on +05.300 could write the rounded 5 back and change the module's output.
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

}  // namespace

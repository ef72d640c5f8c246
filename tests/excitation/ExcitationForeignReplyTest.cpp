// Another address's whole frame before the module's own reply to the
// excitation voltage read is passed over: the slider shows this module's
// voltage and a key steps from it, with the checksum on and off.
#include "tests/alarm/AlarmBench.h"
#include "tests/support/LineFaultFixtures.h"

#include <QSlider>
#include <QTest>

using namespace alarmtest;

namespace {

TEST(ExcitationForeignReply, TheVoltageIsThisModulesOwnFrame)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        Bench b;
        auto& m = addExcitation(b, "6416P", 1, checksum);
        m.setExcitation(7);
        // "!02+03.000" then "!01+07.000".
        foreigntest::lineFaults(m).foreignFirst["$016"] = "!02+03.000";
        auto d = openAlarm(b, "6416P", true);
        int shown = -1;
        QStringList sent;
        b.whileDetecting(*d, [&] {
            auto* slider = child<QSlider>(*d, "Slider1");
            shown = slider->value();
            b.sim.port().clearTranscript();
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Right);
            letStepWritesGo();
            sent = foreigntest::bodiesStarting(b.sim.port().transcript(), checksum, {"$017", "$01S"});
        });
        EXPECT_EQ(shown, 7) << "the slider shows another module's voltage";
        EXPECT_EQ(sent, QStringList{"$017+08.000"});
        EXPECT_EQ(m.excitation(), 8.0);
        EXPECT_EQ(replytest::boxTexts(b.boxes), QStringList{});
    }
}

}  // namespace

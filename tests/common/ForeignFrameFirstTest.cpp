// Another address's whole frame may reach the line before the module's own
// reply (a neighbour answering late, a stray frame).  It is not this
// module's reply: the read passes over it and takes the module's own frame
// behind it, with the checksum on and off.  The unchanged Setting then
// writes back what this module reported: its own type code in the
// configuration, its own protocol.
#include "ModuleDialogBench.h"

#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ReplyFixtures.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    QString model;
    QString read;      // the read that another module's frame precedes
    QString foreign;   // that frame, without checksum and CR
    QStringList sent;  // the unchanged Setting's frames, without checksum
};

TEST(ForeignFrameFirst, TheUnchangedSettingWritesWhatThisModuleReported)
{
    // Module 01 holds type 05; module 02's configuration says type 08.  The
    // 6415M holds ASCII; module 02's protocol reply says Modbus.
    const Case cases[] = {
        {"configuration of the basic settings dialog", "6050", "$012", "!020806%1",
         {"~01O6050", "%01010506%1"}},
        {"protocol of the RTD dialog", "6415M", "$01P", "!021", {"~01O6415M", "$01P0", "%01010006%1"}},
    };
    for (const Case& c : cases) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(QString("%1, %2").arg(c.what, foreigntest::checksumName(checksum)).toStdString());
            const QString ff = checksum ? "40" : "00";
            mdtest::Bench b;
            sim::Module& m = b.sim.add(c.model, 1, 9600, checksum);
            if (c.model == "6050")
                m.setTypeCode("05");
            b.sim.select(m);
            foreigntest::lineFaults(m).foreignFirst[c.read] = QString(c.foreign).replace("%1", ff);
            auto d = dlgtest::openDispatched<zr::ModuleDialog>(b.sim, true);
            ASSERT_TRUE(d);
            ASSERT_TRUE(d->configurationRead());
            b.boxes.clear();
            dlgtest::click(*d, "cmdset");
            QStringList sent;
            for (const QString& f : c.sent)
                sent << QString(f).replace("%1", ff);
            EXPECT_EQ(foreigntest::bodiesOf(b.sim.port().transcript(), checksum), sent);
            EXPECT_EQ(b.boxes.texts(), QStringList{dlgtest::kSuccess});
            if (c.model == "6050") {
                EXPECT_EQ(m.typeCode(), "05");
            }
            EXPECT_EQ(m.protocol(), 0);
        }
    }
}

}  // namespace

// The "Linear" tab of the 6414 dialog: the mapping read as the panel opens,
// the switch, and the Set of the source and target ranges.
#include "AlarmBench.h"

#include "link/Link.h"

using namespace alarmtest;

namespace {

TEST(LinearMapping, OpeningShowsTheModulesMappingWithoutWritingIt)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        Bench b;
        auto& m = addAlarm(b, "6414");
        m.setMappingEnabled(on);
        m.setTarget("+00000.", "+00100.");
        auto d = b.open<zr::ZR6414setup>(true);
        MappingTab first, second;
        b.whileDetecting(*d, [&] { first = mappingTabOf(*d); });
        b.whileDetecting(*d, [&] { second = mappingTabOf(*d); });
        EXPECT_EQ(first.checked, on);
        EXPECT_EQ(first.setEnabled, !on);
        EXPECT_EQ(first.formula, on);
        EXPECT_TRUE(first.switchEnabled);
        EXPECT_EQ(first.boxes, (QStringList{"-10.000", "+10.000", "+00000.", "+00100."}));
        EXPECT_EQ(second.checked, on);
        EXPECT_EQ(m.mappingSwitches(), QStringList{});
    }
}

TEST(LinearMapping, SwitchSendsTheUsersChoice)
{
    Bench b;
    auto& m = addAlarm(b, "6414", 1, true);
    m.setMappingEnabled(true);
    auto d = b.open<zr::ZR6414setup>(true);
    MappingTab off, on;
    b.whileDetecting(*d, [&] {
        auto* box = child<QCheckBox>(*d, "chkLinearMapping");
        box->click();
        off = mappingTabOf(*d);
        box->click();
        on = mappingTabOf(*d);
    });
    EXPECT_TRUE(!off.checked && off.setEnabled && !off.formula);
    EXPECT_TRUE(on.checked && !on.setEnabled && on.formula);
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(8), frames({zr::AddChecksum("$01A0"), "$01A1F7"}));
    EXPECT_EQ(m.mappingSwitches(), (QStringList{"0", "1"}));
}

TEST(LinearMapping, NoSourceReplyDisablesTheSwitch)
{
    Bench b;
    addQuiet(b, "6414", {"$3"});
    auto d = b.open<zr::ZR6414setup>(true);
    MappingTab t;
    b.whileDetecting(*d, [&] { t = mappingTabOf(*d); });
    EXPECT_FALSE(t.switchEnabled);
    EXPECT_EQ(t.boxes, (QStringList{"SL", "SH", "-19999.", "+19999."}));
    EXPECT_TRUE(t.setEnabled);
}

TEST(LinearMapping, SetChecksAndWritesBothRanges)
{
    const QString high = "Sorry! The Source High value must greater than Source Low value.";
    const QString tenVolts = "Sorry! The value is out of range, please fix it to -10.000 ~ +10.000";
    const QString target = "Sorry! The Target value is out of range, please fix it to -19999 ~ +19999";
    const QString success = kSuccess;
    struct {
        QString what;
        QString type;
        bool checksum;
        QStringList typed;  // SL, SH, TL, TH
        QStringList sent;
        QString message;
        QStringList after;  // the boxes afterwards (refusals)
    } cases[] = {
        {"volts", "08", false, {"-10", "10", "0", "100"}, {"$016-10.000+10.000", "$017+00000.+00100."}, success, {}},
        {"milliamperes", "0D", false, {"4", "20", "-0.5", "12.5"}, {"$016+04.000+20.000", "$017-00.500+12.500"},
         success, {}},
        {"target limits", "08", false, {"-5", "5", "-19999", "19999"},
         {"$016-05.000+05.000", "$017-19999.+19999."}, success, {}},
        // The module divides by the source's span.
        {"source high equal to low", "08", false, {"5", "5", "1", "2"}, {}, high,
         {"-10.000", "+10.000", "1", "2"}},
        {"checksum", "08", true, {"-10", "10", "0", "100"},
         {"$016-10.000+10.00051", zr::AddChecksum("$017+00000.+00100.")}, success, {}},
        {"source high below low", "08", false, {"3", "-3", "1", "2"}, {}, high,
         {"-10.000", "+10.000", "1", "2"}},
        {"source rounded out of range", "08", false, {"0", "10.0006", "1", "2"}, {}, tenVolts,
         {"-10.000", "+10.000", "1", "2"}},
        {"source letters", "08", false, {"ab", "1", "1", "2"}, {}, tenVolts, {"-10.000", "+10.000", "1", "2"}},
        {"target out of range", "08", false, {"0", "1", "0", "20000"}, {}, target,
         {"0", "1", "-19999.", "+19999."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addAlarm(b, "6414", 1, c.checksum);
        m.setTypeCode(c.type);
        m.setSource("-10.000", "+10.000");
        auto d = b.open<zr::ZR6414setup>(true);
        MappingTab after;
        b.whileDetecting(*d, [&] { after = setMapping(b, *d, c.typed); });
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        EXPECT_EQ(d->isClosing(), !c.sent.isEmpty());
        if (c.sent.isEmpty()) {
            EXPECT_EQ(after.boxes, c.after);
        } else {
            EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
            EXPECT_EQ(m.targetHigh(), c.sent[1].mid(11, 7));
        }
    }
}

}  // namespace

// The alarm design's reads take a value only from a reply of exactly its
// form.  ReadPowerOnSafeDo is "!AA", the power-on code and the safe code, two
// characters each: "!0102003" (power-on 02, safe 03, one character gained)
// would give the safe code 00, and "Power on value" would write it over the
// module's 03.  ReadHighAlarm is "!AA" and the limit in its range's pattern:
// "!01+0.000" (a digit lost) is no limit, so it is not shown as the
// module's, and a sign picked for it writes nothing (@01HI-00.000).  In every
// dialog of the design, with the checksum on and off.
#include "AlarmBench.h"

#include "tests/support/ForeignReplyFixtures.h"

using namespace alarmtest;
using shapetest::BadReply;

namespace {

// ---------------------------------------------------------------------------
// Power-on and safe values

struct StoredCase {
    int outputs, powerOn, safe;  // what the module holds
    QString powerOnWrite;        // "Power on value" from its own reply
    std::vector<BadReply> replies;
};

// Two outputs: DO0 on, power-on 02, safe 03 ("!010203").  Four outputs:
// DO1 and DO3 on, power-on 05, safe 0A ("!01050A").
StoredCase storedCaseOf(const QString& model)
{
    if (outputCount(model) == 4)
        return {0x0A,
                0x05,
                0x0A,
                "~0150A0A",
                {{"one character gained", "!010500A"},
                 {"one character lost", "!0150A"},
                 {"one character garbled", "!0105ZA"}}};
    return {0x01,
            0x02,
            0x03,
            "~0150103",
            {{"one character gained", "!0102003"}, {"one character lost", "!01023"}, {"one character garbled", "!0102Z3"}}};
}

struct StoredOutcome {
    QStringList sent;
    std::vector<zr::MessageBoxRecord> boxes;
    int powerOn = -1, safe = -1;
};

StoredOutcome pressStoredButtons(const QString& model, bool checksum, const std::optional<QString>& reply,
                                 const QStringList& buttons)
{
    const StoredCase c = storedCaseOf(model);
    Bench b;
    auto& m = addAlarm(b, model, 1, checksum);
    m.setOutputs(c.outputs);
    m.setPowerOnValue(c.powerOn);
    m.setSafeValue(c.safe);
    if (reply)
        shapetest::answerWith(m, {{"~014", *reply}});
    auto d = openAlarm(b, model, true);
    StoredOutcome o;
    clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
                                             b.sim.port().clearTranscript();
                                             b.boxes.clear();
                                             for (const QString& button : buttons)
                                                 dlgtest::click(*d, button);
                                             o.sent = shapetest::commands(withoutPolls(b.sim.port().transcript()),
                                                                          checksum);
                                             o.boxes = b.boxes.boxes;
                                             dlgtest::click(*d, "cmdextralexit");
                                         }}});
    o.powerOn = m.powerOnValue();
    o.safe = m.safeValue();
    return o;
}

TEST(AlarmReplyShape, StoredValuesOfAnotherLengthAreNotWrittenBack)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const QString& model : kDialogModels) {
            const StoredCase c = storedCaseOf(model);
            for (const BadReply& r : c.replies) {
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(model, r.how, r.text, shapetest::checksumName(checksum))
                                 .toStdString());
                const StoredOutcome o = pressStoredButtons(model, checksum, r.text, {"cmdPoweron", "cmdSafe"});
                EXPECT_EQ(o.sent, QStringList{});
                EXPECT_EQ(o.boxes.size(), 2u);
                for (const auto& box : o.boxes)
                    EXPECT_EQ(box.title, "Error message!") << box.text.toStdString();
                EXPECT_EQ(o.powerOn, c.powerOn);
                EXPECT_EQ(o.safe, c.safe);
            }
            // Its own reply: "Power on value" keeps the safe value read.
            SCOPED_TRACE(QString("%1, its own reply, %2").arg(model, shapetest::checksumName(checksum)).toStdString());
            const StoredOutcome o = pressStoredButtons(model, checksum, std::nullopt, {"cmdPoweron"});
            EXPECT_EQ(o.sent, QStringList{c.powerOnWrite});
            EXPECT_EQ(o.boxes.size(), 0u);
            EXPECT_EQ(o.safe, c.safe);
        }
    }
}

// ---------------------------------------------------------------------------
// Alarm limits

struct LimitCase {
    QString model, type;
    QString limit;  // the module's high limit
    std::vector<BadReply> replies;
};

const LimitCase kLimitCases[] = {
    {"6412", "08", "+10.000",
     {{"a digit lost", "!01+0.000"}, {"a digit gained", "!01+010.000"}, {"a digit garbled", "!01+1Z.000"}}},
    {"6414", "08", "+10.000",
     {{"a digit lost", "!01+0.000"}, {"a digit gained", "!01+010.000"}, {"a digit garbled", "!01+1Z.000"}}},
    {"6411", "04", "+0.5000",
     {{"a digit lost", "!01+0.000"}, {"a digit gained", "!01+0.50000"}, {"a digit garbled", "!01+0.5Z00"}}},
    {"6416P", "04", "+0.5000",
     {{"a digit lost", "!01+0.000"}, {"a digit gained", "!01+0.50000"}, {"a digit garbled", "!01+0.5Z00"}}},
    {"6416", "04", "+0.5000",
     {{"a digit lost", "!01+0.000"}, {"a digit gained", "!01+0.50000"}, {"a digit garbled", "!01+0.5Z00"}}},
};

TEST(AlarmReplyShape, ALimitOfAnotherLengthIsNotShownNorWrittenWithAnotherSign)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const LimitCase& c : kLimitCases) {
            for (const BadReply& r : c.replies) {
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(c.model, r.how, r.text, shapetest::checksumName(checksum))
                                 .toStdString());
                Bench b;
                auto& m = addAlarm(b, c.model, 1, checksum);
                m.setTypeCode(c.type);
                m.setHighLimit(c.limit);
                shapetest::answerWith(m, {{"@01RH", r.text}});
                auto d = openAlarm(b, c.model, true);
                QStringList shown, sent;
                b.whileDetecting(*d, [&] {
                    shown = {text(*d, "cmbHigh"), text(*d, "txtHighAlarm")};
                    // The user turns the sign of the limit shown and sets it.
                    b.sim.port().clearTranscript();
                    pick(*d, "cmbHigh", "-");
                    dlgtest::click(*d, "cmdHighalarmSet");
                    sent = shapetest::commands(withoutPolls(b.sim.port().transcript()), checksum);
                });
                EXPECT_NE(shown, (QStringList{"+", "0.000"}));
                EXPECT_EQ(shown, (QStringList{"-", ""}));
                EXPECT_EQ(sent, QStringList{});
                EXPECT_EQ(m.highLimit(), c.limit);
            }
        }
    }
}

}  // namespace

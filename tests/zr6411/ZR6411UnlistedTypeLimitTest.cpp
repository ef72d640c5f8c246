// The 6411 alarm limits of a module whose type code is none of the range
// list's rows (L and M thermocouples, or a code of no range): the Set checks
// and formats the limit by the row the user chose in the range list.
#include "Bench6411.h"

using namespace zr6411test;

namespace {

TEST(ZR6411UnlistedType, LimitFollowsTheChosenRow)
{
    const QString mv15 = "Sorry! The value is out of range, please fix it to -15.000 ~ +15.000";
    struct {
        QString what;
        QString type;     // the module's type code
        QString picked;   // the row chosen in the range list ("" = none)
        bool high;
        QString sign, entry;
        QString sent;     // "" = nothing sent
        QString message;  // "" = none
        QString title;
        bool closes;
        QString boxAfter;
    } cases[] = {
        {"L type, mV row", "17", "00", true, "+", "12.5", "@01HI+12.500", kSuccess6411, "Note!", true, "12.500"},
        {"M type, volt row", "18", "05", false, "-", "1.25", "@01LO-1.2500", kSuccess6411, "Note!", true, "1.2500"},
        {"code of no range, mV row, its end", "07", "00", true, "+", "15", "@01HI+15.000", kSuccess6411, "Note!", true,
         "15.000"},
        // Formatted by the J row; the module, which knows no such limit for
        // its own type, refuses it and the panel stays open.
        {"L type, J row", "17", "0E", true, "+", "700", "@01HI+700.00", kRefused, "Error message!", false, "700.00"},
        // Outside the chosen row: its message, the box back as read, nothing sent.
        {"L type, beyond the mV row", "17", "00", true, "+", "20", "", mv15, "Error message!", false, "15.000"},
        {"L type, beyond the mV row, low", "17", "00", false, "-", "15.5", "", mv15, "Error message!", false,
         "15.000"},
        // No row chosen: nothing to check against.
        {"L type, no row", "17", "", true, "+", "1", "", "", "", false, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b);
        m.setTypeCode(c.type);
        auto d = open6411(b, true);
        const QString box = c.high ? "txtHighAlarm" : "txtLowAlarm";
        const QString limitBefore = c.high ? m.highLimit() : m.lowLimit();
        QString selected, after;
        QStringList sent;
        b.whileDetecting(*d, [&] {
            // The module's type selects no row.
            selected = QString::number(child<QComboBox>(*d, "cmbRANGE")->currentIndex());
            if (!c.picked.isEmpty())
                dlgtest::choose(*d, "cmbRANGE", rangeText(c.picked));
            dlgtest::choose(*d, c.high ? "cmbHigh" : "cmbLow", c.sign);
            dlgtest::setText(*d, box, c.entry);
            b.sim.port().clearTranscript();
            dlgtest::click(*d, c.high ? "cmdHighalarmSet" : "cmdLowalarmSet");
            after = text(*d, box);
            sent = withoutPolls(b.sim.port().transcript());
        });
        EXPECT_EQ(selected, "-1");
        EXPECT_EQ(sent, c.sent.isEmpty() ? QStringList{} : frames({c.sent}));
        EXPECT_EQ(b.boxes.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        if (!b.boxes.boxes.empty()) {
            EXPECT_EQ(b.boxes.boxes[0].title, c.title);
        }
        EXPECT_EQ(d->isClosing(), c.closes);
        EXPECT_EQ(after, c.boxAfter);
        EXPECT_EQ(c.high ? m.highLimit() : m.lowLimit(), c.closes ? c.sent.mid(5) : limitBefore);
    }
}

}  // namespace

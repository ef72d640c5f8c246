// An offset as the user types it is read whole, leading zeros and all: it
// goes out as the number typed, rounded to the field half to even (the box
// then shows the rounded number that went out); a number beyond the field or a text that is
// no number is refused with the dialog's message and nothing is sent.  In
// every RTD dialog with offset boxes, the H line's two columns included.
#include "RtdHBench.h"

#include <QTest>

using namespace rtdhtest;

namespace {

struct Typed {
    QString typed;
    QString field;  // what follows the command's channel letter; "" when refused
    QString shown;  // the box afterwards
    QString told;   // the message; "" when none
};

const QString kRtdRange = QStringLiteral("Sorry! The value is out of range, please fix it to -0.99 ~ +0.99");
const QString kRtdNoNumber = QStringLiteral("Sorry! The offset must be a sign and a number, such as +0.25");
const QString kTemperatureRange = QStringLiteral("Sorry! The value is out of range, please fix it to -10.0 ~ +10.0");
const QString kResistanceRange = QStringLiteral("Sorry! The value is out of range, please fix it to 00.0 ~ 20.0");

// The RTD offset of channel 2, "$01D2R" + field.
const Typed kRtdCases[] = {
    {"+00.99", "+99", "+00.99", ""},
    {"+000.5", "+50", "+000.5", ""},
    {"-00.25", "-25", "-00.25", ""},
    {"-0.995", "", "-0.995", kRtdRange},
    {"+0.994", "", "+0.994", kRtdRange},
    {"+0.125", "+12", "+0.12", ""},  // half to even
    {"+0.135", "+14", "+0.14", ""},
    {"+0.250000", "+25", "+0.250000", ""},
    {"+001.00", "", "+001.00", kRtdRange},
    {"+0.2.5", "", "+0.2.5", kRtdNoNumber},
    {"+ 0.25", "", "+ 0.25", kRtdNoNumber},
    {"0.25", "", "0.25", kRtdNoNumber},
};

// The H line's temperature offset of channel 2, "$019C2T" + field.
const Typed kTemperatureCases[] = {
    {"+001.5", "+015", "+001.5", ""},
    {"-00.25", "-002", "-00.2", ""},  // half to even
    {"-00.35", "-004", "-00.4", ""},
    {"+010.0", "+100", "+010.0", ""},
    {"+010.04", "", "+010.04", kTemperatureRange},
    {"+0001.50", "+015", "+0001.50", ""},
    {"+1.5.0", "", "+1.5.0", kTemperatureRange},
    {"1.5", "", "1.5", kTemperatureRange},
};

// The H line's resistance offset of channel 2, "$019C2R" + field.
const Typed kResistanceCases[] = {
    {"005.5", "055", "005.5", ""},
    {"0012.3", "123", "0012.3", ""},
    {"12.25", "122", "12.2", ""},  // half to even
    {"020.0", "200", "020.0", ""},
    {"020.01", "", "020.01", kResistanceRange},
    {"+5", "", "+5", kResistanceRange},
    {"5.5.5", "", "5.5.5", kResistanceRange},
};

struct TypedColumn {
    QString box, button, command;
    std::span<const Typed> cases;
};

// Types each case into the box as a user would and presses its "set".
void typeEach(Bench& b, QDialog& d, const TypedColumn& column, QStringList& sent, QStringList& shown, QStringList& told)
{
    for (const Typed& c : column.cases) {
        b.sim.port().clearTranscript();
        b.boxes.clear();
        auto* box = child<QLineEdit>(d, column.box);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        child<QPushButton>(d, column.button)->click();
        sent << withoutReads(b.sim.port().transcript()).join(' ');
        shown << box->text();
        told << b.boxes.texts().join(' ');
    }
}

void expectEach(const TypedColumn& column, const QStringList& sent, const QStringList& shown, const QStringList& told)
{
    for (int i = 0; i < int(column.cases.size()); ++i) {
        const Typed& c = column.cases[std::size_t(i)];
        SCOPED_TRACE((column.box + " " + c.typed).toStdString());
        EXPECT_EQ(sent.value(i), c.field.isEmpty() ? QString() : frames({column.command + c.field}).join(' '));
        EXPECT_EQ(shown.value(i), c.shown);
        EXPECT_EQ(told.value(i), c.told);
    }
}

TEST(RtdTypedOffset, RtdOffsetsAreWrittenAsTyped)
{
    const TypedColumn column{"txtOffset(2)", "cmdOffset(2)", "$01D2R", kRtdCases};
    for (const char* model : {"6415", "6433P", "6436P", "6433", "6436"}) {
        SCOPED_TRACE(model);
        Bench b;
        addRtd(b, model);
        auto d = openFor(b, true);
        QStringList sent, shown, told;
        b.whileDetecting(*d, [&] { typeEach(b, *d, column, sent, shown, told); });
        expectEach(column, sent, shown, told);
    }
}

TEST(RtdTypedOffset, HLineOffsetsAreWrittenAsTyped)
{
    const TypedColumn columns[] = {
        {"txtOffset(2)", "cmdOffset(2)", "$019C2T", kTemperatureCases},
        {"txtOffsetO(2)", "cmdOffsetO(2)", "$019C2R", kResistanceCases},
    };
    for (const char* model : {"6415H", "6436H"}) {
        for (const TypedColumn& column : columns) {
            SCOPED_TRACE(std::string(model) + " " + column.box.toStdString());
            Bench b;
            auto& m = addH(b, model);
            auto d = openFor(b, true);
            QStringList sent, shown, told;
            b.whileDetecting(*d, [&] { typeEach(b, *d, column, sent, shown, told); });
            expectEach(column, sent, shown, told);
            // The last one written is the module's.
            EXPECT_EQ(column.box.startsWith("txtOffsetO") ? m.resistanceOffset(2) : m.temperatureOffset(2),
                      column.box.startsWith("txtOffsetO") ? 200 : 15);
        }
    }
}

}  // namespace

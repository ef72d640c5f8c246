// The converter dialog against a simulated converter: its Setting, and every
// read and write of its Extend panel, with and without the checksum.
#include "dialogs/common/ZR752N.h"
#include "tests/support/DispatchFixtures.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Converter.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QComboBox>
#include <QTest>
#include <map>
#include <optional>
#include <gtest/gtest.h>

namespace {

using dlgtest::choose;
using dlgtest::click;
using dlgtest::isEnabled;
using dlgtest::setText;
using dlgtest::textOf;

// The transcript holds a frame as the line settings it was sent with, a bar and the bytes, so a
// frame at the wrong rate fails the comparison as surely as wrong text. The prefix here is fixed
// at 9600; a frame sent at another rate has to be spelled out, as the 19200 one further down is.
QString converterLine(const QString& frame) { return "9600,n,8,1|" + frame + "\r"; }

// The short text for a refusal of the first write, when the converter has taken nothing yet. Once
// an earlier write has been taken, the dialog names what was taken and what was not, and the tests
// spell that longer text out.
const QString kConverterRefused = "The module refused the setting!";

// Each test puts one converter on the simulated bus, runs the dialog against it, and then compares
// four things: the frames sent, the message boxes, the result row and the converter's own state.
// The last one shows whether the row and the message tell the truth.
class ConverterTest : public ::testing::Test {
protected:
    // Puts a single converter on the bus, makes it the selected row and clears what was recorded
    // before, so that a test can call it once per case in a loop. The reference it returns is good
    // until the next call, which takes that converter off the bus.
    sim::ConverterModule& add(int address, bool checksum)
    {
        // Whatever an earlier case left has to go first: two converters at one address would both
        // answer.
        for (sim::Module* old : sim.bus.modules())
            sim.bus.remove(old);
        sim.host.lineRecord().forget();  // a bus of its own
        // The setup gives the name 7521, which is also the ID string the tests expect of an
        // untouched converter, then the address, the baud rate and the checksum.
        auto& c = sim.bus.add(std::make_unique<sim::ConverterModule>(
            sim::ModuleSetup{"7521", address, 9600, checksum, 0}));
        sim.select(c);
        // The converter keeps its checksum apart from the modules' FF byte.
        sim.host.selected.tosetupchecksum = checksum ? "Enable" : "Disable";
        // The row's checksum cell must agree with the selected module's text, because tests
        // compare the whole row before and after a Setting that failed and expect Disable or
        // Enable here.
        sim.host.rows().setCell(1, 4, sim.host.selected.tosetupchecksum);
        // From here on the transcript and the boxes belong to the coming case alone, so that the
        // tests can compare them whole.
        sim.port().clearTranscript();
        boxes.clear();
        return c;
    }

    // A plain converter at `address` whose reply to `command` is scripted
    // (nullopt: it stays silent).
    simtest::Scripted<sim::ConverterModule>& addScripted(int address, const QString& command,
                                                          std::optional<QString> reply)
    {
        // The plain converter is added first for its side effects: the selection, the row's texts
        // and the cleared records. It is then swapped for a scripted one with the same setup,
        // which the dialog cannot tell apart by address, rate or checksum.
        add(address, false);
        sim.bus.remove(sim.bus.modules().front());
        auto& c = sim.bus.add(std::make_unique<simtest::Scripted<sim::ConverterModule>>(
            sim::ModuleSetup{"7521", address, 9600, false, 0}));
        // The key is the command exactly as the converter reads it. A write sent after the
        // checksum was switched on must therefore be given with its two checksum digits, or the
        // script does not match and the converter answers by itself.
        c.replies[command] = std::move(reply);
        return c;
    }

    // The Extend panel's choices: ID "NEW", 19200 baud, 7 data bits, odd
    // parity, 2 stop bits, delimiter "*".
    static void fillPanel(zr::ZR752N& d)
    {
        // Each field becomes one write, in this order: at address 05 they are $056NEW, $05B119200,
        // $05D17, $05P12 (Odd is code 2), $05O12 and $05C*. Open the panel before calling this,
        // since its lists have no entries after it was closed.
        setText(d, "txtIDstring", "NEW");
        choose(d, "cmbBaudrateset", "19200");
        choose(d, "cmbDatabitset", "7");
        choose(d, "cmbParityset", "Odd");
        choose(d, "cmbStopbitset", "2");
        setText(d, "txtDelimiter", "*");
    }

    // Opens the dialog and runs `whileOpen` after its activation.
    void run(zr::ZR752N& d, const std::function<void()>& whileOpen) { dlgtest::runDialog(modals, d, whileOpen); }

    // The cells of row 1 in order: address as decimal and hex such as 10[A], name, protocol, baud
    // rate, checksum, line format and description. It returns a copy, so a test can keep the row
    // from before a Setting.
    QStringList row()
    {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << sim.host.rows().cell(1, c);
        return cells;
    }

    // Google Test builds a new fixture for each test, so nothing here passes from one test to
    // another. Within one test the members live through all its cases, which is why add() clears
    // the records.
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
};

// Opening the dialog fills it from the selected row alone; the converter is first asked something
// when the user presses a button.
TEST_F(ConverterTest, ActivationReadsNothing)
{
    add(7, false);
    zr::ZR752N d(sim.host);
    run(d, [&] {
        EXPECT_EQ(d.windowTitle(), "7521  configuration");
        EXPECT_EQ(textOf(d, "lblstatus(1)"), "7[7]");
        EXPECT_EQ(textOf(d, "cmbID"), "7");
        EXPECT_TRUE(isEnabled(d, "cmdset"));
        EXPECT_TRUE(isEnabled(d, "cmdControl"));
        EXPECT_TRUE(isEnabled(d, "cmdexit"));
        EXPECT_FALSE(dlgtest::find(d, "extendPanel")->isVisible());
        click(d, "cmdexit");
    });
    // Checked after the dialog has closed, so it covers the closing too: no frame was sent, and
    // the port is left open for the host.
    EXPECT_TRUE(sim.port().transcript().isEmpty());
    EXPECT_TRUE(sim.port().isOpen());
}

// The three writes depend on each other. The address goes first and to the old address; the
// checksum goes to the new address, still in the old framing; the baud rate goes to the new
// address in the framing just chosen.
TEST_F(ConverterTest, SettingSendsAddressChecksumAndBaud)
{
    struct Case {
        const char* what;
        bool checksum;
        QString id, baud, sum;
        QStringList frames;
        QStringList row;
        int address;
        bool checksumAfter;
    };
    // A Setting that succeeds fills in the description column. Where one fails halfway, the tests
    // below expect that column still empty.
    const QString desc = "Addressable RS232*1 to RS485 converter";
    // A case's frames show the switch of framing. In the first, $01A0A and $0AK1 go plain, and
    // $0AB019200 carries its sum 03. In the second, $01K000 is the command $01K0 with the sum 00,
    // while $01B09600 is plain: B0 followed by 9600. The address is written even when it stays 1.
    const Case cases[] = {
        {"plain, checksum chosen", false, "10", "19200", "Enable",
         {converterLine("$01A0A"), converterLine("$0AK1"), converterLine("$0AB01920003")},
         {"10[A]", "7521", "ASCII", "19200", "Enable", "n,8,1", desc}, 10, true},
        {"checksum, plain chosen", true, "1", "9600", "Disable",
         {converterLine("$01A0127"), converterLine("$01K000"), converterLine("$01B09600")},
         {"1[1]", "7521", "ASCII", "9600", "Disable", "n,8,1", desc}, 1, false},
        {"checksum, new address", true, "12", "19200", "Enable",
         {converterLine(zr::AddChecksum("$01A0C")), converterLine(zr::AddChecksum("$0CK1")),
          converterLine(zr::AddChecksum("$0CB019200"))},
         {"12[C]", "7521", "ASCII", "19200", "Enable", "n,8,1", desc}, 12, true},
    };
    // A converter takes its new address at once, and may acknowledge it from
    // either address: both are its acknowledgement.
    for (const Case& c : cases) {
        for (const bool fromNewAddress : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromNewAddress ? ", acknowledged from the new address" : ""));
            sim::ConverterModule& conv = add(1, c.checksum);
            sim::ReplyShapes shapes;
            shapes.ackFromNewAddress = fromNewAddress;
            conv.setShapes(shapes);
            // The dialog comes after add(), which has set the row and the selection it works from.
            zr::ZR752N d(sim.host);
            run(d, [&] {
                choose(d, "cmbID", c.id);
                choose(d, "cmbBaudrate", c.baud);
                choose(d, "cmbChecksum", c.sum);
                click(d, "cmdset");
                EXPECT_FALSE(d.isVisible());
            });
            // All three frames go at 9600, also where 19200 was chosen: the rate is written last,
            // so no frame of this Setting has to follow it at the new one.
            EXPECT_EQ(sim.port().transcript(), c.frames);
            EXPECT_EQ(boxes.texts(), QStringList{dlgtest::kSuccess});
            EXPECT_EQ(boxes.boxes.at(0).title, "Note!");
            EXPECT_EQ(boxes.boxes.at(0).icon, zr::Icon::Information);
            EXPECT_EQ(row(), c.row);
            // Asked of the converter itself, since a row and a message that agree with each other
            // could still both be wrong.
            EXPECT_EQ(conv.address(), c.address);
            EXPECT_EQ(conv.converterChecksum(), c.checksumAfter);
            EXPECT_EQ(conv.baud(), c.baud.toInt());
        }
    }
}

// The first write fails here, so nothing is known to be taken: the row keeps every cell and the
// dialog closes with one box.
TEST_F(ConverterTest, SettingWithoutAcknowledgementIsNoSuccess)
{
    struct Case {
        const char* what;
        std::function<void(sim::ConverterModule&)> spoil;
        QString box;
    };
    // The refusal replaces the converter's reply with ?01, an answer that settles the matter.
    // Silence settles nothing, as the write may have been taken and only its acknowledgement lost.
    const Case cases[] = {
        {"refused", [](sim::ConverterModule& c) { c.setGarbleWith([](const QByteArray&) { return QByteArray("?01\r"); }); },
         kConverterRefused},
        {"silent", [](sim::ConverterModule& c) { c.setNoReply(true); }, dlgtest::kCantFind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(add(1, false));
        const QStringList before = row();
        zr::ZR752N d(sim.host);
        run(d, [&] {
            choose(d, "cmbID", "10");
            click(d, "cmdset");
        });
        EXPECT_FALSE(d.isVisible());
        // A refusal is the converter's answer; silence is looked into at
        // both addresses, once each.
        const QStringList frames = QString(c.what) == "silent"
                                       ? QStringList{converterLine("$01A0A"), converterLine("$0A7"), converterLine("$017")}
                                       : QStringList{converterLine("$01A0A")};
        // When silent, $01A0A is followed by the identification read at 0A and then at 01. With no
        // answer at either address the dialog reports that it cannot find the module.
        EXPECT_EQ(sim.port().transcript(), frames);
        EXPECT_EQ(boxes.texts(), QStringList{c.box});
        EXPECT_EQ(row(), before);
    }
}

// Once the converter acknowledged its new address it answers only there:
// the row follows it even when a later write of the same Setting fails,
// keeps the old text of what the converter did not take, and the message
// says what was and was not taken.
TEST_F(ConverterTest, AddressTakenAloneMovesTheRowAndSaysWhatWasNot)
{
    // The baud rate write follows $0AK1, so it carries a checksum. The script needs the same text
    // as its key, and the refusal to it is framed with a checksum too.
    const QString baudFrame = zr::AddChecksum("$0AB019200");
    struct Case {
        const char* what;
        QString command;               // as the converter reads it
        std::optional<QString> reply;  // nullopt: silence
        QStringList frames;
        QString box, title;
        zr::Icon icon;
        QStringList row;
        bool checksumAfter;
    };
    // The row's expected texts follow from how far the Setting came. The address and name are new
    // in all cases, the checksum turns to Enable only once $0AK1 was acknowledged, and the baud
    // rate stays 9600. A refusal is shown as an error, silence as a warning, since then the state
    // is unknown.
    const Case cases[] = {
        {"checksum refused", "$0AK1", "?0A", {converterLine("$01A0A"), converterLine("$0AK1")},
         "Sorry! The converter refused the new checksum setting! It took the new address 10[A]; the checksum "
         "setting and baud rate were not changed.",
         "Error message!", zr::Icon::Error, {"10[A]", "NEW", "ASCII", "9600", "Disable", "n,8,1", ""}, false},
        // Unanswered, a write that changes how the converter hears is looked
        // into as it would hear now (its identification read with the new
        // checksum, at the new rate), then written once more as before.
        {"checksum unanswered", "$0AK1", std::nullopt,
         {converterLine("$01A0A"), converterLine("$0AK1"), converterLine(zr::AddChecksum("$0A7")), converterLine("$0AK1")},
         "Sorry! The converter did not answer the new checksum setting! It took the new address 10[A]; the "
         "checksum setting is not confirmed and the baud rate was not sent.",
         "Note!", zr::Icon::Warning, {"10[A]", "NEW", "ASCII", "9600", "Disable", "n,8,1", ""}, false},
        {"baud refused", baudFrame, zr::AddChecksum("?0A"), {converterLine("$01A0A"), converterLine("$0AK1"), converterLine(baudFrame)},
         "Sorry! The converter refused the new baud rate! It took the new address 10[A] and checksum setting; the "
         "baud rate was not changed.",
         "Error message!", zr::Icon::Error, {"10[A]", "NEW", "ASCII", "9600", "Enable", "n,8,1", ""}, true},
        {"baud unanswered", baudFrame, std::nullopt,
         {converterLine("$01A0A"), converterLine("$0AK1"), converterLine(baudFrame),
          "19200,n,8,1|" + zr::AddChecksum("$0A7") + "\r", converterLine(baudFrame)},
         "Sorry! The converter did not answer the new baud rate! It took the new address 10[A] and checksum "
         "setting; the baud rate is not confirmed.",
         "Note!", zr::Icon::Warning, {"10[A]", "NEW", "ASCII", "9600", "Enable", "n,8,1", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& conv = addScripted(1, c.command, c.reply);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            // The name has no write of its own among the frames; it goes into the row together
            // with the new address.
            setText(d, "txtname(0)", "NEW");
            choose(d, "cmbID", "10");
            choose(d, "cmbBaudrate", "19200");
            choose(d, "cmbChecksum", "Enable");
            click(d, "cmdset");
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(sim.port().transcript(), c.frames);
        EXPECT_EQ(boxes.texts(), QStringList{c.box});
        // One box is expected by the line above, so the loop checks that one; it also keeps an
        // empty list from being indexed.
        for (const zr::MessageBoxRecord& b : boxes.boxes) {
            EXPECT_EQ(b.title, c.title);
            EXPECT_EQ(b.icon, c.icon);
        }
        EXPECT_EQ(row(), c.row);
        // The new address holds in all four cases, and the checksum where its write was
        // acknowledged. The scripted write itself changes nothing in the converter, so the rate is
        // still 9600.
        EXPECT_EQ(conv.address(), 10);
        EXPECT_EQ(conv.converterChecksum(), c.checksumAfter);
        EXPECT_EQ(conv.baud(), 9600);
    }
}

// The panel's Setting stopped by a refused or unanswered write: the message
// says which of its writes the converter took, so that it does not read as
// if nothing changed; the panel stays open.
TEST_F(ConverterTest, ExtendedSettingSaysWhatTheConverterTookBeforeAFailure)
{
    struct Case {
        const char* what;
        QString command;
        std::optional<QString> reply;
        // How many of the six writes go out before the Setting stops, the failing one included.
        // Data bits refused gives 3: the ID string, the device baud rate and the data bits.
        int frames;
        QString box, title;
    };
    const Case cases[] = {
        {"data bits refused", "$05D17", "?05", 3,
         "Sorry! The converter refused the new data bits! It took the new ID string and device baud rate; the data "
         "bits, parity, stop bits and delimiter were not changed.",
         "Error message!"},
        {"delimiter unanswered", "$05C*", std::nullopt, 6,
         "Sorry! The converter did not answer the new delimiter! It took the new ID string, device baud rate, data "
         "bits, parity and stop bits; the delimiter is not confirmed.",
         "Note!"},
        {"baud unanswered", "$05B119200", std::nullopt, 2,
         "Sorry! The converter did not answer the new device baud rate! It took the new ID string; the device baud "
         "rate is not confirmed and the data bits, parity, stop bits and delimiter were not sent.",
         "Note!"},
    };
    // The full order of the panel's writes; a case expects the first few of them. An unanswered
    // write stands here once and ends the Setting, unlike the main Setting, which reads the
    // identification and writes again.
    const QStringList all = {converterLine("$056NEW"), converterLine("$05B119200"), converterLine("$05D17"),
                             converterLine("$05P12"),  converterLine("$05O12"),     converterLine("$05C*")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& conv = addScripted(5, c.command, c.reply);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            // Opening the panel sent six reads. They are dropped so that the comparison below sees
            // the writes alone.
            sim.port().clearTranscript();
            boxes.clear();
            fillPanel(d);
            click(d, "cmdExtSet");
            EXPECT_TRUE(d.isVisible());
            click(d, "cmdexit");
        });
        EXPECT_EQ(sim.port().transcript(), all.mid(0, c.frames));
        EXPECT_EQ(boxes.texts(), QStringList{c.box});
        for (const zr::MessageBoxRecord& b : boxes.boxes)
            EXPECT_EQ(b.title, c.title);
        // The ID string is written first and none of these cases fails there, so the converter has
        // it each time, just as the message says.
        EXPECT_EQ(conv.idString(), "NEW");
    }
}

// A row whose checksum text frames no command (a result file can hold any
// text): nothing is sent, and the user is told why.
TEST_F(ConverterTest, UnknownChecksumTextSendsNothingAndSaysWhy)
{
    add(1, false);
    // Changed after add(), which sets Enable or Disable. Only the selected module's text is
    // spoiled; the row's cell stays as it was.
    sim.host.selected.tosetupchecksum = "Yes";
    const QStringList before = row();
    zr::ZR752N d(sim.host);
    run(d, [&] {
        click(d, "cmdset");
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(isEnabled(d, "cmdexit"));
        click(d, "cmdControl");  // the panel opens, and nothing can be read
        EXPECT_TRUE(dlgtest::find(d, "extendPanel")->isVisible());
        click(d, "cmdSenddata");
        click(d, "cmdExtSet");
        click(d, "cmdexit");
    });
    EXPECT_TRUE(sim.port().transcript().isEmpty());
    const QString why = "Sorry! The converter's checksum status \"Yes\" is neither Enable nor Disable, so nothing "
                        "was sent. Please research again!";
    // One box for each of the four presses that would have sent something: the Setting, opening
    // the panel, the send test and the panel's Setting. Closing the dialog adds none.
    EXPECT_EQ(boxes.texts(), QStringList(4, why));
    for (const zr::MessageBoxRecord& b : boxes.boxes) {
        EXPECT_EQ(b.title, "Error message!");
        EXPECT_EQ(b.icon, zr::Icon::Error);
    }
    EXPECT_EQ(row(), before);
}

// The converter at address 05 with a configuration of its own.
sim::ConverterModule& configure(sim::ConverterModule& c)
{
    // Values that can be told from an untouched converter's ID 7521 and parity None, so a field
    // that was not read does not pass by chance. Parity code 2 is what the panel shows as Odd.
    c.setIdString("LINE-A");
    c.setDeviceBaud(19200);
    c.setDataBits(7);
    c.setParityCode(2);
    c.setStopBits(2);
    c.setDelimiter("*");
    return c;
}

// Opening the panel sends six reads in a fixed order: ID string, device baud rate, data bits,
// parity, stop bits and delimiter. Each answer fills its own field.
TEST_F(ConverterTest, ExtendControlReadsThePanel)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        configure(add(5, checksum));
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            EXPECT_TRUE(dlgtest::find(d, "extendPanel")->isVisible());
            EXPECT_EQ(textOf(d, "txtIDstring"), "LINE-A");
            EXPECT_EQ(textOf(d, "cmbBaudrateset"), "19200");
            EXPECT_EQ(textOf(d, "cmbDatabitset"), "7");
            EXPECT_EQ(textOf(d, "cmbParityset"), "Odd");
            EXPECT_EQ(textOf(d, "cmbStopbitset"), "2");
            EXPECT_EQ(textOf(d, "txtDelimiter"), "*");
            // The text for the send test is made from the address and the ID string just read, so
            // it also shows that the ID read came through.
            EXPECT_EQ(textOf(d, "txtSenddata"), "Data from ID: 05(LINE-A)");
            EXPECT_EQ(textOf(d, "Label5(2)"), "ID: 05's configurate:");
            // While the panel is open the main Setting, the button that opens it and the name are
            // locked.
            EXPECT_FALSE(isEnabled(d, "cmdset"));
            EXPECT_FALSE(isEnabled(d, "cmdControl"));
            EXPECT_FALSE(isEnabled(d, "txtname(0)"));
            click(d, "cmdexit");
        });
        // The data bits read $05D1 and the delimiter read $05D differ by one character. With a
        // checksum they become $05D1FE and $05DCD: the sum of the characters' codes, its last two
        // hex digits. For $057 that is 24+30+35+37 = C0.
        const QStringList plain = {converterLine("$057"), converterLine("$05B1"), converterLine("$05D1"),
                                   converterLine("$05P1"), converterLine("$05O1"), converterLine("$05D")};
        const QStringList summed = {converterLine("$057C0"), converterLine("$05B1FC"), converterLine("$05D1FE"),
                                    converterLine("$05P10A"), converterLine("$05O109"), converterLine("$05DCD")};
        EXPECT_EQ(sim.port().transcript(), checksum ? summed : plain);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// Each read of the panel takes only the converter's own reply of its form: a
// reply that lost or gained a character, or one with another address, fills
// nothing; another address's frame before its own is passed over.
TEST_F(ConverterTest, PanelReadsTakeOnlyTheConvertersOwnWholeReply)
{
    struct Case {
        const char* how;
        std::map<QString, QString> replies;  // by command, in place of the converter's own
        QString baud, dataBits, parity, stopBits, delimiter;
    };
    // Each reply is close to a good one. 192000 and 1920 come from 19200 with one character more
    // or less, and !0619200 is a whole reply but from address 06. A reader that took the nearest
    // fit or skipped the address would fill a list.
    const Case cases[] = {
        {"a character gained",
         {{"$05B1", "!05192000"}, {"$05D1", "!0577"}, {"$05P1", "!0522"}, {"$05O1", "!0522"}, {"$05D", "!05**"}},
         "", "", "", "", ""},
        {"a character lost",
         {{"$05B1", "!051920"}, {"$05D1", "!05"}, {"$05P1", "!0"}, {"$05O1", "!05"}, {"$05D", "!05"}},
         "", "", "", "", ""},
        {"another address",
         {{"$05B1", "!0619200"}, {"$05D1", "!067"}, {"$05P1", "!062"}, {"$05O1", "!062"}, {"$05D", "!06*"}},
         "", "", "", "", ""},
    };
    for (const bool checksum : shapetest::kChecksums) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.how) + ", " + shapetest::checksumName(checksum));
            // The converter frames its replies itself: the command comes with
            // its checksum, and the reply goes with one.
            add(5, checksum).setReplyRewrite([&](const QString& command, const QString&) -> std::optional<QString> {
                // With the checksum on, $05B1 arrives as $05B1FC; the last two characters come off
                // to find it in the table, which is kept without them.
                const auto it = c.replies.find(checksum ? command.chopped(2) : command);
                if (it == c.replies.end())
                    return std::nullopt;
                // The altered reply gets a matching checksum, so it has to be turned down for its
                // length or address and not merely for a wrong sum.
                return checksum ? zr::AddChecksum(it->second) : it->second;
            });
            zr::ZR752N d(sim.host);
            run(d, [&] {
                click(d, "cmdControl");
                // A list with nothing chosen counts as empty, whatever text it might show. An
                // index of -1 is how Qt marks that.
                auto shown = [&](const char* list) {
                    auto* box = static_cast<QComboBox*>(dlgtest::find(d, list));
                    return box->currentIndex() < 0 ? QString() : box->currentText();
                };
                EXPECT_EQ(shown("cmbBaudrateset"), c.baud);
                EXPECT_EQ(shown("cmbDatabitset"), c.dataBits);
                EXPECT_EQ(shown("cmbParityset"), c.parity);
                EXPECT_EQ(shown("cmbStopbitset"), c.stopBits);
                EXPECT_EQ(textOf(d, "txtDelimiter"), c.delimiter);
                click(d, "cmdexit");
            });
        }
        // Another converter's whole frame before each of its own replies.
        SCOPED_TRACE(std::string("another address's frame first, ") + shapetest::checksumName(checksum));
        sim::ConverterModule& conv = add(5, checksum);
        configure(conv);
        // A complete frame with its own correct checksum, holding a rate that could be shown. If
        // the dialog took it for its own reply, the device baud rate would read 2400 instead of
        // 19200.
        const QByteArray foreign = zr::frame("!062400", checksum);
        // The frame is captured by value because the converter keeps this function and calls it
        // for later replies.
        conv.setGarbleWith([foreign](const QByteArray& reply) { return foreign + reply; });
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            EXPECT_EQ(textOf(d, "txtIDstring"), "LINE-A");
            EXPECT_EQ(textOf(d, "cmbBaudrateset"), "19200");
            EXPECT_EQ(textOf(d, "cmbDatabitset"), "7");
            EXPECT_EQ(textOf(d, "cmbParityset"), "Odd");
            EXPECT_EQ(textOf(d, "cmbStopbitset"), "2");
            EXPECT_EQ(textOf(d, "txtDelimiter"), "*");
            click(d, "cmdexit");
        });
    }
}

// A silent converter leaves the text fields empty and the lists without a choice, and not on a
// first entry that would look like a setting it reported.
TEST_F(ConverterTest, ExtendControlWithoutRepliesChangesNoList)
{
    add(5, false).setNoReply(true);
    zr::ZR752N d(sim.host);
    run(d, [&] {
        click(d, "cmdControl");
        EXPECT_EQ(textOf(d, "txtIDstring"), "");
        EXPECT_EQ(textOf(d, "txtDelimiter"), "");
        for (const char* list : {"cmbBaudrateset", "cmbDatabitset", "cmbParityset", "cmbStopbitset"})
            EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, list))->currentIndex(), -1) << list;
        EXPECT_EQ(textOf(d, "txtSenddata"), "Data from ID: 05()");
        // Nothing read, nothing to write back.
        sim.port().clearTranscript();
        // Both text fields are now filled properly, so it is the lists without a choice that hold
        // the Setting back.
        setText(d, "txtIDstring", "X");
        setText(d, "txtDelimiter", ":");
        click(d, "cmdExtSet");
        EXPECT_TRUE(d.isVisible());
        click(d, "cmdexit");
    });
    EXPECT_TRUE(sim.port().transcript().isEmpty());
    // The boxes were not cleared after the panel opened, so the single box also shows that the six
    // unanswered reads raised none. The size is asserted first because the next line indexes the
    // list.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error message!");
}

// The good path: six writes, each acknowledged, one success box, and the dialog closes by itself
// without the exit button.
TEST_F(ConverterTest, ExtendedSettingWritesThePanel)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        sim::ConverterModule& conv = add(5, checksum);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            sim.port().clearTranscript();
            fillPanel(d);
            click(d, "cmdExtSet");
            EXPECT_FALSE(d.isVisible());
        });
        // As with the reads, a checksum changes only the ending: $05C* sums to F6 and goes out as
        // $05C*F6.
        const QStringList plain = {converterLine("$056NEW"), converterLine("$05B119200"), converterLine("$05D17"),
                                   converterLine("$05P12"), converterLine("$05O12"), converterLine("$05C*")};
        const QStringList summed = {converterLine("$056NEWA9"), converterLine("$05B119200F8"), converterLine("$05D1735"),
                                    converterLine("$05P123C"), converterLine("$05O123B"), converterLine("$05C*F6")};
        EXPECT_EQ(sim.port().transcript(), checksum ? summed : plain);
        EXPECT_EQ(boxes.texts(), QStringList{dlgtest::kSuccess});
        EXPECT_EQ(conv.idString(), "NEW");
        EXPECT_EQ(conv.deviceBaud(), 19200);
        EXPECT_EQ(conv.dataBits(), 7);
        EXPECT_EQ(conv.parityCode(), 2);
        EXPECT_EQ(conv.stopBits(), 2);
        EXPECT_EQ(conv.delimiter(), "*");
    }
}

// An empty ID string is sent as it was read: the module then has none.
TEST_F(ConverterTest, ExtendedSettingSendsAnEmptyIdString)
{
    sim::ConverterModule& conv = add(5, false);
    // The converter answers the ID read, only with nothing in it. That counts as reported, so the
    // Setting may write it back, unlike an ID read that failed.
    conv.setIdString("");
    zr::ZR752N d(sim.host);
    run(d, [&] {
        click(d, "cmdControl");
        EXPECT_EQ(textOf(d, "txtIDstring"), "");
        sim.port().clearTranscript();
        click(d, "cmdExtSet");
    });
    // Asserted because first() must not be called on an empty list.
    ASSERT_FALSE(sim.port().transcript().isEmpty());
    EXPECT_EQ(sim.port().transcript().first(), converterLine("$056"));
    EXPECT_EQ(boxes.texts(), QStringList{dlgtest::kSuccess});
    EXPECT_EQ(conv.idString(), "");
}

// An ID string the converter did not report (no reply, refused, no
// acknowledgement) is not written back as an empty one: the Setting says so
// and sends nothing, until the user types an ID of his own.
TEST_F(ConverterTest, AnIdStringTheConverterDidNotReportIsNotErased)
{
    // Three ways for the ID read to fail: silence, a refusal, and a reply that holds the right ID
    // but starts with # where an acknowledgement starts with !. The last must not be used either.
    const std::optional<QString> failures[] = {std::nullopt, QString("?05\r"), QString("#05LINE-A\r")};
    for (const std::optional<QString>& failure : failures) {
        SCOPED_TRACE(failure.value_or("no reply").toStdString());
        auto& conv = addScripted(5, "$057", failure);
        // The converter does have the ID LINE-A. Only its reading fails, so writing back the empty
        // field would lose a real value.
        configure(conv);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            EXPECT_EQ(textOf(d, "txtIDstring"), "");
            EXPECT_EQ(textOf(d, "cmbStopbitset"), "2");
            sim.port().clearTranscript();
            // A change the user does want, made while the ID is unknown. It is held back with the
            // rest, as the check comes before the first write.
            choose(d, "cmbStopbitset", "1");
            click(d, "cmdExtSet");
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(sim.port().transcript().isEmpty());
            // The user's own ID goes.
            QTest::keyClicks(dlgtest::find(d, "txtIDstring"), "LINE-B");
            click(d, "cmdExtSet");
        });
        ASSERT_FALSE(sim.port().transcript().isEmpty());
        EXPECT_EQ(sim.port().transcript().first(), converterLine("$056LINE-B"));
        EXPECT_EQ(conv.idString(), "LINE-B");
        // The stop bits chosen before the refused attempt go out with the second one, so the panel
        // kept them.
        EXPECT_EQ(conv.stopBits(), 1);
        // Exactly two boxes, in order: the refusal of the first Setting and the success of the
        // second.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].title, "Error message!");
        EXPECT_EQ(boxes.boxes[0].text, "Sorry! The converter did not report its ID string, so the Setting would erase "
                                       "it. Please type the ID string, or open the Extend panel again!");
        EXPECT_EQ(boxes.boxes[1].text, dlgtest::kSuccess);
    }
}

// A row rate that is none of the eight: the converter's Setting writes no
// rate it was never told, and asks for one.
TEST_F(ConverterTest, SettingAsksForABaudRateTheRowDoesNotKnow)
{
    add(2, false);
    // Text that matches no entry leaves the baud rate list at -1, and the Setting stops there.
    sim.host.selected.tosetupbaudrate = "fast";
    zr::ZR752N d(sim.host);
    run(d, [&] {
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbBaudrate"))->currentIndex(), -1);
        click(d, "cmdset");
        EXPECT_TRUE(d.isVisible());
        choose(d, "cmbBaudrate", "19200");
        click(d, "cmdset");
    });
    // The first press sent nothing, so these three frames are all from the second. Address 2 and
    // the checksum were not touched and are written all the same.
    EXPECT_EQ(sim.port().transcript(), (QStringList{converterLine("$02A02"), converterLine("$02K0"), converterLine("$02B019200")}));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Sorry! The module's baud rate is unknown, please choose the baud rate first!");
    EXPECT_EQ(boxes.boxes[1].text, dlgtest::kSuccess);
}

// The fields are checked before the first frame, so a bad delimiter, though written last, also
// keeps the ID string from being sent. In the refused case the checks pass, and the Setting stops
// at the first write.
TEST_F(ConverterTest, ExtendedSettingRefusesBadFieldsAndUnacknowledgedWrites)
{
    struct Case {
        const char* what;
        QString id, delimiter;
        bool refuseWrites;
        QStringList frames;
        QString box;
    };
    const QString delimiterText = "Sorry! The delimiter must be one printable character other than $,~,#,@,%";
    const Case cases[] = {
        {"frame character", "A", "$", false, {}, delimiterText},
        {"tilde", "A", "~", false, {}, delimiterText},
        {"two characters", "A", "ab", false, {}, delimiterText},
        {"empty delimiter", "A", "", false, {}, delimiterText},
        {"ID with a CR", "A\rB", ":", false, {}, "Sorry! The ID's string must be printable ASCII characters"},
        {"refused write", "A", ":", true, {converterLine("$056A")}, kConverterRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ConverterModule& conv = add(5, false);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            sim.port().clearTranscript();
            // Set only after the panel was opened. Refusing the reads as well would leave the
            // lists without a choice, and the Setting would stop before any write.
            if (c.refuseWrites)
                conv.setGarbleWith([](const QByteArray&) { return QByteArray("?05\r"); });
            setText(d, "txtIDstring", c.id);
            setText(d, "txtDelimiter", c.delimiter);
            click(d, "cmdExtSet");
            EXPECT_TRUE(d.isVisible());
            click(d, "cmdexit");
        });
        EXPECT_EQ(sim.port().transcript(), c.frames);
        EXPECT_EQ(boxes.texts(), QStringList{c.box});
        // Where nothing was sent, the converter still has its own ID. The refused case is left
        // out, because there the write did reach it.
        if (c.frames.isEmpty()) {
            EXPECT_EQ(conv.idString(), "7521");
        }
    }
}

// The send test puts the delimiter and the address before the text and passes it through the
// converter; the buffer read asks for what the converter has stored. They show their answers in
// separate fields.
TEST_F(ConverterTest, SendTestAndReadBuffer)
{
    struct Case {
        bool checksum;
        QString sendFrame, received, bufferFrame, buffer;
    };
    const Case cases[] = {
        {false, ":05Data from ID: 05(7521)", "Data from ID: 05(7521)\r", "$05U", "!05hello\n"},  // the text box shows the CR as a line end
        {true, ":05Data from ID: 05(7521)79", "Data from ID: 05(7521)\r", "$05UDE", "!05hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checksum);
        sim::ConverterModule& conv = add(5, c.checksum);
        conv.setBuffer("hello");
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            sim.port().clearTranscript();
            click(d, "cmdSenddata");
            EXPECT_EQ(textOf(d, "lblReceivedata"), c.received);
            click(d, "cmdReadBuffer");  // off-window: no mouse, no keyboard
            EXPECT_EQ(textOf(d, "txtReceiveBuffer"), c.buffer);
            click(d, "cmdClearReadbuffer");
            EXPECT_EQ(textOf(d, "txtReceiveBuffer"), "");
            click(d, "cmdexit");
        });
        // Clearing the buffer's text box sends nothing, so two frames are all there is.
        EXPECT_EQ(sim.port().transcript(), (QStringList{converterLine(c.sendFrame), converterLine(c.bufferFrame)}));
        // The device gets the bare text: the delimiter, the address 05 and, in the second case,
        // the sum 79 are taken off by the converter.
        EXPECT_EQ(conv.sentToDevice(), QStringList{"Data from ID: 05(7521)"});
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// The delimiter read answered after its limit: the send test lets the line
// go quiet first, so what it shows is the converter's answer to the data
// alone, never the late reply before it.
TEST_F(ConverterTest, SendTestShowsNoLateReplyOfTheReadBeforeIt)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        sim::ConverterModule& conv = add(5, checksum);
        // The converter names a command with its checksum.
        const QString delimiterRead = checksum ? zr::AddChecksum("$05D") : QString("$05D");
        // Holds back the first reply to this read until after the dialog has stopped waiting for
        // it. The object has to live as long as the dialog runs.
        const foreigntest::LateOnce late(sim.bus, conv, delimiterRead, foreigntest::kBeyondEveryLimitMs);
        zr::ZR752N d(sim.host);
        run(d, [&] {
            click(d, "cmdControl");
            // The delimiter read timed out and left its field empty, and the send test needs one,
            // so it is typed by hand.
            setText(d, "txtDelimiter", ":");
            click(d, "cmdSenddata");
            EXPECT_EQ(textOf(d, "lblReceivedata"), "Data from ID: 05(7521)\r");
            click(d, "cmdexit");
        });
        // Without this the test could pass with no late reply on the line at all, and would prove
        // nothing.
        EXPECT_TRUE(late.came());
        EXPECT_EQ(conv.sentToDevice(), QStringList{"Data from ID: 05(7521)"});
    }
}

// With $ as the delimiter the text would go out as $05Data and so on, which begins like the
// converter's own command $05D. It is refused with one box and no frame.
TEST_F(ConverterTest, SendTestRefusesAFrameCharacterAsDelimiter)
{
    add(5, false);
    zr::ZR752N d(sim.host);
    run(d, [&] {
        click(d, "cmdControl");
        sim.port().clearTranscript();
        setText(d, "txtDelimiter", "$");
        click(d, "cmdSenddata");
        click(d, "cmdexit");
    });
    EXPECT_TRUE(sim.port().transcript().isEmpty());
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ConverterTest, CloseExtendAndExtendAgain)
{
    add(5, false);
    zr::ZR752N d(sim.host);
    run(d, [&] {
        click(d, "cmdControl");
        click(d, "cmdextralexit");
        EXPECT_FALSE(dlgtest::find(d, "extendPanel")->isVisible());
        EXPECT_TRUE(isEnabled(d, "cmdset"));
        EXPECT_TRUE(isEnabled(d, "cmdControl"));
        // Closing the panel frees the two buttons but not the name, which stays locked until the
        // dialog ends.
        EXPECT_FALSE(isEnabled(d, "txtname(0)"));
        // The lists are emptied when the panel closes and filled when it opens. The counts of 8,
        // 2, 3 and 2 after the second opening show that no entry was added twice, and the main
        // baud rate list keeps its 8.
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbBaudrateset"))->count(), 0);
        click(d, "cmdControl");
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbBaudrateset"))->count(), 8);
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbDatabitset"))->count(), 2);
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbParityset"))->count(), 3);
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbStopbitset"))->count(), 2);
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(d, "cmbBaudrate"))->count(), 8);
        EXPECT_EQ(textOf(d, "cmbParityset"), "None");
        click(d, "cmdexit");
    });
    // Two openings of six reads each: the second one asks the converter again, and closing the
    // panel sends nothing.
    EXPECT_EQ(sim.port().transcript().size(), 12);
}

}  // namespace

// Every reply the digital dialogs read counts only as this module's reply of
// its whole form.  For each reader, through the real dialog against the
// simulator, with the module's checksum on and off, the module's reply
// arrives whole, with a character lost, with a character gained, with a
// wrong checksum (checksum off: with checksum digits where none belong), or
// after another module's frame.  The value is the module's when its own
// whole reply came, else unknown: shown nowhere as the module's, and
// nothing goes out from it.
#include "DigitalBench.h"
#include "DioShownWrites.h"

#include "link/Link.h"

#include <QComboBox>
#include <QTabWidget>

#include <algorithm>
#include <optional>

using namespace dioshown;
using digitaltest::lines;
using dlgtest::withoutReads;

namespace {

const QString kSuccessBox = "You successfully changed the configuration settings! | Note! | information";

enum class Fault { Whole, Lost, Gained, BadChecksum, ForeignFirst };
const Fault kFaults[] = {Fault::Whole, Fault::Lost, Fault::Gained, Fault::BadChecksum, Fault::ForeignFirst};

const char* formFaultName(Fault f)
{
    switch (f) {
    case Fault::Whole: return "whole";
    case Fault::Lost: return "a character lost";
    case Fault::Gained: return "a character gained";
    case Fault::BadChecksum: return "bad checksum";
    case Fault::ForeignFirst: return "another module's frame first";
    }
    return "";
}

// Whether the reader gets the module's own whole reply.
bool reported(Fault f) { return f == Fault::Whole || f == Fault::ForeignFirst; }

// The reply to one command and how a fault changes it.
struct FormReply {
    QString command;  // the command whose reply is changed ("$016")
    int at;           // where a character is lost or gained, 0-based in the data; -1: the last
    QChar extra;      // the character gained
    QString foreign;  // another module's frame (data), sent before the module's own
};

// The reply as it came on the line (data, checksum when on, CR), changed by
// the fault.
QByteArray faulty(const QByteArray& bytes, Fault f, bool checksum, const FormReply& r)
{
    const auto framed = [checksum](const QString& data) { return (checksum ? zr::AddChecksum(data) : data) + '\r'; };
    QString data = QString::fromLatin1(bytes).chopped(1);
    if (checksum)
        data.chop(2);
    const int at = r.at < 0 ? int(data.size()) - 1 : std::min(r.at, int(data.size()) - 1);
    switch (f) {
    case Fault::Whole:
        return bytes;
    case Fault::Lost:
        return framed(data.remove(at, 1)).toLatin1();
    case Fault::Gained:
        return framed(data.insert(r.at < 0 ? data.size() : at, r.extra)).toLatin1();
    case Fault::BadChecksum: {
        // With the checksum on, its last digit is wrong; off, two checksum
        // digits stand where the format has none.
        QString sum = zr::AddChecksum(data).right(2);
        if (checksum)
            sum[1] = sum[1] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        return (data + sum + '\r').toLatin1();
    }
    case Fault::ForeignFirst:
        return (framed(r.foreign) + framed(data)).toLatin1();
    }
    return bytes;
}

// Changes the module's every reply to `r.command` by the fault.
template <class M>
void inject(simtest::Scripted<M>& m, Fault f, bool checksum, const FormReply& r)
{
    if (f == Fault::Whole)
        return;
    m.setGarbleWith([&m, f, checksum, r](const QByteArray& bytes) {
        return !m.handled().isEmpty() && m.handled().last() == r.command ? faulty(bytes, f, checksum, r) : bytes;
    });
}

// What the user sees and what went out, after a reader's reply.
struct Outcome {
    QStringList seen;
    QStringList sent;  // commands, checksum and CR added by the comparison
};

template <class Bench>
struct Reader {
    const char* what;
    QString model;
    FormReply reply;
    std::function<void(typename Bench::Module&)> setup;
    // Opens the dialog and acts as the user would; returns what is seen (box
    // texts included) and the frames written after the opening.
    std::function<QStringList(Bench&)> run;
    Outcome whenReported;
    Outcome whenUnknown;
    // Where another module's frame first differs from the whole reply: a
    // frame of the live state's form that no command explains makes that
    // state unknown.
    std::optional<Outcome> whenForeignFirst = std::nullopt;
};

template <class Bench>
void checkReaders(const std::vector<Reader<Bench>>& readers)
{
    for (const Reader<Bench>& r : readers) {
        for (const bool checksum : {false, true}) {
            for (const Fault f : kFaults) {
                SCOPED_TRACE(QString("%1, %2, checksum %3").arg(r.what, formFaultName(f), checksum ? "on" : "off")
                                 .toStdString());
                Bench b;
                auto& m = b.addModule(sim::ModuleSetup{r.model, 1, 9600, checksum, 0});
                if (r.setup)
                    r.setup(m);
                inject(m, f, checksum, r.reply);
                const QStringList seen = r.run(b);
                const Outcome& expected = f == Fault::ForeignFirst && r.whenForeignFirst ? *r.whenForeignFirst
                                          : reported(f)                                  ? r.whenReported
                                                                                         : r.whenUnknown;
                EXPECT_EQ(seen, expected.seen);
                // The configuration write carries the module's checksum bit.
                QStringList sent = expected.sent;
                for (QString& s : sent)
                    if (checksum && s.startsWith(QLatin1Char('%')))
                        s = s.left(9) + "40";
                EXPECT_EQ(b.sent, lines(sent, checksum));
            }
        }
    }
}

template <class Dialog, class M>
struct FormBench : DesignBench<Dialog, M> {
    QStringList sent;  // the frames written while the test looked
};

using Generic = FormBench<zr::DIOsetup, sim::DigitalModule>;
using Isolated = FormBench<zr::ZR645155setup, sim::DigitalLogicModule>;
using EightChannel = FormBench<zr::ZR6450Hsetup, sim::Digital8Module>;

// The dialog's Setting, nothing changed: the frames it writes and what the
// user is told.
template <class Bench>
QStringList setting(Bench& b, const QStringList& also)
{
    b.open();
    QStringList seen = also;
    for (QString& s : seen)
        s = dlgtest::textOf(*b.dlg, s);
    auto* protocol = child<QComboBox>(*b.dlg, "cmbProtocol");
    seen << QString("protocol %1, %2").arg(protocol->currentIndex()).arg(protocol->isEnabled() ? "enabled" : "disabled");
    dlgtest::click(*b.dlg, "cmdset");
    b.sent = b.transcript();
    return seen + boxTexts(b.boxes);
}

// Opens the dialog, then runs `act` after the first pass of the DI status
// loop, from the loop's event processing; `act` notes what it sees and ends
// the loop.  Returns what it saw and the message boxes shown.
template <class Bench>
std::function<QStringList(Bench&)> afterOnePass(std::function<void(Bench&, QStringList&)> act)
{
    return [act](Bench& b) {
        b.open();
        QStringList seen;
        b.extend({[&] { act(b, seen); }});
        return seen + boxTexts(b.boxes);
    };
}

const QString kConfig = "%0101400600";

// The activation's protocol digit: the Setting writes the protocol only when
// the module reported it.
TEST(DioReplyForm, ProtocolDigit)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"protocol digit", "6444M", {"$01P", 1, '0', "!020"},
         [](auto& m) { m.setProtocol(1); },
         [](Generic& b) { return setting(b, {}); },
         {{"protocol 1, enabled", kSuccessBox}, {"~01O6444M", "$01P1", kConfig}},
         {{"protocol -1, disabled", kSuccessBox}, {"~01O6444M", kConfig}}},
    });
}

// The activation's company code: the Setting takes the soft INIT only when
// the module reported a code that asks for it.
TEST(DioReplyForm, CompanyCode)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"company code", "6444", {"$01IM", 3, '8', "!020000"},
         [](auto& m) { m.setCompanyCode("8000"); },
         [](Generic& b) { return setting(b, {"lblName"}); },
         {{"80", "protocol 0, enabled", kSuccessBox}, {"~01O6444", "~01T20", "~01I", "$01P0", kConfig, "$01RS"}},
         {{"", "protocol 0, enabled", kSuccessBox}, {"~01O6444", "$01P0", kConfig}}},
    });
}

// The protocol digit of the eight-channel dialog, whose Setting always
// takes the soft INIT: without a reported protocol it writes none.
TEST(DioReplyForm, EightChannelProtocolDigit)
{
    checkReaders(std::vector<Reader<EightChannel>>{
        {"protocol digit", "6450HM", {"$01P", 1, '0', "!021"},
         [](auto& m) {
             m.setCompanyCode("8000");
             m.setProtocol(1);
         },
         [](EightChannel& b) { return setting(b, {}); },
         {{"protocol 1, enabled", kSuccessBox}, {"~01O6450HM", "~01T20", "~01I", "$01P1", kConfig, "$01RS"}},
         {{"protocol -1, disabled", kSuccessBox}, {"~01O6450HM", "~01T20", "~01I", kConfig, "$01RS"}}},
    });
}

// The panel of the generic dialog (6444: four inputs, eight outputs).

// Extend Control's host watchdog status: the question only for a time-out
// the module reported.
TEST(DioReplyForm, WatchdogStatus)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"host watchdog status", "6444", {"~010", 3, '4', "!0200"},
         [](auto& m) { m.setWatchdogTimeout(true); },
         afterOnePass<Generic>([](Generic& b, QStringList& seen) {
             seen << b.modals.opened.join(",") << dlgtest::textOf(*b.dlg, "WDT");
             dlgtest::click(*b.dlg, "cmdDILOOPstop");
         }),
         {{"msgForm", "enable"}, {}},
         {{"", "WDT/O"}, {}}},
    });
}

// The state read: the lamps show, and an output click writes, only what the
// module reported.  The state carries no address: another module's frame is
// passed over by its form.
TEST(DioReplyForm, State)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"state", "6444", {"$016", 1, '0', "!02A5F"},
         [](auto& m) {
             m.setOutputState(0x5A);
             m.setInputs(0x3);
         },
         afterOnePass<Generic>([](Generic& b, QStringList& seen) {
             seen << b.lamps("imgDOled", 8) + ":" + b.lamps("imgDIled", 4);
             b.sim.port().clearTranscript();
             b.clickLamp(0);
             b.sent = withoutReads(b.transcript());
             seen << b.lamps("imgDOled", 8);
             dlgtest::click(*b.dlg, "cmdextralexit");
         }),
         {{"01011010:1100", "11011010"}, {"@015B"}},
         {{"00000000:0000", "00000000", kOutputsUnreadBox}, {}}},
    });
}

// A counter box shows only the count the module reported.
TEST(DioReplyForm, Counter)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"counter", "6444", {"#010", -1, '0', "!0200077"},
         [](auto& m) {
             m.setInputs(0x0);
             m.setCounter(0, 1234);
             m.setCounter(1, 56);
         },
         afterOnePass<Generic>([](Generic& b, QStringList& seen) {
             seen << b.counters(4).join(",");
             dlgtest::click(*b.dlg, "cmdextralexit");
         }),
         {{"1234,56,0,0"}, {}},
         {{",56,0,0"}, {}}},
    });
}

// A stored value's row shows only the value the module reported; the user
// is told when none came.
TEST(DioReplyForm, StoredValue)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"power-on value", "6444", {"~014P", 3, '0', "!0233"},
         [](auto& m) {
             m.setOutputState(0x0F);
             m.setPowerOnValue(0xA5);
         },
         afterOnePass<Generic>([](Generic& b, QStringList& seen) {
             dlgtest::click(*b.dlg, "cmdDILOOPstop");
             b.sim.port().clearTranscript();
             child<QTabWidget>(*b.dlg, "tabDOStatus")->setCurrentIndex(1);
             b.sent = withoutReads(b.transcript());
             seen << b.lamps("imgDOled", 8) + ":" + b.lamps("imgDOled1", 8);
         }),
         {{"11110000:10100101"}, {"~014P"}},
         {{"11110000:00000000", kSilentBox}, {"~014P"}},
         // "!0233" is also a state of outputs 02, inputs 33.
         Outcome{{"00000000:10100101"}, {"~014P"}}},
    });
}

// An output write counts only when the module acknowledged it: otherwise
// the lamp stays as it was and the user is told.
TEST(DioReplyForm, OutputWrite)
{
    checkReaders(std::vector<Reader<Generic>>{
        {"output write", "6444", {"@015B", -1, '0', "!02"},
         [](auto& m) { m.setOutputState(0x5A); },
         afterOnePass<Generic>([](Generic& b, QStringList& seen) {
             b.sim.port().clearTranscript();
             b.clickLamp(0);
             b.sent = withoutReads(b.transcript());
             seen << b.lamps("imgDOled", 8);
             dlgtest::click(*b.dlg, "cmdDILOOPstop");
         }),
         {{"11011010"}, {"@015B"}},
         {{"01011010", kSilentBox}, {"@015B"}}},
    });
}

// A module that answers every command after its limit: no read takes the
// late reply of the command before it, so the panel shows nothing of those
// replies and no output write starts from them; once the module answers in
// time again, the panel shows its own values.  The bus's time moves by the
// program's own waits, so a reply is late on any machine.
// Each checksum is a test of its own: a module late on every command makes
// every pass long.
class DioLateReplies : public ::testing::TestWithParam<bool> {};

TEST_P(DioLateReplies, AreNoLaterCommandsReplies)
{
    const bool checksum = GetParam();
    Generic b;
    simtest::WaitsMoveTheBus clock(b.sim.bus);
    auto& m = b.addModule(sim::ModuleSetup{"6444", 1, 9600, checksum, 0});
    m.setOutputState(0x5A);
    m.setInputs(0x3);
    for (int i = 0; i < 4; ++i)
        m.setCounter(i, 300 + i);
    b.open();
    m.setLateReply(520);
    QStringList seen;
    auto look = [&] {
        seen << b.lamps("imgDOled", 8) + ":" + b.lamps("imgDIled", 4) + ":" + b.counters(4).join(",");
    };
    b.extend({[] {},
              [&] {
                  look();
                  b.sim.port().clearTranscript();
                  b.clickLamp(0);
                  b.sent = withoutReads(b.transcript());
                  m.setLateReply(0);
              },
              [] {},
              [&] {
                  look();
                  dlgtest::click(*b.dlg, "cmdextralexit");
              }});
    EXPECT_EQ(seen, (QStringList{"00000000:0000:,,,", "01011010:1100:300,301,302,303"}));
    EXPECT_EQ(b.sent, QStringList{});
    EXPECT_EQ(boxTexts(b.boxes), QStringList{kOutputsUnreadBox});
    EXPECT_EQ(m.outputState(), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(DioReplyForm, DioLateReplies, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "ChecksumOn" : "ChecksumOff"); });

// After one pass of the loop: the options shown; then the user picks
// `option`, and the options shown after it.
std::function<QStringList(Isolated&)> pickAfterPass(const QString& option)
{
    return afterOnePass<Isolated>([option](Isolated& b, QStringList& seen) {
        seen << selectedOf(*b.dlg, kLogicOptions).join(",");
        b.sim.port().clearTranscript();
        pick(*b.dlg, option);
        b.sent = withoutReads(b.transcript());
        seen << selectedOf(*b.dlg, kLogicOptions).join(",");
        dlgtest::click(*b.dlg, "cmdDILOOPstop");
    });
}

std::function<void(Isolated::Module&)> logicSettings(int led, int active)
{
    return [led, active](Isolated::Module& m) {
        m.setLedLogic(led);
        m.setActiveLevel(active);
    };
}

// The DI logic reads of the isolated-input dialog: an option picked writes
// only over a setting the module reported.
TEST(DioReplyForm, DiLogicReads)
{
    checkReaders(std::vector<Reader<Isolated>>{
        {"DI LED logic", "6455", {"~01X3", 3, '1', "!021"}, logicSettings(0, 1), pickAfterPass("optDI_Ledon"),
         {{"optDI_on,optDI_Ledoff", "optDI_on,optDI_Ledon"}, {"~01X311"}},
         {{"optDI_on", "optDI_on", kLogicUnreadBox}, {}}},
        {"DI active level", "6451", {"~01D", 3, '1', "!021"}, logicSettings(1, 0), pickAfterPass("optDI_on"),
         {{"optDI_off,optDI_Ledon", "optDI_on,optDI_Ledon"}, {"~01D11"}},
         {{"optDI_Ledon", "optDI_Ledon", kLogicUnreadBox}, {}}},
    });
}

// A DI logic write counts only when the module acknowledged it: otherwise
// the options show the module's setting again and the user is told.
TEST(DioReplyForm, DiLogicWrite)
{
    checkReaders(std::vector<Reader<Isolated>>{
        {"DI LED logic write", "6455", {"~01X311", -1, '1', "!02"}, logicSettings(0, 1),
         pickAfterPass("optDI_Ledon"),
         {{"optDI_on,optDI_Ledoff", "optDI_on,optDI_Ledon"}, {"~01X311"}},
         {{"optDI_on,optDI_Ledoff", "optDI_on,optDI_Ledoff", kSilentBox}, {"~01X311"}}},
    });
}

}  // namespace

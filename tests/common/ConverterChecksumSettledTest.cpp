// The converter's Setting settles each of its three writes whose answer went
// missing, the checksum write too when it keeps the checksum as it was (the
// commonest Setting: a new address and rate), and goes on to the baud rate:
// a converter that took everything is told done, its row names it, and the
// three commands go out in their order, none more than twice and a new
// address once.  Where the checksum write stays unanswered, whatever the
// converter is told names an address only when the address changed.
//
// A 7521 at address 1, 9600 baud, its checksum off and on, opened by a click
// on its row in the main window (its real modal loop), the choices and the
// Setting made at the window; on the bus's manual clock.
#include "RowClickBench.h"
#include "sim/Converter.h"
#include "sim/LineFaults.h"

#include <QRegularExpression>

namespace convchecksum {

using rowbench::Bench;
using rowbench::boxTexts;
using rowbench::cellOf;
using rowbench::pick;
using rowbench::shown;

const QString kDone = "Note!|" + dlgtest::kSuccess;

struct Choice {
    const char* what;
    bool newAddress;    // 10, else kept at 1
    bool flipChecksum;  // the other checksum, else kept
};

const Choice kChoices[] = {
    {"a new address and rate, the checksum kept", true, false},
    {"a new rate, the address and checksum kept", false, false},
    {"a new address, rate and checksum", true, true},
};

// Whose acknowledgement goes missing.
enum class Lost { None, Address, Checksum, Rate };

const char* lostName(Lost l)
{
    switch (l) {
    case Lost::None: return "every acknowledgement in time";
    case Lost::Address: return "the address command's acknowledgement lost";
    case Lost::Checksum: return "the checksum command's acknowledgement lost";
    case Lost::Rate: return "the rate command's acknowledgement lost";
    }
    return "";
}

struct Result {
    QStringList told;
    QStringList entries;   // the Setting's transcript entries
    QStringList commands;  // ... as command texts
    QStringList row;
    int address = -1;
    int baud = -1;
    bool checksum = false;
};

// The Setting to 19200 baud as `c` chooses; the acknowledgement of `lost`
// lost `times` times (0: every time).
Result runConverter(bool checksum, const Choice& c, Lost lost, int times = 1)
{
    auto conv = std::make_unique<sim::ConverterModule>(sim::ModuleSetup{"7521", 1, 9600, checksum, 0});
    sim::ConverterModule& m = *conv;
    Bench b(std::move(conv));
    // The row as the search lists the converter, with its own checksum.
    b.host.selected.tosetupchecksum = checksum ? "Enable" : "Disable";
    b.host.rows().setCell(1, zr::ResultRows::Checksum, b.host.selected.tosetupchecksum);
    const bool checksumAfter = checksum != c.flipChecksum;
    const QString nn = c.newAddress ? "0A" : "01";
    // As the converter hears each: the address and checksum commands in the
    // checksum it has, the rate command in the one chosen.
    const auto heard = [](const QString& t, bool framed) { return framed ? zr::AddChecksum(t) : t; };
    switch (lost) {
    case Lost::None: break;
    case Lost::Address: m.addReplyFault(sim::ReplyFault::lose(heard("$01A" + nn, checksum), times)); break;
    case Lost::Checksum:
        m.addReplyFault(sim::ReplyFault::lose(heard("$" + nn + "K" + (checksumAfter ? "1" : "0"), checksum), times));
        break;
    case Lost::Rate: m.addReplyFault(sim::ReplyFault::lose(heard("$" + nn + "B019200", checksumAfter), times)); break;
    }
    Result r;
    const std::size_t from = rowbench::setting(b, [&](zr::ModuleDialog& d) {
        if (c.newAddress)
            pick(d, "cmbID", "10");
        pick(d, "cmbBaudrate", "19200");
        pick(d, "cmbChecksum", checksumAfter ? "Enable" : "Disable");
    });
    r.told = boxTexts(b.boxes);
    r.entries = b.entriesFrom(from);
    r.commands = b.commandsFrom(from, true);
    r.row = dlgtest::rowCells(b.host);
    r.address = m.address();
    r.baud = m.baud();
    r.checksum = m.converterChecksum();
    return r;
}

QString entry(const QString& text, bool framed)
{
    return "9600,n,8,1|" + (framed ? zr::AddChecksum(text) : text) + "\r";
}

TEST(ConverterChecksumSettled, EachWriteWhoseAnswerWentMissingIsSettledAndTheSettingGoesOnToTheRate)
{
    for (const bool checksum : {false, true}) {
        for (const Choice& c : kChoices) {
            const bool checksumAfter = checksum != c.flipChecksum;
            const QString nn = c.newAddress ? "0A" : "01";
            const int address = c.newAddress ? 10 : 1;
            const QString k = "$" + nn + "K" + (checksumAfter ? "1" : "0");
            const QString rate = "$" + nn + "B019200";
            for (const Lost lost : {Lost::None, Lost::Address, Lost::Checksum, Lost::Rate}) {
                SCOPED_TRACE(QString("%1, %2, %3")
                                 .arg(checksum ? "checksum on" : "checksum off", c.what, lostName(lost))
                                 .toStdString());
                const Result r = runConverter(checksum, c, lost);
                EXPECT_EQ(r.told, QStringList{kDone});
                EXPECT_EQ(r.row.value(0), cellOf(address));
                EXPECT_EQ(r.row.value(2), "ASCII");
                EXPECT_EQ(r.row.value(3), "19200");
                EXPECT_EQ(r.row.value(4), checksumAfter ? "Enable" : "Disable");
                EXPECT_EQ(r.address, address);
                EXPECT_EQ(r.baud, 19200);
                EXPECT_EQ(r.checksum, checksumAfter);
                if (lost == Lost::None) {
                    // The three commands, each framed as the converter hears it.
                    EXPECT_EQ(r.entries, (QStringList{entry("$01A" + nn, checksum), entry(k, checksum),
                                                      entry(rate, checksumAfter)}));
                    continue;
                }
                // Each command at least once and at most twice, in their
                // order, a new address once; anything else only a read.
                const std::string sent = shown(r.commands).toStdString();
                const QStringList writes = {"$01A" + nn, k, rate};
                qsizetype at = 0;
                for (const QString& w : writes) {
                    const qsizetype i = r.commands.indexOf(w, at);
                    EXPECT_GE(i, 0) << w.toStdString() << " missing or out of order: " << sent;
                    if (i >= 0)
                        at = i + 1;
                    EXPECT_LE(r.commands.count(w), (c.newAddress && w == writes[0]) ? 1 : 2)
                        << w.toStdString() << ": " << sent;
                }
                static const QRegularExpression kRead("^\\$(01|0A)(7|D|B1|D1|P1|O1)$");
                for (const QString& f : r.commands)
                    EXPECT_TRUE(writes.contains(f) || kRead.match(f).hasMatch()) << f.toStdString() << " in " << sent;
                // The writes at the rate the converter is at (a read may
                // look for a new rate in force at once).
                for (const QString& e : r.entries) {
                    QString f = e.section('|', 1).chopped(1);
                    if (f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
                        f.chop(2);
                    if (writes.contains(f)) {
                        EXPECT_TRUE(e.startsWith("9600,n,8,1|")) << e.toStdString();
                    }
                }
            }
        }
    }
}

TEST(ConverterChecksumSettled, AChecksumWriteNeverAnsweredNamesAnAddressOnlyWhenItChanged)
{
    for (const bool checksum : {false, true}) {
        for (const Choice& c : kChoices) {
            SCOPED_TRACE(QString("%1, %2").arg(checksum ? "checksum on" : "checksum off", c.what).toStdString());
            const Result r = runConverter(checksum, c, Lost::Checksum, 0);
            ASSERT_EQ(r.told.size(), 1) << shown(r.told).toStdString();
            if (!c.newAddress) {
                EXPECT_FALSE(r.told[0].contains("new address")) << r.told[0].toStdString();
                EXPECT_FALSE(r.told[0].contains("1[1]")) << r.told[0].toStdString();
            }
            // Told done only where the rate went out and its answer came.
            if (r.told[0] == kDone) {
                EXPECT_EQ(r.baud, 19200);
                EXPECT_EQ(r.row.value(3), "19200");
            } else {
                EXPECT_EQ(r.row.value(3), "9600") << "a row rewritten for a Setting that failed";
            }
        }
    }
}

}  // namespace convchecksum

/*
 * Pins the rules that lead from a model name to its setup dialog, and the reading of an address
 * from a result row's text. The first two tests cover the dispatch table, as a whole and then
 * through lookups by name. The third covers the further choice between two dialogs that depends on
 * a device's reply, and the last covers the row text in both directions. The tests share no state,
 * and each loops over its samples with non-fatal checks, so one bad row does not hide the next.
 */
#include "mainwindow/Dispatch.h"
#include "settings/Host.h"

#include <gtest/gtest.h>

#include <QSet>

using zr::DialogKind;

TEST(Dispatch, TableNamesEveryModelOnce)
{
    QSet<QString> names;
    int dio = 0;
    int probed = 0;
    for (const zr::DispatchEntry& e : zr::dispatchTable()) {
        EXPECT_FALSE(names.contains(e.model)) << e.model;
        names.insert(e.model);
        dio += e.kind == DialogKind::DIOsetup;
        probed += e.companyCodeProbe;
    }
    // A set ignores repeats, so this counts distinct names, while the two tallies below add 0 or 1
    // for each table row. Adding or removing a model means updating these totals.
    EXPECT_EQ(names.size(), 140);
    EXPECT_EQ(dio, 70);
    EXPECT_EQ(probed, 6);
}

TEST(Dispatch, ModelNameToDialog)
{
    struct Case { const char* name; DialogKind kind; bool probe; };
    // The whole name decides, not its prefix: 6465 and 6465H open different dialogs. A name that
    // matches no entry yields Basicset with no probe rather than an error.
    const Case cases[] = {
        {"6411", DialogKind::ZR6411setup, false},
        {"6417", DialogKind::AIOsetup, false},
        {"6417  ", DialogKind::AIOsetup, false},      // spaces around the name do not count
        {"  6417F", DialogKind::AIOsetup, false},
        {"6417f", DialogKind::Basicset, false},       // case counts
        {"6417FM", DialogKind::ZR6417setup, false},
        {"6417HM", DialogKind::ZR6417HMsetup, false},
        {"6418", DialogKind::AIOsetup, true},
        {"6418BL", DialogKind::AIOsetup, true},
        {"6419M", DialogKind::AIOsetup, true},
        {"6436PM", DialogKind::ZR643336Psetup, false},
        {"6436M", DialogKind::ZR6436Msetup, false},
        {"6414FD", DialogKind::ZR6414setup, false},
        {"6415HM", DialogKind::ZR6415Hsetup, false},
        {"6416P", DialogKind::ZR6416Psetup, false},
        {"6421PM", DialogKind::ZR6424setup, false},
        {"6422", DialogKind::ZR6422setup, false},
        {"6424HM", DialogKind::ZR6424HMsetup, false},
        {"6450HD", DialogKind::ZR6450Hsetup, false},
        {"6455M", DialogKind::ZR645155setup, false},
        {"6465H", DialogKind::ZR6465Hsetup, false},
        {"6465", DialogKind::DIOsetup, false},
        {"6463AMD", DialogKind::DIOsetup, false},
        {"6468DM", DialogKind::DIOsetup, false},
        {"6468MD", DialogKind::Basicset, false},      // the list has 6468DM, not 6468MD
        {"7527D", DialogKind::ZR752N, false},
        {"6480SM", DialogKind::ZR6480setup, false},
        {"6411P", DialogKind::Basicset, false},       // in the catalogue, no dialog of its own
        {"6451D", DialogKind::Basicset, false},
        {"", DialogKind::Basicset, false},
        {"6417\t", DialogKind::Basicset, false},      // only spaces are trimmed
    };
    for (const Case& c : cases) {
        const zr::DispatchEntry e = zr::dispatchFor(c.name);
        // The quotes make leading and trailing spaces visible in a failure message.
        EXPECT_EQ(e.kind, c.kind) << '"' << c.name << '"';
        EXPECT_EQ(e.companyCodeProbe, c.probe) << '"' << c.name << '"';
    }
}

TEST(Dispatch, CompanyCodeChoosesPerChannelDialog)
{
    struct Case { const char* reply; DialogKind kind; };
    // The choice rests on the four characters after the three-character head: "!05" then "8018"
    // selects ZR6418setup, while "0000", a short reply or an empty one falls back to AIOsetup.
    const Case cases[] = {
        {"!058018\r", DialogKind::ZR6418setup},
        {"!0580189A\r", DialogKind::ZR6418setup},   // the reply's checksum stays in place
        {"!050000\r", DialogKind::AIOsetup},
        {"!05801", DialogKind::AIOsetup},           // shorter than 7 characters
        {"", DialogKind::AIOsetup},
        {"?05\r", DialogKind::AIOsetup},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zr::dialogForCompanyCode(c.reply), c.kind) << c.reply;
}

TEST(Dispatch, RowAddressMustBeDecimalWithItsHex)
{
    struct Case { const char* text; std::optional<int> address; };
    // Both halves must agree, as in 20[14], where hex 14 is 1*16 + 4 = 20. 256[100] agrees too but
    // lies above the limit of 255. Unlike model names, a leading space is refused here.
    const Case cases[] = {
        {"10[A]", 10}, {"0[0]", 0}, {"255[FF]", 255}, {"20[14]", 20},
        {"10[B]", std::nullopt},    // hex of another address
        {"10[a]", std::nullopt},    // lower-case hex
        {"010[A]", std::nullopt},   // leading zero
        {"10[0A]", std::nullopt},
        {"256[100]", std::nullopt},
        {"-1[FF]", std::nullopt},
        {"10A", std::nullopt},
        {"10[A", std::nullopt},
        {" 10[A]", std::nullopt},
        {"[A]", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zr::rowAddress(c.text), c.address) << c.text;
    // Text built by addressText must read back as the same number; 9, 10 and 16 straddle the
    // points where the hex turns to a letter and then to two digits.
    for (int n : {0, 9, 10, 16, 255})
        EXPECT_EQ(zr::rowAddress(zr::ResultRows::addressText(n)), n);
}

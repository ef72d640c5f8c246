/*
 * Checks the lookup of a module's description from its reply to the name command, and the table
 * behind it. One test feeds ModelDescription with hand-written replies, the other walks
 * ModelCatalogue and looks up each of its keys again. An unknown name gives an empty text.
 */
#include "catalogue/Catalogue.h"

#include <QCryptographicHash>
#include <QSet>
#include <gtest/gtest.h>

using namespace zr;

// The address before the name is not checked ("xyz6480" is found), blanks and the CR around the
// name are dropped, and case counts. Of "!016463AMD" only "6463AM" is read, the D being position
// 10.
TEST(Catalogue, LooksUpTheNameAtPositions4To9)
{
    const QString ai8 = "12/16 bit AI(diff*8) module";
    const struct { QString reply, description; } cases[] = {
        {"!016417", ai8},
        {"!016417\r", ai8},
        {"!01 6417", ai8},
        {"!01 6417 \r", ai8},
        {"!016412FD", "12/16 bit DIO(DI*1, DO*2) & AI(diff*1) module"},
        {"!016412FD\r", "12/16 bit DIO(DI*1, DO*2) & AI(diff*1) module"},
        {"!016463AMD", "DIO(DI*8, DO*3) relay(AC-SSR) w/Modbus module"},
        {"xyz6480", "Counter / Frequency input module"},
        {"!016417m", ""},
        {"!016414FD", ""},
        {"!016417D4", ""},  // a name followed by its checksum is not found
        {"!01", ""},
        {"!0", ""},
        {"", ""},
        {"!01\r", ""},
        {"!01    \r", ""},
        {"!01      ", ""},
        // the irregular texts, character for character
        {"!016419M", "16 bit AI(diff*8) individual channel config w/break line detect, w/Modbus"},
        {"!016424H", "14 bit AO(*4) &,DI*4 module"},
        {"!016433PM", "16 bit RTD(diff*3) individual channel config module w/Modbus module"},
        {"!016451", "DI(Isolated DI*16)"},
        {"!016455DM", "DIO(Isolated DI*8, DO*8) w/Modbus module"},
        {"!016417M", "16 bit AI(diff*8) w/Modbus module"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelDescription(c.reply), c.description) << c.reply.toStdString();
}

TEST(Catalogue, HoldsEveryEntryExactly)
{
    const auto entries = ModelCatalogue();
    QSet<QString> keys, texts;
    QByteArray listing;
    for (const auto& [key, text] : entries) {
        keys.insert(key);
        texts.insert(text);
        listing += (key + "=" + text + "\n").toLatin1();
        EXPECT_EQ(ModelDescription("!01" + key), text) << key.toStdString();
        EXPECT_EQ(ModelDescription("!01" + key + "\r"), text) << key.toStdString();
    }
    // As many different keys as entries means no key occurs twice; descriptions may be shared.
    EXPECT_EQ(entries.size(), 135);
    EXPECT_EQ(keys.size(), 135);
    EXPECT_EQ(texts.size(), 83);
    // The whole listing, key=description a line in lookup order, as published.
    EXPECT_EQ(QCryptographicHash::hash(listing, QCryptographicHash::Sha256).toHex(),
              "8ae2604cf29044e9f3dee5cabf5f07e1815e78090cfec5df1de74939d085c898");
}

// The converter's Setting with one write's acknowledgement lost: the
// address, the checksum (kept or flipped) and the baud rate each settled,
// by a read or the write once more, and the Setting going on to the baud
// rate; a message that names the address only where it changed.
#include "ConverterSettingBench.h"
#include "SettingAckFixtures.h"

namespace convlost {

using settingack::Ack;
using settingack::shown;

enum class Write { Address, Checksum, Baud };

const char* writeName(Write w)
{
    switch (w) {
    case Write::Address: return "address";
    case Write::Checksum: return "checksum";
    case Write::Baud: return "baud rate";
    }
    return "";
}

TEST(ConverterSettingLostAck, EachWritesAcknowledgementLostOnceTheSettingGoesOnAndIsToldDone)
{
    for (const bool checksum : {false, true}) {
        for (const bool checksumAfter : {false, true}) {
            for (const char* address : {"1", "10"}) {
                for (const Write w : {Write::Address, Write::Checksum, Write::Baud}) {
                    SCOPED_TRACE(QString("checksum %1 -> %2, address 1 -> %3, the %4's acknowledgement lost")
                                     .arg(checksum ? "on" : "off", checksumAfter ? "on" : "off", address, writeName(w))
                                     .toStdString());
                    convsetting::ConverterBench b(checksum, false);
                    const QString nn = zr::hexAddress(QString(address).toInt());
                    // The address and checksum writes go in the framing the
                    // converter had; the baud rate's in the one just chosen.
                    QString command;
                    switch (w) {
                    case Write::Address: command = b.key("$01A" + nn); break;
                    case Write::Checksum: command = b.key("$" + nn + "K" + (checksumAfter ? "1" : "0")); break;
                    case Write::Baud: {
                        const QString text = "$" + nn + "B019200";
                        command = checksumAfter ? zr::AddChecksum(text) : text;
                        break;
                    }
                    }
                    const settingack::AckOnTheLine fault(b.sim.bus, b.conv, command, Ack::Lost, 300);
                    b.set("19200", checksumAfter, address);
                    EXPECT_EQ(b.boxes.texts(), QStringList{dlgtest::kSuccess});
                    const QStringList row = dlgtest::rowCells(b.sim.host);
                    EXPECT_EQ(row.value(0), zr::ResultRows::addressText(QString(address).toInt()));
                    EXPECT_EQ(row.value(3), "19200");
                    EXPECT_EQ(row.value(4), checksumAfter ? "Enable" : "Disable");
                    EXPECT_EQ(b.conv.address(), QString(address).toInt());
                    EXPECT_EQ(b.conv.converterChecksum(), checksumAfter);
                    EXPECT_EQ(b.conv.baud(), 19200);
                }
            }
        }
    }
}

TEST(ConverterSettingLostAck, AKeptAddressIsNotNamedAsTakenWhenALaterWriteGoesUnanswered)
{
    // The checksum kept, its write never answered: the address kept is no
    // news; a new one is.
    for (const char* address : {"1", "10"}) {
        SCOPED_TRACE(address);
        convsetting::ConverterBench b(false, false);
        const QString nn = zr::hexAddress(QString(address).toInt());
        b.conv.addReplyFault(sim::ReplyFault::lose("$" + nn + "K0", 0));
        b.set("19200", false, address);
        const QString tail = "The checksum setting is not confirmed and the baud rate was not sent.";
        const QString expected = QString(address) == "1"
                                     ? "Sorry! The converter did not answer the new checksum setting! " + tail
                                     : "Sorry! The converter did not answer the new checksum setting! It took the new "
                                       "address 10[A]; the checksum setting is not confirmed and the baud rate was "
                                       "not sent.";
        EXPECT_EQ(b.boxes.texts(), QStringList{expected}) << shown(b.boxes.texts()).toStdString();
        EXPECT_EQ(b.conv.baud(), 9600);
    }
}

}  // namespace convlost

#include "link/Link.h"
#include "link/Reply.h"
#include "tests/link/ScriptedPort.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zr;

namespace {

const ReplyForm kConfiguration = ReplyForm::withAddress(QStringLiteral("XXXXXX"));
const ReplyForm kReading = ReplyForm::withoutAddress(u'>', QStringLiteral("S99.999"));

QString withSum(const QString& data) { return AddChecksum(data); }

}  // namespace

TEST(ReplyForm, PatternsAndLiterals)
{
    EXPECT_TRUE(fitsPattern("+05.000", "S99.999"));
    EXPECT_FALSE(fitsPattern("+05.00", "S99.999"));
    EXPECT_FALSE(fitsPattern("+05.0000", "S99.999"));
    // An escaped kind stands for itself: a channel digit the reply repeats.
    EXPECT_TRUE(fitsPattern("A9R", "A" + literalPattern("9") + "R"));
    EXPECT_FALSE(fitsPattern("A8R", "A" + literalPattern("9") + "R"));
    EXPECT_TRUE(fitsPattern("C1S", literalPattern("C1S")));
    EXPECT_FALSE(fitsPattern("C1+", literalPattern("C1S")));
    // "?" takes any one character; escaped, only itself.
    EXPECT_TRUE(fitsPattern("A1", "?9"));
    EXPECT_FALSE(fitsPattern("1", "?9"));
    EXPECT_FALSE(fitsPattern("A", literalPattern("?")));
}

TEST(ReplyForm, OnlyThisModulesWholeReplyOrItsRefusalCounts)
{
    struct Case {
        const char* what;
        QString frame;
        bool checksum;
        ReplyForm form;
        std::optional<QString> reply;
    };
    const Case cases[] = {
        {"whole", "!01080600", false, kConfiguration, "!01080600"},
        {"whole, checksum", withSum("!01080600"), true, kConfiguration, "!01080600"},
        {"checksum missing", "!01080600", true, kConfiguration, std::nullopt},
        {"checksum wrong", "!01080600A1", true, kConfiguration, std::nullopt},
        {"checksum over a character lost", withSum("!0108060"), true, kConfiguration, std::nullopt},
        {"a character lost", "!0108060", false, kConfiguration, std::nullopt},
        {"a character gained", "!010806000", false, kConfiguration, std::nullopt},
        {"another address", "!02080600", false, kConfiguration, std::nullopt},
        {"another address, checksum", withSum("!02080600"), true, kConfiguration, std::nullopt},
        {"garbled", "!01ZZZZ", false, kConfiguration, std::nullopt},
        {"refusal", "?01", false, kConfiguration, "?01"},
        {"refusal, checksum", withSum("?01"), true, kConfiguration, "?01"},
        {"another module's refusal", "?02", false, kConfiguration, std::nullopt},
        {"refusal with more after it", "?0145", false, kConfiguration, std::nullopt},
        {"noise before the frame", QString(QChar(0x05)) + "!01080600", false, kConfiguration, "!01080600"},
        {"a form without address", ">+05.000", false, kReading, ">+05.000"},
        {"a reading cut short", ">+05.00", false, kReading, std::nullopt},
        {"the acknowledgement", "!01", false, ReplyForm::ack(), "!01"},
        {"an acknowledgement with more", "!010", false, ReplyForm::ack(), std::nullopt},
        {"either form", ">", false, ReplyForm::withoutAddress(u'>', QString()) | ReplyForm::ack(), ">"},
        {"any text", "!01name 1", false, ReplyForm::anyText(), "!01name 1"},
        {"empty frame", "", false, ReplyForm::anyText(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(replyInFrame(c.frame, "01", c.checksum, c.form), c.reply);
    }
}

TEST(ReadReply, PassesOverWhatIsNotThisModulesReply)
{
    ScriptedPort port;
    port.pieces = {{"!02080600\r"}, {"!010806"}, {"00\r"}};
    const ReplyRead read = ReadReply(port, "01", false, kConfiguration, 2000);
    EXPECT_EQ(read.reply, std::optional<QString>("!01080600"));

    // Nothing of the form within the limit: no reply, though something came.
    ScriptedPort other;
    other.pieces = {{"!02080600\r"}, {"!01+05\r"}};
    const ReplyRead none = ReadReply(other, "01", false, kConfiguration, 30);
    EXPECT_FALSE(none.reply);
    EXPECT_TRUE(none.heard);
    EXPECT_TRUE(none.answered);  // "!01+05" may be the module's own, garbled

    ScriptedPort foreign;
    foreign.pieces = {{"!02080600\r"}};
    const ReplyRead onlyForeign = ReadReply(foreign, "01", false, kConfiguration, 30);
    EXPECT_FALSE(onlyForeign.reply);
    EXPECT_FALSE(onlyForeign.answered);
}

TEST(ReadReply, AfterTheWaitTakesThisModulesFrameAmongWhatArrived)
{
    ScriptedPort port;
    port.waiting = "!02080600\r!01050600\r!01";
    const ReplyRead read = ReadReplyAfterWait(port, "01", false, kConfiguration, 0);
    EXPECT_EQ(read.reply, std::optional<QString>("!01050600"));
}

TEST(LateReplyGuard, ALateReplyIsNotTheNextCommands)
{
    ScriptedPort port;
    LateReplyGuard guard;
    const ReplyForm form = ReplyForm::withAddress("S99.999");
    // The first command goes unanswered within its limit...
    EXPECT_EQ(ExchangeReply(port, guard, "$016", false, form, 20), "");
    // ...its reply comes while the next command is about to go, then the
    // next command's own.
    port.pieces = {{"!01+03.000\r"}, {"!01+07.000\r"}};
    EXPECT_EQ(ExchangeReply(port, guard, "$016", false, form, 2000), "!01+07.000");
    EXPECT_EQ(port.written, (QByteArrayList{"$016\r", "$016\r"}));
}

TEST(LateReplyGuard, AnAnsweringModuleNeverWaitsAndASilentOneWaitsOnce)
{
    ScriptedPort port;
    LateReplyGuard guard;
    const ReplyForm form = ReplyForm::ack();

    // Answered: the next send does not wait.
    port.pieces = {{"!01\r"}};
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 20), "!01");
    int waits = port.waits;
    guard.settle(port, "01");
    EXPECT_EQ(port.waits, waits);

    // A whole frame of the module, garbled: it has answered, nothing waits.
    port.pieces = {{"!01ZZ\r"}};
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 20), "");
    waits = port.waits;
    guard.settle(port, "01");
    EXPECT_EQ(port.waits, waits);

    // Silence: the next send lets the line go quiet first...
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 20), "");
    waits = port.waits;
    guard.settle(port, "01");
    EXPECT_GT(port.waits, waits);
    // ...and once that quiet wait heard nothing, further silence costs no
    // more waits until the module is heard again.
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 20), "");
    waits = port.waits;
    guard.settle(port, "01");
    EXPECT_EQ(port.waits, waits);
    // A reply to the very command that went unanswered tells the same: it
    // is taken.
    port.pieces = {{"!01\r"}};
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 20), "!01");
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 20), "");
    waits = port.waits;
    guard.settle(port, "01");
    EXPECT_GT(port.waits, waits);
}

// The mark of an unanswered command stays until a whole frame of the module
// has come: a reply more than two limits late, of the form the next
// command's reply has too, is not that command's.  The module answers in
// order, so the next command's own reply follows it and is taken.
TEST(LateReplyGuard, TheMarkStaysUntilAFrameOfTheModuleCame)
{
    const ReplyForm limit = ReplyForm::withAddress("S99.999");
    struct Case {
        const char* what;
        QByteArray late;            // what comes after the second command's send
        std::optional<QString> taken;
        const char* address = "01";
    };
    const Case cases[] = {
        {"late reply, then its own", "!01+05.000\r!01+01.000\r", QString("!01+01.000")},
        {"late reply alone", "!01+05.000\r", std::nullopt},
        // A refusal gives no value, whichever command it answered.
        {"a refusal", "?01\r!01+01.000\r", QString("?01")},
        // Another module's frame is not this module's late reply.
        {"another module first", "!02+05.000\r!01+05.000\r!01+01.000\r", QString("!01+01.000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool checksum : {false, true}) {
            ScriptedPort port;
            LateReplyGuard guard;
            // @01RH unanswered within its limit; its quiet wait hears nothing.
            EXPECT_EQ(ExchangeReply(port, guard, "@01RH", checksum, limit, 5), "");
            guard.settle(port, "01");
            QByteArray late;
            for (const QByteArray& f : c.late.split('\r'))
                if (!f.isEmpty())
                    late += (checksum ? withSum(QString::fromLatin1(f)).toLatin1() : f) + '\r';
            port.pieces = {{late}};
            EXPECT_EQ(ExchangeReply(port, guard, "@01RL", checksum, limit, 30), c.taken.value_or(QString()));
        }
    }
}

// Each module has its own mark: one module's silence leaves another's
// unanswered command its quiet wait, and no doubt on its replies.
TEST(LateReplyGuard, EachModuleHasItsOwnMark)
{
    ScriptedPort port;
    LateReplyGuard guard;
    const ReplyForm form = ReplyForm::ack();
    // Module 01 goes silent: one quiet wait, then no more.
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 5), "");
    guard.settle(port, "01");
    EXPECT_EQ(ExchangeReply(port, guard, "$01X", false, form, 5), "");
    // Module 02 answers, untouched by 01's mark.
    port.pieces = {{"!02\r"}};
    EXPECT_EQ(ExchangeReply(port, guard, "$02X", false, form, 20), "!02");
    // Module 02's first unanswered command still gets its quiet wait.
    EXPECT_EQ(ExchangeReply(port, guard, "$02X", false, form, 5), "");
    const int waits = port.waits;
    guard.settle(port, "02");
    EXPECT_GT(port.waits, waits);
}

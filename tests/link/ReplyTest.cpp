#include "link/Link.h"
#include "link/LineRecord.h"
#include "tests/link/ScriptedPort.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <vector>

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

namespace {

// A line with a clock of its own: the port's waits move it, and a module's
// answers fall due on it, each a given time after the command that asks for
// it.  Nothing sleeps: a wait jumps to the next answer or to its end.
class TimedLine : public zr::SerialPort {
public:
    struct Answer {
        int afterMs;
        QString text;  // without checksum and CR
    };
    // The answers to each command text (checksum and CR removed), one list
    // per ask of it, in turn; a command with no list left is not answered.
    std::map<QString, std::deque<std::vector<Answer>>> answers;
    bool checksum = false;
    QStringList written;

    void setPortNumber(int n) override { number_ = n; }
    int portNumber() const override { return number_; }
    void setSettings(const QString& s) override { settings_ = s; }
    QString settings() const override { return settings_; }
    void open() override {}
    void close() override {}
    bool isOpen() const override { return true; }
    void setInputMode(zr::InputMode) override {}
    zr::InputMode inputMode() const override { return zr::InputMode::Text; }
    int inBufferCount() override { return int(due().size()); }
    std::int64_t lineTimeMs() const override { return now_; }

    QByteArray input() override
    {
        QByteArray out = due();
        arrivals_.erase(arrivals_.begin(), arrivals_.upper_bound(now_));
        return out;
    }
    void output(const QByteArray& bytes) override
    {
        QString text = QString::fromLatin1(bytes).chopped(1);
        if (checksum)
            text.chop(2);
        written << text;
        auto it = answers.find(text);
        if (it == answers.end() || it->second.empty())
            return;
        for (const Answer& a : it->second.front())
            arrivals_.emplace(now_ + a.afterMs, (checksum ? AddChecksum(a.text) : a.text).toLatin1() + '\r');
        it->second.pop_front();
    }
    bool waitForInput(int ms) override
    {
        if (!due().isEmpty())
            return true;
        if (!arrivals_.empty() && arrivals_.begin()->first <= now_ + ms) {
            now_ = arrivals_.begin()->first;
            return true;
        }
        now_ += std::max(ms, 0);
        return false;
    }
    // A frame that arrives at a given time, asked for by no command.
    void arriveAt(std::int64_t ms, const QString& text)
    {
        arrivals_.emplace(ms, (checksum ? AddChecksum(text) : text).toLatin1() + '\r');
    }
    std::int64_t now() const { return now_; }

private:
    QByteArray due() const
    {
        QByteArray out;
        for (auto it = arrivals_.begin(); it != arrivals_.end() && it->first <= now_; ++it)
            out += it->second;
        return out;
    }
    std::multimap<std::int64_t, QByteArray> arrivals_;
    std::int64_t now_ = 1000;
    int number_ = 1;
    QString settings_ = "9600,n,8,1";
};

using Kind = ExchangeOutcome::Kind;
constexpr int kLimit = 100;
const ReplyForm kLimitForm = ReplyForm::withAddress("S99.999");

ExchangeOutcome ask(TimedLine& line, LineRecord& guard, const QString& text, const ReplyForm& form = kLimitForm,
                    AskAgain again = AskAgain::Yes)
{
    return guard.exchange(line, text, line.checksum, form, {kLimit, false, again});
}

}  // namespace

// A late reply that comes before the next command goes is its own
// command's: dropped, and the next command's own reply is taken at once.
TEST(LineRecord, ALateReplyBeforeTheNextSendIsDropped)
{
    for (const bool checksum : {false, true}) {
        TimedLine line;
        line.checksum = checksum;
        LineRecord guard;
        line.answers["@01RH"] = {{{kLimit * 3 / 2, "!01+03.000"}}};
        line.answers["@01RL"] = {{{2, "!01-07.000"}}};
        EXPECT_EQ(ask(line, guard, "@01RH").kind, Kind::Silence);
        const ExchangeOutcome low = ask(line, guard, "@01RL");
        EXPECT_EQ(low.kind, Kind::Reply);
        EXPECT_EQ(low.reply, "!01-07.000");
        EXPECT_EQ(line.written, (QStringList{"@01RH", "@01RL"}));
        EXPECT_EQ(guard.openAsks(line), 0);
    }
}

// A frame that an unanswered command may have sent, or a second frame of the
// form in one read, is doubtful: neither taken nor dropped; the command is
// asked once more after a quiet line, and that answer counts.  The high
// limit's read went unanswered (its reply lost, or late), then the low limit
// is read.
TEST(LineRecord, ADoubtfulReplyIsAskedOnceMoreOnAQuietLine)
{
    using Answers = std::deque<std::vector<TimedLine::Answer>>;
    struct Case {
        const char* what;
        Answers high;  // the answers to @01RH
        Answers low;   // to each @01RL
        AskAgain again;
        Kind kind;
        QString reply;
        QStringList sent;
    };
    const QStringList once{"@01RH", "@01RL"};
    const QStringList twice{"@01RH", "@01RL", "@01RL"};
    const Case cases[] = {
        {"the high limit lost", {}, {{{2, "!01-03.000"}}, {{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Reply,
         "!01-03.000", twice},
        // The late high limit comes after the low limit's own reply, or
        // before it: the low limit is asked again, and its answer counts.
        {"the high limit 2.5 limits late", {{{kLimit * 5 / 2, "!01+05.000"}}},
         {{{2, "!01-03.000"}}, {{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Reply, "!01-03.000", twice},
        {"the low limit answered before the late high", {{{kLimit * 2 + 10, "!01+05.000"}}},
         {{{5, "!01-03.000"}}, {{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Reply, "!01-03.000", twice},
        // Asked again at once, two answers in a row that agree count.
        {"a refusal while the high limit is unanswered", {},
         {{{2, "?01"}}, {{2, "!01-03.000"}}, {{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Reply, "!01-03.000",
         {"@01RH", "@01RL", "@01RL", "@01RL"}},
        {"two frames of the form in one read", {{{2, "!01+05.000"}}},
         {{{2, "!01+05.000"}, {2, "!01-03.000"}}, {{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Reply, "!01-03.000",
         {"@01RH", "@01RL", "@01RL"}},
        {"doubtful again", {}, {{{2, "!01-03.000"}}, {{2, "!01+05.000"}, {2, "!01-03.000"}}}, AskAgain::Yes,
         Kind::Unclear, "", twice},
        {"silent when asked again", {}, {{{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Unclear, "",
         {"@01RH", "@01RL", "@01RL", "@01RL"}},
        // A command that is not asked twice waits until the high limit's
        // reply can no longer come.
        {"not to be asked again", {}, {{{2, "!01-03.000"}}}, AskAgain::No, Kind::Reply, "!01-03.000", once},
        // Another module's frame is no doubt on a reply that carries the
        // address, nor is an answer of another form.
        {"another module's frame first", {{{2, "!01+05.000"}}}, {{{2, "!02+05.000"}, {3, "!01-03.000"}}},
         AskAgain::Yes, Kind::Reply, "!01-03.000", once},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool checksum : {false, true}) {
            TimedLine line;
            line.checksum = checksum;
            LineRecord guard;
            line.answers["@01RH"] = c.high;
            line.answers["@01RL"] = c.low;
            // A high limit answered within its limit leaves no doubt.
            const bool inTime = !c.high.empty() && c.high.front().front().afterMs < kLimit;
            EXPECT_EQ(ask(line, guard, "@01RH").kind, inTime ? Kind::Reply : Kind::Silence);
            const ExchangeOutcome low = ask(line, guard, "@01RL", kLimitForm, c.again);
            EXPECT_EQ(low.kind, c.kind);
            EXPECT_EQ(low.reply, c.reply);
            EXPECT_EQ(line.written, c.sent);
        }
    }
}

// A late reply to an earlier ask of the very same command tells what this
// ask's would: taken at once.
TEST(LineRecord, TheSameCommandsLateReplyIsNoDoubt)
{
    TimedLine line;
    LineRecord guard;
    line.answers["$0182"] = {{{kLimit * 3, "!01"}}, {{kLimit * 3 + 1, "!01"}}};
    EXPECT_EQ(ask(line, guard, "$0182", ReplyForm::ack()).kind, Kind::Silence);
    const ExchangeOutcome again = ask(line, guard, "$0182", ReplyForm::ack());
    EXPECT_EQ(again.kind, Kind::Reply);
    EXPECT_EQ(line.written, (QStringList{"$0182", "$0182"}));
    // One of the two answers is still to come.
    EXPECT_EQ(guard.openAsks(line), 1);
}

// The line is shared: a reply without an address read while another
// module's reply may still come is doubtful, since that reply fits its
// shape ("!02" is module 02's acknowledgement and a state of outputs 02).
TEST(LineRecord, AReplyWithoutAnAddressIsDoubtedWhileAnotherModulesReplyMayCome)
{
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX");
    // Late by one and a half limits, the acknowledgement comes while the
    // line stands quiet after it; later, it comes beside the state, which is
    // then asked again: never shown as the state.
    for (const int late : {kLimit * 3 / 2, kLimit * 5 / 2}) {
        TimedLine line;
        LineRecord guard;
        line.answers["@02OFF"] = {{{late, "!02"}}};
        line.answers["$016"] = {{{60, "!44"}}, {{2, "!44"}}, {{2, "!44"}}};
        EXPECT_EQ(ask(line, guard, "@02OFF", ReplyForm::ack()).kind, Kind::Silence);
        const ExchangeOutcome read = ask(line, guard, "$016", state);
        EXPECT_NE(read.kind, Kind::Silence);
        if (read.kind == Kind::Reply)
            EXPECT_EQ(read.reply, "!44");
        EXPECT_EQ(line.written.front(), "@02OFF");
        EXPECT_EQ(line.written.size() > 2, late > kLimit * 2) << late;
    }
}

// A line that never falls quiet (another device streams frames) is waited
// for no longer than a mark stands: the exchange ends, and its answer counts.
TEST(LineRecord, ALineThatNeverFallsQuietIsWaitedForNoLonger)
{
    TimedLine line;
    LineRecord guard;
    for (std::int64_t t = line.now(); t < line.now() + 100 * kLimit; t += 20)
        line.arriveAt(t, "!05");
    line.answers["@01RL"] = {{{2, "!01-03.000"}}, {{2, "!01-03.000"}}};
    const std::int64_t start = line.now();
    EXPECT_EQ(ask(line, guard, "@01RH").kind, Kind::Silence);
    const ExchangeOutcome low = ask(line, guard, "@01RL");
    EXPECT_EQ(low.kind, Kind::Reply);
    EXPECT_EQ(low.reply, "!01-03.000");
    EXPECT_LE(line.now() - start, 12 * kLimit);
}

// What the rule costs.  A module that answers: nothing waits and nothing is
// asked twice.  A silent module: one limit a command.  A command that stays
// silent pass after pass costs its own limit and nothing else once three of
// its asks in a row went unanswered; until then the next command of its form
// is asked once more.  An open ask ends five limits after its send.
TEST(LineRecord, WhatTheRuleCosts)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    {
        TimedLine line;
        LineRecord guard;
        for (const char* c : {"#010", "#011", "#012"})
            line.answers[c] = {{{3, ">+01.000"}}};
        const std::int64_t start = line.now();
        for (const char* c : {"#010", "#011", "#012"})
            EXPECT_EQ(ask(line, guard, c, reading).kind, Kind::Reply);
        // Each reply without an address is read on for one frame's time.
        EXPECT_LE(line.now() - start, 3 * (3 + 20));
        EXPECT_EQ(line.written.size(), 3);
    }
    {
        TimedLine line;
        LineRecord guard;
        const std::int64_t start = line.now();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(ask(line, guard, "#01" + QString::number(i), reading).kind, Kind::Silence);
        EXPECT_LE(line.now() - start, 9 * kLimit + 8);
        EXPECT_EQ(line.written.size(), 8);
    }
    {
        // Channel 0 never answers; channel 1 always does, and is asked once
        // more while an ask of channel 0 stands; once channel 0 went silent
        // three times, a pass costs its limit and channel 1's answer.
        TimedLine line;
        LineRecord guard;
        for (int i = 0; i < 40; ++i)
            line.answers["#011"].push_back({{3, ">+02.000"}});
        std::vector<std::int64_t> passes;
        std::vector<qsizetype> sends;
        for (int pass = 0; pass < 14; ++pass) {
            const std::int64_t start = line.now();
            const qsizetype before = line.written.size();
            EXPECT_EQ(ask(line, guard, "#010", reading).kind, Kind::Silence);
            const ExchangeOutcome one = ask(line, guard, "#011", reading);
            EXPECT_EQ(one.kind, Kind::Reply);
            EXPECT_EQ(one.reply, ">+02.000");
            passes.push_back(line.now() - start);
            sends.push_back(line.written.size() - before);
        }
        EXPECT_LE(passes[0], 2 * kLimit + 2 * (3 + 20));
        for (int pass = 12; pass < 14; ++pass) {
            EXPECT_LE(passes[pass], kLimit + 3 + 20) << pass;
            EXPECT_EQ(sends[pass], 2) << pass;
        }
    }
    {
        // Lost at two passes and late at the third: the late reply is still
        // channel 0's, never channel 1's whose own reply the line lost.
        TimedLine line;
        LineRecord guard;
        line.answers["#010"] = {{}, {}, {{kLimit * 3 / 2, ">+01.000"}}};
        for (int pass = 0; pass < 3; ++pass) {
            // At the third pass channel 1's answer is lost.
            line.answers["#011"] = {{{3, ">+02.000"}}, {{3, ">+02.000"}}};
            if (pass == 2)
                line.answers["#011"] = {};
            EXPECT_EQ(ask(line, guard, "#010", reading).kind, Kind::Silence);
            const ExchangeOutcome one = ask(line, guard, "#011", reading);
            if (pass < 2) {
                EXPECT_EQ(one.kind, Kind::Reply) << pass;
                EXPECT_EQ(one.reply, ">+02.000") << pass;
            } else {
                EXPECT_NE(one.kind, Kind::Reply) << one.reply.toStdString();
            }
        }
    }
    {
        // A lost reply's ask ends five limits after its send: a frame of the
        // form after that is certain.
        TimedLine line;
        LineRecord guard;
        line.answers["#011"] = {{{3, ">+02.000"}}};
        EXPECT_EQ(ask(line, guard, "#010", reading).kind, Kind::Silence);
        EXPECT_EQ(guard.openAsks(line), 1);
        line.waitForInput(LateLimits * kLimit + 1);
        EXPECT_EQ(ask(line, guard, "#011", reading).kind, Kind::Reply);
        EXPECT_EQ(line.written, (QStringList{"#010", "#011"}));
        EXPECT_EQ(guard.openAsks(line), 0);
    }
}

// A command that answered earlier in the window's opening and now goes
// unanswered has its reply late or lost: a command whose reply could be that
// one is not sent until it came, or could no longer come.  Its reply, four
// and a half limits late, is never another channel's value.
TEST(LineRecord, AReplyLostFromAModuleThatAnsweredIsWaitedFor)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    for (const bool lateOnly : {true, false}) {
        SCOPED_TRACE(lateOnly ? "late" : "lost");
        TimedLine line;
        LineRecord record;
        line.answers["#010"] = {{{3, ">+01.000"}}, lateOnly ? std::vector<TimedLine::Answer>{{kLimit * 9 / 2, ">+01.000"}}
                                                         : std::vector<TimedLine::Answer>{}};
        line.answers["#011"] = {{{3, ">+02.000"}}};
        ASSERT_EQ(ask(line, record, "#010", reading).kind, Kind::Reply);
        const std::int64_t sent = line.now();
        EXPECT_EQ(ask(line, record, "#010", reading).kind, Kind::Silence);
        const ExchangeOutcome one = ask(line, record, "#011", reading);
        EXPECT_EQ(one.kind, Kind::Reply);
        EXPECT_EQ(one.reply, ">+02.000");
        EXPECT_EQ(line.written, (QStringList{"#010", "#010", "#011"}));
        EXPECT_GE(line.now() - sent, kLimit * 9 / 2);
        EXPECT_LE(line.now() - sent, LateLimits * kLimit + 30);
        EXPECT_EQ(record.openAsks(line), 0);
        // The same command again is not held up: its late reply tells what
        // its own would.
    }
}

// A command a module may leave unanswered by design (a soft INIT's step)
// costs the next command one quiet limit, and never a second send of it.
TEST(LineRecord, ACommandLeftUnansweredByDesignCostsOneQuietLimit)
{
    for (const bool checksum : {false, true}) {
        TimedLine line;
        line.checksum = checksum;
        LineRecord record;
        line.answers["$01P0"] = {{{3, "!01"}}};
        const std::int64_t start = line.now();
        EXPECT_EQ(ask(line, record, "~01T20", ReplyForm::unexaminedAck(), AskAgain::No).kind, Kind::Silence);
        EXPECT_EQ(ask(line, record, "~01I", ReplyForm::unexaminedAck(), AskAgain::No).kind, Kind::Silence);
        const ExchangeOutcome protocol = ask(line, record, "$01P0", ReplyForm::ack());
        EXPECT_EQ(protocol.kind, Kind::Reply);
        EXPECT_EQ(line.written, (QStringList{"~01T20", "~01I", "$01P0"}));
        EXPECT_LE(line.now() - start, 3 * kLimit + 3 + 10);
        EXPECT_EQ(record.openAsks(line), 0);
    }
}

// Another module's frame of the shape right before a reply without an
// address, or right behind it, is a second frame: the line goes quiet and
// the state is asked once more.  Behind by more than a frame's time on the
// line, it is another exchange's business.
TEST(LineRecord, AFrameRightBesideAnAddresslessReplyIsASecondFrame)
{
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX");
    struct Case {
        const char* what;
        std::vector<TimedLine::Answer> first;
        QStringList sent;
    };
    const Case cases[] = {
        {"just before", {{10, "!02"}, {12, "!44"}}, {"$016", "$016"}},
        {"right behind", {{10, "!44"}, {15, "!02"}}, {"$016", "$016"}},
        {"well behind", {{10, "!44"}, {60, "!02"}}, {"$016"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool checksum : {false, true}) {
            TimedLine line;
            line.checksum = checksum;
            LineRecord record;
            line.answers["$016"] = {c.first, {{10, "!44"}}};
            const ExchangeOutcome read = ask(line, record, "$016", state);
            EXPECT_EQ(read.kind, Kind::Reply);
            EXPECT_EQ(read.reply, "!44");
            EXPECT_EQ(line.written, c.sent);
        }
    }
}

// A lost read's ask stands from its own send, not renewed by the answers to
// the same read that follow: ten answered reads later a write goes at once.
TEST(LineRecord, ALostReadCostsNothingOnceItsAskEnded)
{
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX");
    TimedLine line;
    LineRecord record;
    line.answers["$016"] = {{{3, "!44"}}, {}};
    for (int i = 0; i < 12; ++i)
        line.answers["$016"].push_back({{3, "!44"}});
    line.answers["@0144"] = {{{3, ">"}}};
    ASSERT_EQ(ask(line, record, "$016", state).kind, Kind::Reply);
    EXPECT_EQ(ask(line, record, "$016", state).kind, Kind::Silence);
    for (int pass = 0; pass < 12; ++pass) {
        EXPECT_EQ(ask(line, record, "$016", state).kind, Kind::Reply);
        line.waitForInput(kLimit / 2);
    }
    EXPECT_EQ(record.openAsks(line), 0);
    const std::int64_t start = line.now();
    EXPECT_EQ(ask(line, record, "@0144", ReplyForm::withoutAddress(u'>', ""), AskAgain::No).kind, Kind::Reply);
    EXPECT_LE(line.now() - start, 3 + 20);
    EXPECT_EQ(line.written.count("@0144"), 1);
}

// A loop the user stops: an exchange whose interrupt tells so ends in the
// wait where it is, sends nothing more, and leaves the line as a command
// that went unanswered would: the quiet wait it cut short is still due, and
// the read it cut short still awaits its reply (which is never the next
// command's), however often that happens.
TEST(LineRecord, AnExchangeStoppedInItsWaitSendsNothingMoreAndForgetsNothing)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    const auto stopAfter = [](TimedLine& line, std::int64_t at) {
        ExchangeRead read{kLimit, false, AskAgain::Yes};
        read.interrupt = [&line, at] { return line.now() >= at; };
        return read;
    };
    {
        SCOPED_TRACE("stopped in the quiet line");
        TimedLine line;
        LineRecord record;
        line.answers["#010"] = {{{3, ">+01.000"}}, {}};
        line.answers["#011"] = {{{3, ">+02.000"}}};
        ASSERT_EQ(ask(line, record, "#010", reading).kind, Kind::Reply);
        ASSERT_EQ(ask(line, record, "#010", reading).kind, Kind::Silence);
        const std::int64_t silentSince = line.now();
        const ExchangeOutcome stopped =
            record.exchange(line, "#011", false, reading, stopAfter(line, silentSince + kLimit / 4));
        EXPECT_EQ(stopped.kind, Kind::Stopped);
        EXPECT_LE(line.now(), silentSince + kLimit / 4 + 40) << "the wait went on past the stop";
        EXPECT_EQ(line.written, (QStringList{"#010", "#010"}));
        // The next send still lets the line stand quiet.
        const ExchangeOutcome next = ask(line, record, "#011", reading);
        EXPECT_EQ(next.kind, Kind::Reply);
        EXPECT_EQ(next.reply, ">+02.000");
        EXPECT_EQ(line.written, (QStringList{"#010", "#010", "#011"}));
    }
    {
        SCOPED_TRACE("stopped while its read waited");
        TimedLine line;
        LineRecord record;
        line.answers["#010"] = {{{kLimit / 2, ">+01.000"}}};
        line.answers["#011"] = {{{3, ">+02.000"}}};
        const std::int64_t sent = line.now();
        EXPECT_EQ(record.exchange(line, "#010", false, reading, stopAfter(line, sent + 10)).kind, Kind::Stopped);
        EXPECT_LE(line.now(), sent + 10 + 40);
        EXPECT_EQ(record.openAsks(line), 1) << "a read cut short is still awaited";
        const ExchangeOutcome one = ask(line, record, "#011", reading);
        EXPECT_EQ(one.kind, Kind::Reply);
        EXPECT_EQ(one.reply, ">+02.000") << "channel 0's reply taken for channel 1's";
    }
    {
        SCOPED_TRACE("a read cut short, again and again, of a command that never answers");
        TimedLine line;
        LineRecord record;
        for (int stop = 0; stop < 4; ++stop) {
            const std::int64_t sent = line.now();
            EXPECT_EQ(record.exchange(line, "#010", false, reading, stopAfter(line, sent + 10)).kind, Kind::Stopped);
            EXPECT_EQ(record.openAsks(line), 1) << "cut short " << stop + 1 << " times";
            // Every ask ends before the next round.
            line.waitForInput(LateLimits * kLimit + 1);
            record.settle(line);
            EXPECT_EQ(record.openAsks(line), 0);
        }
    }
}

// What the search reads of the record before it probes an address: the last
// send of each command to it, by every window on the port (answered or not),
// each at its line's rate, and the commands a search noted; each given the
// search's bound from its send.  Other addresses and ports hold none of these.
TEST(LineRecord, WhatMayStillAnswerAtAnAddressIsEveryCommandSentWithinTheBound)
{
    TimedLine line;
    LineRecord record;
    line.answers["$01M"] = {{{2, "!016417"}}, {{2, "!016417"}}};
    const std::int64_t first = line.now();
    EXPECT_EQ(ask(line, record, "@01RH").kind, Kind::Silence);
    EXPECT_EQ(ask(line, record, "$01M", ReplyForm::anyText()).kind, Kind::Reply);
    const std::int64_t name = line.now() + 50;
    line.waitForInput(50);
    EXPECT_EQ(ask(line, record, "$01M", ReplyForm::anyText()).kind, Kind::Reply);
    line.setSettings("19200,e,8,2");
    const std::int64_t noted = line.now();
    record.noteSearched(line, {"01", 1200, "$01M", true, ReplyForm::anyText(), noted, 0, true});
    record.noteSearched(line, {"02", 1200, "$02M", false, ReplyForm::anyText(), noted, 0, false});

    constexpr std::int64_t bound = 2400;
    const std::vector<SentCommand> at01 = record.mayAnswer(line, "01", noted, bound);
    ASSERT_EQ(at01.size(), 3u);
    EXPECT_EQ(at01[0].command, "@01RH");
    EXPECT_EQ(at01[0].baud, 9600);
    EXPECT_EQ(at01[0].sentMs, first);
    EXPECT_EQ(at01[0].endsMs, first + bound);
    EXPECT_FALSE(at01[0].answered);
    EXPECT_TRUE(replyInFrame("!01+03.000", "01", false, at01[0].form));
    EXPECT_FALSE(replyInFrame("!016417", "01", false, at01[0].form));
    // The name's last send, answered.
    EXPECT_EQ(at01[1].command, "$01M");
    EXPECT_GE(at01[1].sentMs, name);
    EXPECT_TRUE(at01[1].answered);
    EXPECT_EQ(at01[2].baud, 1200);
    EXPECT_TRUE(at01[2].checksum);
    EXPECT_TRUE(at01[2].answered);
    EXPECT_EQ(record.mayAnswer(line, "01", first + bound + 1, bound).size(), 2u);
    EXPECT_TRUE(record.mayAnswer(line, "01", noted + bound + 1, bound).empty());
    EXPECT_EQ(record.mayAnswer(line, "02", noted, bound).size(), 1u);
    EXPECT_TRUE(record.mayAnswer(line, "03", noted, bound).empty());
    line.setPortNumber(2);
    EXPECT_TRUE(record.mayAnswer(line, "01", noted, bound).empty());
    line.setPortNumber(1);
    record.forget();
    EXPECT_TRUE(record.mayAnswer(line, "01", noted, bound).empty());
}

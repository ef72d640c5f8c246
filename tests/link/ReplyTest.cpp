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
    // Frames come whole at their time and are handed over at once; a test
    // may say the port holds them up to its latency (a receive buffer, an
    // adapter), or that the line's characters take their time too.
    zr::LineTiming timing{0, 0, false};
    zr::LineTiming lineTiming() const override { return timing; }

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
    // A wait that input ends returns this much after the input came (a
    // machine that lets the program run late).
    int wakesLateMs = 0;
    bool waitForInput(int ms) override
    {
        if (!due().isEmpty())
            return true;
        if (!arrivals_.empty() && arrivals_.begin()->first <= now_ + ms) {
            now_ = arrivals_.begin()->first + wakesLateMs;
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
// form in one read, is doubtful: neither taken nor dropped; the line is let
// go quiet until no reply of the form can come any more, the command is
// asked once more, and that answer counts.  The high limit answered once
// (a command that answers: its reply lost or late now and then), then its
// read went unanswered, then the low limit is read.
TEST(LineRecord, ADoubtfulReplyIsAskedOnceMoreOnAQuietLine)
{
    using Answers = std::deque<std::vector<TimedLine::Answer>>;
    struct Case {
        const char* what;
        Answers high;  // the answers to @01RH after its first
        Answers low;   // to each @01RL
        AskAgain again;
        Kind kind;
        QString reply;
        QStringList sent;
    };
    const QStringList once{"@01RH", "@01RH", "@01RL"};
    const QStringList twice{"@01RH", "@01RH", "@01RL", "@01RL"};
    const Case cases[] = {
        {"the high limit lost", {{}}, {{{2, "!01-03.000"}}, {{2, "!01-02.000"}}}, AskAgain::Yes, Kind::Reply,
         "!01-02.000", twice},
        // The late high limit comes after the low limit's own reply, or
        // before it: the low limit is asked again, and its answer counts.
        {"the high limit 2.5 limits late", {{{kLimit * 5 / 2, "!01+05.000"}}},
         {{{2, "!01-03.000"}}, {{2, "!01-02.000"}}}, AskAgain::Yes, Kind::Reply, "!01-02.000", twice},
        {"the low limit answered before the late high", {{{kLimit * 2 + 10, "!01+05.000"}}},
         {{{5, "!01-03.000"}}, {{2, "!01-02.000"}}}, AskAgain::Yes, Kind::Reply, "!01-02.000", twice},
        // Never two equal answers: the one more ask's answer counts.
        {"a refusal while the high limit is unanswered", {{}}, {{{2, "?01"}}, {{2, "!01-03.000"}}},
         AskAgain::Yes, Kind::Reply, "!01-03.000", twice},
        {"two frames of the form in one read", {{{2, "!01+05.000"}}},
         {{{2, "!01+05.000"}, {2, "!01-03.000"}}, {{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Reply, "!01-03.000",
         {"@01RH", "@01RH", "@01RL", "@01RL"}},
        {"doubtful again", {{}}, {{{2, "!01-03.000"}}, {{2, "!01+05.000"}, {2, "!01-03.000"}}}, AskAgain::Yes,
         Kind::Unclear, "", twice},
        {"silent when asked again", {{}}, {{{2, "!01-03.000"}}}, AskAgain::Yes, Kind::Unclear, "", twice},
        // A command that is not asked twice stays unclear.
        {"not to be asked again", {{}}, {{{2, "!01-03.000"}}}, AskAgain::No, Kind::Unclear, "", once},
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
            line.answers["@01RH"].push_front({{2, "!01+05.000"}});
            line.answers["@01RL"] = c.low;
            ASSERT_EQ(ask(line, guard, "@01RH").kind, Kind::Reply);
            // A high limit answered within its limit leaves no doubt.
            const bool inTime = !c.high.front().empty() && c.high.front().front().afterMs < kLimit;
            EXPECT_EQ(ask(line, guard, "@01RH").kind, inTime ? Kind::Reply : Kind::Silence);
            const std::int64_t lowSent = line.now();
            const ExchangeOutcome low = ask(line, guard, "@01RL", kLimitForm, c.again);
            EXPECT_EQ(low.kind, c.kind);
            EXPECT_EQ(low.reply, c.reply);
            EXPECT_EQ(line.written, c.sent);
            // Asked once more after the line stood quiet a whole limit.
            if (line.written.size() == 4) {
                EXPECT_GE(line.now() - lowSent, kLimit);
            }
        }
    }
}

// A command that has not answered in this opening (a command the module
// does not know, a first reply lost or late) lets the line stand quiet for
// one limit after its own; a late reply then is dropped.  A line that stood
// silent all that while holds nothing more for it: the next read goes once.
// Should its reply come yet, it comes before its module's next one (a module
// answers in order), which is read on for a frame right behind: two frames,
// and that read is asked once more.  Once the module answered, nothing of
// it is awaited.
TEST(LineRecord, ACommandThatNeverAnsweredCostsOneQuietLimit)
{
    using Answers = std::deque<std::vector<TimedLine::Answer>>;
    const ReplyForm protocol = ReplyForm::withAddress("9") | ReplyForm::withAddress("?9");
    const ReplyForm company = ReplyForm::withAddress("XX") | ReplyForm::withAddress("XXXX");
    const struct {
        const char* what;
        Answers protocolAnswers;
        QStringList sent;
    } cases[] = {
        {"its reply lost", {{}}, {"$01P", "$01IM", "$01M"}},
        {"its reply late, while the line stands quiet", {{{kLimit * 3 / 2, "!0100"}}}, {"$01P", "$01IM", "$01M"}},
        {"its reply late, right before the next read's", {{{2 * kLimit + 3, "!0100"}}},
         {"$01P", "$01IM", "$01IM", "$01M"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool checksum : {false, true}) {
            TimedLine line;
            line.checksum = checksum;
            line.timing = {0, 20000, false};
            LineRecord record;
            line.answers["$01P"] = c.protocolAnswers;
            line.answers["$01IM"] = {{{5, "!0180"}}, {{5, "!0180"}}};
            line.answers["$01M"] = {{{3, "!01AB"}}};
            const std::int64_t start = line.now();
            EXPECT_EQ(ask(line, record, "$01P", protocol).kind, Kind::Silence);
            const ExchangeOutcome code = ask(line, record, "$01IM", company);
            EXPECT_EQ(code.kind, Kind::Reply);
            EXPECT_EQ(code.reply, "!0180");
            EXPECT_EQ(ask(line, record, "$01M", company).reply, "!01AB");
            EXPECT_EQ(line.written, c.sent);
            EXPECT_EQ(record.openAsks(line), 0);
            // Lost: its limit, the quiet line, the read of the company code
            // on for a limit after its reply (the module's own may come
            // behind a late one), and the next read at once.
            if (c.sent.size() == 3 && c.protocolAnswers.front().empty()) {
                EXPECT_EQ(line.now() - start, 3 * kLimit + 5 + 3);
            }
        }
    }
}

// A value read once in an opening (ExchangeRead::once: the company code
// here) after a command of its module was left silent: a frame that command
// may still have sent is never taken for it; it is asked once more and that
// answer counts, where a reading of a loop (read again next pass) takes the
// one frame.  Without a silent command the read goes once.
TEST(LineRecord, AValueReadOnceIsAskedOnceMoreAfterASilentCommandOfItsModule)
{
    using Answers = std::deque<std::vector<TimedLine::Answer>>;
    const ReplyForm protocol = ReplyForm::withAddress("9") | ReplyForm::withAddress("?9");
    const ReplyForm company = ReplyForm::withAddress("XX") | ReplyForm::withAddress("XXXX");
    const Answers companyAnswers{{{5, "!0180"}}, {{5, "!0180"}}};
    const struct {
        const char* what;
        Answers protocolAnswers;
        Answers companyAnswers;
        QStringList onceSent;
        QString loopReply;  // what a reading of a loop takes
    } cases[] = {
        {"the protocol answered", {{{5, "!0100"}}}, companyAnswers, {"$01P", "$01IM"}, "!0180"},
        {"the protocol's reply lost", {{}}, companyAnswers, {"$01P", "$01IM", "$01IM"}, "!0180"},
        {"the protocol's reply late, in place of the company code's own, which the line lost",
         {{{2 * kLimit + 3, "!0100"}}}, {{}, {{5, "!0180"}}}, {"$01P", "$01IM", "$01IM"}, "!0100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool checksum : {false, true}) {
            for (const bool once : {true, false}) {
                SCOPED_TRACE(once ? "read once" : "a reading of a loop");
                TimedLine line;
                line.checksum = checksum;
                line.timing = {0, 20000, false};
                LineRecord record;
                line.answers["$01P"] = c.protocolAnswers;
                line.answers["$01IM"] = c.companyAnswers;
                record.exchange(line, "$01P", checksum, protocol, {kLimit});
                ExchangeRead read{kLimit};
                read.once = once;
                const ExchangeOutcome code = record.exchange(line, "$01IM", checksum, company, read);
                EXPECT_EQ(code.kind, Kind::Reply);
                EXPECT_EQ(code.reply, once ? QString("!0180") : c.loopReply);
                const QStringList loopSent{"$01P", "$01IM"};
                EXPECT_EQ(line.written, once ? c.onceSent : loopSent);
            }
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
}

// The line is shared: a reply without an address fits another module's
// frame of its shape ("!02" is module 02's acknowledgement and a state of
// outputs 02).  Late by one and a half limits, the acknowledgement comes
// while the line stands quiet after it, and is dropped; later, after the
// state's own reply, it is still the acknowledgement's late reply: the
// state stands.
TEST(LineRecord, AnotherModulesLateReplyIsNeverTheState)
{
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX");
    for (const int late : {kLimit * 3 / 2, kLimit * 5 / 2}) {
        SCOPED_TRACE(late);
        TimedLine line;
        LineRecord guard;
        line.answers["@02OFF"] = {{{late, "!02"}}};
        line.answers["$016"] = {{{30, "!44"}}};
        EXPECT_EQ(ask(line, guard, "@02OFF", ReplyForm::ack()).kind, Kind::Silence);
        std::vector<std::uint64_t> doubted;
        ExchangeRead read{kLimit, false, AskAgain::Yes};
        read.doubted = [&](std::uint64_t taken) { doubted.push_back(taken); };
        const ExchangeOutcome outcome = guard.exchange(line, "$016", false, state, read);
        EXPECT_EQ(outcome.kind, Kind::Reply);
        EXPECT_EQ(outcome.reply, "!44");
        EXPECT_EQ(line.written, (QStringList{"@02OFF", "$016"}));
        line.waitForInput(kLimit);
        guard.look(line, read.doubted);
        EXPECT_TRUE(doubted.empty());
        EXPECT_EQ(guard.openAsks(line), 0);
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

// What the rule costs.  A module that answers: nothing waits, nothing is
// read on and nothing is asked twice.  A silent module: one limit a
// command, and one quiet limit.  A command that never answers costs its own
// limit pass after pass, and one quiet limit in all; each of its asks may
// have sent the next reply of its shape, which is asked once more after a
// frame's hand-over.
// An open ask ends five limits after its send.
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
        EXPECT_EQ(line.now() - start, 3 * 3);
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
        // Channel 0 never answers; channel 1 always does, taken from the
        // first pass.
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
        for (int pass = 0; pass < 14; ++pass) {
            EXPECT_EQ(passes[pass], (pass == 0 ? 2 : 1) * kLimit + 2 * 3) << pass;
            EXPECT_EQ(sends[pass], 3) << pass;
        }
    }
    {
        // Lost at two passes and late at the third, beside channel 1's own
        // reply: a second frame, and channel 1 is asked once more (as at the
        // first two passes, while the lost ask could still be answered).
        TimedLine line;
        LineRecord guard;
        line.answers["#010"] = {{}, {}, {{kLimit + 3, ">+01.000"}}};
        for (int pass = 0; pass < 3; ++pass) {
            line.answers["#011"] = {{{3, ">+02.000"}}, {{3, ">+02.000"}}};
            EXPECT_EQ(ask(line, guard, "#010", reading).kind, Kind::Silence);
            const ExchangeOutcome one = ask(line, guard, "#011", reading);
            EXPECT_EQ(one.kind, Kind::Reply) << pass;
            EXPECT_EQ(one.reply, ">+02.000") << pass;
        }
        EXPECT_EQ(line.written.count("#011"), 6);
    }
    {
        // A lost reply's ask ends five limits after its send: a frame of the
        // form after that is not read on.
        TimedLine line;
        LineRecord guard;
        line.answers["#011"] = {{{3, ">+02.000"}}};
        EXPECT_EQ(ask(line, guard, "#010", reading).kind, Kind::Silence);
        EXPECT_EQ(guard.openAsks(line), 1);
        line.waitForInput(LateLimits * kLimit + 1);
        const std::int64_t start = line.now();
        EXPECT_EQ(ask(line, guard, "#011", reading).kind, Kind::Reply);
        EXPECT_EQ(line.now() - start, 3);
        EXPECT_EQ(line.written, (QStringList{"#010", "#011"}));
        EXPECT_EQ(guard.openAsks(line), 0);
    }
}

// A command that answered earlier in the window's opening and now goes
// unanswered has its reply late or lost: nothing waits for it, but a reply
// that could be that one is doubtful.  The line is let go quiet until that
// reply has come or can no longer come, the next command is asked once more
// and its answer counts.  The lost reply, coming late, is never that value.
TEST(LineRecord, AReplyLostFromAModuleThatAnsweredIsSettledByOneMoreAsk)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    for (const bool lateOnly : {true, false}) {
        SCOPED_TRACE(lateOnly ? "late, right before the next reply" : "lost");
        TimedLine line;
        LineRecord record;
        // The late reply comes as channel 1's read has just gone out.
        line.answers["#010"] = {{{3, ">+01.000"}}, lateOnly ? std::vector<TimedLine::Answer>{{2 * kLimit + 1, ">+01.000"}}
                                                         : std::vector<TimedLine::Answer>{}};
        line.answers["#011"] = {{{3, ">+02.000"}}, {{3, ">+02.000"}}};
        ASSERT_EQ(ask(line, record, "#010", reading).kind, Kind::Reply);
        const std::int64_t sent = line.now();
        EXPECT_EQ(ask(line, record, "#010", reading).kind, Kind::Silence);
        const ExchangeOutcome one = ask(line, record, "#011", reading);
        EXPECT_EQ(one.kind, Kind::Reply);
        EXPECT_EQ(one.reply, ">+02.000");
        EXPECT_EQ(line.written, (QStringList{"#010", "#010", "#011", "#011"}));
        // Late, its reply came beside the next one: a whole limit of quiet
        // after them.  Lost, it could come until its bound.
        EXPECT_LE(line.now() - sent, (lateOnly ? 3 * kLimit : LateLimits * kLimit) + 2 * (3 + 21) + 1);
        EXPECT_EQ(record.openAsks(line), 0);
    }
}

// A module switched off while its panel runs: each command costs its own
// limit (and the line one quiet limit), whatever answered before.
TEST(LineRecord, AModuleThatAnswersNothingHoldsNoOtherCommand)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    TimedLine line;
    LineRecord record;
    for (int ch = 0; ch < 4; ++ch)
        line.answers["#01" + QString::number(ch)] = {{{3, ">+01.000"}}};
    for (int ch = 0; ch < 4; ++ch)
        ASSERT_EQ(ask(line, record, "#01" + QString::number(ch), reading).kind, Kind::Reply);
    for (int pass = 0; pass < 3; ++pass) {
        const std::int64_t start = line.now();
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(ask(line, record, "#01" + QString::number(ch), reading).kind, Kind::Silence);
        EXPECT_LE(line.now() - start, (pass == 0 ? 5 : 4) * kLimit + 4) << pass;
    }
    EXPECT_EQ(line.written.size(), 4 * 4);
}

// Once a write went out, an earlier ask of the same read that may still be
// answered (the write's own answer lost) is doubted like another command's:
// its late reply tells what the module held before.
TEST(LineRecord, AReadAskedBeforeAWriteIsDoubtedAfterIt)
{
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX");
    const ReplyForm ack = ReplyForm::withoutAddress(u'>', "") | ReplyForm::ack();
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "a write between" : "no write between");
        TimedLine line;
        LineRecord record;
        // The second read's reply comes 3.5 limits late, as the third read
        // has just gone out and well before that one's own.
        line.answers["$016"] = {{{3, "!44"}}, {{kLimit * 7 / 2, "!44"}}, {{50, "!4C"}}, {{3, "!4C"}}};
        ASSERT_EQ(ask(line, record, "$016", state).kind, Kind::Reply);
        const std::int64_t sent = line.now();
        EXPECT_EQ(ask(line, record, "$016", state).kind, Kind::Silence);
        if (write) {
            EXPECT_EQ(ask(line, record, "@014C", ack).kind, Kind::Silence);
        }
        line.waitForInput(int(sent + kLimit * 7 / 2 - 1 - line.now()));
        const ExchangeOutcome read = ask(line, record, "$016", state);
        EXPECT_EQ(read.kind, Kind::Reply);
        EXPECT_EQ(read.reply, write ? "!4C" : "!44");
        EXPECT_EQ(line.written.count("$016"), write ? 4 : 3);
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

// Another module's frame of the shape right before a reply, or right behind
// it within a frame's hand-over, where a frame can follow (the line carried
// a frame that nobody asked for): a second frame, the line goes quiet and
// the state is asked once more.  Behind by more, it is another exchange's
// business.  On a clean line a reply with the module's address is not read
// on: the first frame is taken, and the one behind it, which no ask
// explains, makes that value unknown as soon as it is looked at (the
// module's own reply behind a frame of its form later than the bound).  A
// reply without an address is read on there too, since this port holds what
// came longer than a frame takes, so its time cannot tell another device's
// frame right before the reply.
TEST(LineRecord, AFrameRightBesideAReplyIsASecondFrame)
{
    const struct {
        const char* what;
        ReplyForm form;
        QString prefix;  // what the frames begin with
        bool readOnWhenClean;
    } forms[] = {
        {"without an address", ReplyForm::withoutAddress(u'!', "XX"), "!", true},
        {"with the address", ReplyForm::withAddress("XX"), "!01", false},
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> first;  // when, and the frame after the prefix
        QStringList sent;
        QString clean;  // what a clean line takes
    };
    const Case cases[] = {
        {"just before", {{10, "02"}, {12, "44"}}, {"$016", "$016"}, "02"},
        {"right behind", {{10, "44"}, {15, "02"}}, {"$016", "$016"}, "44"},
        {"well behind", {{10, "44"}, {60, "02"}}, {"$016"}, "44"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (const bool checksum : {false, true}) {
                for (const bool clean : {false, true}) {
                    SCOPED_TRACE(clean ? "clean line" : "a frame nobody asked for came before");
                    TimedLine line;
                    line.checksum = checksum;
                    line.timing = {0, 20000, false};  // handed over up to 20 ms after it came
                    LineRecord record;
                    if (!clean) {
                        line.arriveAt(line.now() + 1, f.prefix + "05");
                        line.waitForInput(2);
                    }
                    std::vector<TimedLine::Answer> first;
                    for (const auto& [at, frame] : c.first)
                        first.push_back({at, f.prefix + frame});
                    line.answers["$016"] = {first, {{10, f.prefix + "44"}}};
                    std::vector<std::uint64_t> doubted;
                    ExchangeRead read{kLimit, false, AskAgain::Yes};
                    read.doubted = [&](std::uint64_t taken) { doubted.push_back(taken); };
                    const ExchangeOutcome outcome = record.exchange(line, "$016", checksum, f.form, read);
                    EXPECT_EQ(outcome.kind, Kind::Reply);
                    const bool readOn = !clean || f.readOnWhenClean;
                    EXPECT_EQ(outcome.reply, f.prefix + (readOn ? "44" : c.clean));
                    EXPECT_EQ(line.written, readOn ? c.sent : QStringList{"$016"});
                    EXPECT_NE(outcome.taken, 0u);
                    line.waitForInput(kLimit);
                    record.look(line, read.doubted);
                    // The other frame comes after the value was taken: it
                    // makes it unknown.
                    const bool after = !readOn || c.sent.size() == 1;
                    EXPECT_EQ(doubted,
                              after ? std::vector<std::uint64_t>{outcome.taken} : std::vector<std::uint64_t>{});
                }
            }
        }
    }
}

// On a line whose characters take their time, a frame right behind the one
// taken on a clean line is handed over only once the next command has gone:
// it came too soon to be that command's reply, and is no reply to it.  It
// makes the value taken before unknown at once, and the next read takes its
// own reply.
TEST(LineRecord, AFrameThatCameTooSoonForItsCommandWasRightBehindTheLastOne)
{
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX");
    TimedLine line;
    line.timing = {1042, 0, true};  // 9600 baud, each frame handed over whole
    LineRecord record;
    // "$016" takes 5.2 ms on the line; the module answers 2 ms later.
    // Another module's "!02" (4.2 ms) comes first, the module's "!44" (4.2
    // ms more) right behind it.
    line.answers["$016"] = {{{12, "!02"}, {16, "!44"}}, {{12, "!44"}}};
    std::vector<std::uint64_t> doubted;
    ExchangeRead read{kLimit, false, AskAgain::Yes};
    read.doubted = [&](std::uint64_t taken) { doubted.push_back(taken); };
    const ExchangeOutcome first = record.exchange(line, "$016", false, state, read);
    EXPECT_EQ(first.kind, Kind::Reply);
    EXPECT_EQ(first.reply, "!02") << "a clean line is not read on";
    const ExchangeOutcome second = record.exchange(line, "$016", false, state, read);
    EXPECT_EQ(doubted, std::vector<std::uint64_t>{first.taken});
    EXPECT_EQ(second.kind, Kind::Reply);
    EXPECT_EQ(second.reply, "!44");
    EXPECT_EQ(line.written, (QStringList{"$016", "$016"}));
}

// However long the port's reads take (its clock's margin), a frame read
// before the command and a reply of its length could have crossed the line
// is no reply to it: a frame is timed once it was read, after it came.
// Another module's reading comes first for channel 1, channel 1's own 11 ms
// behind it, 11 ms after channel 2's read went out (it and a reading take
// 14.6 ms on the line).
TEST(LineRecord, AFrameReadBeforeAReplyCouldCrossTheLineIsNoReplyHoweverLongReadsTake)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    for (const std::int64_t marginUs : {1000, 5000}) {
        SCOPED_TRACE(marginUs);
        TimedLine line;
        line.timing = {1042, 0, true};  // 9600 baud, each frame handed over whole
        line.timing.clockUs = marginUs;
        LineRecord record;
        line.answers["#011"] = {{{17, ">+07.000"}, {28, ">+02.222"}}};
        line.answers["#012"] = {{{17, ">+03.333"}}};
        std::vector<std::uint64_t> doubted;
        ExchangeRead read{kLimit, false, AskAgain::Yes};
        read.doubted = [&](std::uint64_t taken) { doubted.push_back(taken); };
        const ExchangeOutcome first = record.exchange(line, "#011", false, reading, read);
        ASSERT_EQ(first.reply, ">+07.000") << "a clean line is not read on";
        const ExchangeOutcome second = record.exchange(line, "#012", false, reading, read);
        EXPECT_EQ(doubted, std::vector<std::uint64_t>{first.taken});
        EXPECT_EQ(second.kind, Kind::Reply);
        EXPECT_EQ(second.reply, ">+03.333");
    }
}

// A frame right behind the value last taken is told from the next command's
// reply by when it came: the port is looked at once a reply could first have
// crossed the line.  Where the program reads late (the machine let it run
// 8 ms after the frame came), a frame that came before that moment but was
// read after it could be either: it is no reply, the value before it is
// unknown, and the command is asked once more.  A late read after that look
// places its frame.  Channel 1's own reading comes 11 ms after channel 2's
// read went out (it and a reading take 14.6 ms on the line), behind another
// module's reading that was taken for channel 1.
TEST(LineRecord, AFrameALateReadCannotPlaceIsNoReplyAndTheCommandIsAskedAgain)
{
    const ReplyForm reading = ReplyForm::withoutAddress(u'>', "S99.999");
    struct Case {
        int wakesLateMs;
        bool ownBehind;  // channel 1's own reading comes behind the other
        bool firstUnknown;  // the value taken for channel 1 went unknown
        QStringList written;
    };
    const Case cases[] = {
        {0, true, true, {"#011", "#012"}},
        {8, true, true, {"#011", "#012", "#012"}},
        {8, false, false, {"#011", "#012"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wakesLateMs << " ms late, " << c.ownBehind);
        TimedLine line;
        line.timing = {1042, 0, true};  // 9600 baud, each frame handed over whole
        LineRecord record;
        line.answers["#011"] = {{{17, ">+07.000"}}};
        if (c.ownBehind)
            line.answers["#011"].front().push_back({28, ">+02.222"});
        line.answers["#012"] = {{{17, ">+03.333"}}, {{17, ">+03.334"}}};
        std::vector<std::uint64_t> doubted;
        ExchangeRead read{kLimit, false, AskAgain::Yes};
        read.doubted = [&](std::uint64_t taken) { doubted.push_back(taken); };
        const ExchangeOutcome first = record.exchange(line, "#011", false, reading, read);
        ASSERT_EQ(first.reply, ">+07.000") << "a clean line is not read on";
        line.wakesLateMs = c.wakesLateMs;
        const ExchangeOutcome second = record.exchange(line, "#012", false, reading, read);
        EXPECT_EQ(doubted, c.firstUnknown ? std::vector<std::uint64_t>{first.taken} : std::vector<std::uint64_t>{});
        EXPECT_EQ(second.kind, Kind::Reply);
        EXPECT_EQ(second.reply, c.written.size() == 3 ? ">+03.334" : ">+03.333");
        EXPECT_EQ(line.written, c.written);
    }
}

// A lost read holds no other command: one pass after it, or ten, a write
// goes at once, and once.
TEST(LineRecord, ALostReadHoldsNoWrite)
{
    // A state of two digits, with or without a filler; the module answers
    // with it.
    const ReplyForm state = ReplyForm::withoutAddress(u'!', "XX") | ReplyForm::withoutAddress(u'!', "XX00");
    for (const int passes : {1, 12}) {
        SCOPED_TRACE(passes);
        TimedLine line;
        LineRecord record;
        line.answers["$016"] = {{{3, "!4400"}}, {}};
        for (int i = 0; i < passes; ++i)
            line.answers["$016"].push_back({{3, "!4400"}});
        line.answers["@0144"] = {{{3, ">"}}};
        ASSERT_EQ(ask(line, record, "$016", state).kind, Kind::Reply);
        EXPECT_EQ(ask(line, record, "$016", state).kind, Kind::Silence);
        for (int pass = 0; pass < passes; ++pass) {
            EXPECT_EQ(ask(line, record, "$016", state).kind, Kind::Reply);
            line.waitForInput(kLimit / 2);
        }
        // The lost read's reply may still come one pass after it: in the
        // shape the state came in, which the write's answer cannot have.
        EXPECT_EQ(record.openAsks(line), passes == 1 ? 1 : 0);
        const std::int64_t start = line.now();
        EXPECT_EQ(ask(line, record, "@0144", ReplyForm::withoutAddress(u'>', "") | ReplyForm::ack(), AskAgain::No)
                      .kind,
                  Kind::Reply);
        EXPECT_EQ(line.now() - start, 3);
        EXPECT_EQ(line.written.count("@0144"), 1);
    }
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
        line.answers["#011"] = {{{3, ">+02.000"}}, {{3, ">+02.000"}}};
        ASSERT_EQ(ask(line, record, "#010", reading).kind, Kind::Reply);
        ASSERT_EQ(ask(line, record, "#010", reading).kind, Kind::Silence);
        const std::int64_t silentSince = line.now();
        const ExchangeOutcome stopped =
            record.exchange(line, "#011", false, reading, stopAfter(line, silentSince + kLimit / 4));
        EXPECT_EQ(stopped.kind, Kind::Stopped);
        EXPECT_LE(line.now(), silentSince + kLimit / 4 + 40) << "the wait went on past the stop";
        EXPECT_EQ(line.written, (QStringList{"#010", "#010"}));
        // The next send still lets the line stand quiet; its answer, which
        // the lost read's could be, is asked once more.
        const ExchangeOutcome next = ask(line, record, "#011", reading);
        EXPECT_GE(line.now(), silentSince + kLimit);
        EXPECT_EQ(next.kind, Kind::Reply);
        EXPECT_EQ(next.reply, ">+02.000");
        EXPECT_EQ(line.written, (QStringList{"#010", "#010", "#011", "#011"}));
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

#pragma once
// The record of the line: which commands may still answer, in which form,
// from which address, until when; which frames came that no ask explains;
// and the one exchange step of every window that talks to a module.
//
// Every command that went unanswered within its limit may still answer: it
// is an open ask, one frame still to come, of its reply's form, from its
// module's address, on its line (the port at its line settings: a reply at
// other settings never reads as a frame).  An open ask ends
//   - when a frame comes that only it (or asks of the very same command) can
//     have sent: that is its late reply, and goes (the command counts as
//     answering in this opening);
//   - when two frames came where one was awaited: the other is its reply;
//   - LateLimits of its own limits after its own send: a reply later than
//     that is lost (the bound on lateness; see below for what it leaves);
//   - for a command whose reply is never examined (a reset, the soft INIT's
//     steps, which a module may leave unanswered by design): once the line
//     has then stood silent for a whole limit of quiet;
//   - for a command that has not answered in this opening: once its module
//     answered a later command (a module answers in order).
// After a command's first unanswered ask in a row the next send lets the
// line stand quiet for one limit (its late reply, should it come, comes
// then), unless the line stood silent already.  No other wait holds a send:
// a module that answered nothing on a line that stood silent (switched off,
// cable out) costs each command its own limit.
//
// An open ask of a command that answered in this opening is strong (a reply
// lost or late now and then, in any order): a frame of the shape the command
// answered in is doubted for it until its reply came or its bound passed.
// Any other open ask is weak (a channel with nothing wired, a command the
// module does not know): a frame it could have sent is doubted for it until
// that first doubt is settled (a module answers in order, so its reply could
// only have been that frame or one right behind it).  Once the line stood
// silent a whole quiet limit after it, it doubts only the reply to its own
// read of another channel (the next channel's reading) and a write's
// acknowledgement (asked once more, never told done from another's answer):
// any other read of its module whose reply it could be goes once, read on
// for a limit after its first frame (should the late reply come yet, it
// comes first, and the module's own behind it within a limit); but a value
// read once in an opening (ExchangeRead::once), which no later pass mends,
// is asked once more, and that answer counts.  A refusal in that doubt
// tells no write done: it is read on the same way and told as the refusal.
//
// An exchange's reply is
//   - certain: a frame of its form that no open ask of another command could
//     have sent (an earlier ask of the very same command may have: its late
//     reply tells what this ask's would, unless a write went out on the
//     line after it), with no second frame of the form right behind it;
//   - a refusal ("?" and the address), likewise;
//   - silence: nothing of the form within the limit;
//   - doubtful: the frame could be an open ask's, or two frames of the form
//     came.
// Where a frame can follow the one read (an open ask that may send one of
// its form, a line that has carried a frame nobody asked for in this opening
// or in this read, the ask that settles a doubt) the reply is judged with
// whatever arrives within a frame's time on the line and the port's
// hand-over latency after it (a port with a receive buffer hands a frame
// over whole once its last character has come, an adapter in chunks).  A clean line is not read
// on: a frame right behind the value last taken is seen by the next
// exchange, as a frame that came before the command and a reply of its
// length could have crossed the line; where the port's latency hides that
// (a pseudo-terminal, an adapter slower than a command's own time on the
// line), the next exchange whose reply it could be looks for it first.
// A doubtful reply is neither taken nor thrown away: the line is let go
// quiet (frames arriving are dropped) until no frame of its form can come
// any more (a whole limit without a frame and the bound of every strong ask
// it could be; a frame's hand-over where only weak asks could have sent it),
// and the command is asked once more; that answer counts (never two equal
// answers: a live reading changes between asks).  Doubtful again, silent,
// or not to be asked again (AskAgain::No), the exchange is Unclear: its
// value is unknown, and a write is never told done.
//
// A frame that no ask explains (another device's, noise, a reply later than
// the bound, the module's own reply behind another device's frame that was
// taken for it) makes the value last taken on the line from a reply without
// an address unknown, where the frame is of that reply's form; and the value
// last taken from a reply with its module's address, where the frame is of
// that form, from that module, right behind it (seen before the exchange
// after it is over: the module's own reply, behind a frame later than the
// bound that was taken for it).  ExchangeRead::doubted tells the window at
// once, and it shows and writes nothing from that value until it is read
// again.
//
// An exchange with an interrupt (ExchangeRead::interrupt: a window's loop
// that the user stops) looks at it in every slice of its waits: before the
// send (the quiet line) and while its reply has not begun.  While it reads
// on behind a reply it calls ExchangeRead::readingOn instead: the window's
// slice of a wait (its input, its timers once they have waited a while),
// which never ends the read.  Stopped, it sends nothing more; a quiet wait
// it cut short is still due before the next send, and a read it cut short
// leaves an open ask from its send, awaited
// until its bound whatever its command did before.
//
// What the bound leaves: a reply later than LateLimits limits that comes
// while another command's own reply is lost is taken for that command's
// reply, until that command is read again; so is the late reply of a
// command that has not answered in this opening, coming after the line
// stood silent a limit after it, where its module's next reply is lost; and
// so is another device's frame of the reply's form right before the reply
// on a clean line, until the next exchange sees the reply itself, a frame
// that no ask explains, which makes it unknown.
#include "link/Reply.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zr {

// A reply later than this many of its command's limits, counted from its own
// send, is lost.
constexpr int LateLimits = 5;

// Whether a reply of form `a` from `addressA` and one of form `b` from
// `addressB` may be the same frame (an addressless shape fits any module).
bool mayShareAFrame(const ReplyForm& a, const QString& addressA, const ReplyForm& b, const QString& addressB);

// A command sent to a module, as a search reads the line: by a window or by
// a search (answered or not: a second module at its address may answer it
// late).  Its reply comes at the baud rate it went out at (at another rate a
// receiver reads no frame), of its form; the search gives each ask its bound
// on lateness, in its own time-outs (`endsMs`).
struct SentCommand {
    QString address;  // two upper-case hex digits
    int baud = 0;
    QString command;  // the text sent, without checksum and CR
    bool checksum = false;
    ReplyForm form;
    std::int64_t sentMs = 0;  // its last send, on the line's clock
    std::int64_t endsMs = 0;  // no reply of it later than this
    // Its last ask was answered within its limit, by one frame of its form.
    bool answered = false;
};

class LineRecord {
public:
    LineRecord();
    ~LineRecord();
    LineRecord(const LineRecord&) = delete;
    LineRecord& operator=(const LineRecord&) = delete;

    // One exchange with the module at the command's address (the text's
    // second and third characters): settles the line, sends text
    // [+ checksum] + CR, reads its reply, and settles a doubt as above.
    ExchangeOutcome exchange(SerialPort& port, const QString& text, bool checksum, const ReplyForm& form,
                             const ExchangeRead& read);
    // Before a send whose answer is read some other way (raw data through a
    // converter): what waits is looked at, and a quiet wait that is due runs.
    void settle(SerialPort& port);
    // What has come on the port's line since it was last looked at: late
    // replies end their asks, and a frame that no ask explains is told to
    // `doubted` as an exchange tells it.  Where the value last taken was not
    // read on, a frame right behind it is waited for first (a frame's time
    // and the port's hand-over at most).
    void look(SerialPort& port, const std::function<void(std::uint64_t)>& doubted);
    // Whether the line has been looked at until a frame right behind the
    // value `taken` (ExchangeOutcome::taken) could no longer come, and the
    // value is still known: what the exchanges since brought was judged,
    // and what is left of that time is waited for (a frame's time and the
    // port's hand-over at most; nothing once the next exchange read its
    // reply).  False where the value was doubted (told to `doubted`), is no
    // longer the last of its kind, or the exchange after it ended before
    // that time and so the frame can no longer be told as right behind it:
    // then it is never shown.
    bool lookedBehind(SerialPort& port, std::uint64_t taken, const std::function<void(std::uint64_t)>& doubted);

    // The late reply (checksum removed) of the last send of `text` on the
    // port's line: a frame that came after its limit, within its bound, that
    // only that ask can have sent; "" when none came.  What has arrived is
    // looked at first, and a quiet wait that is due runs (the late reply
    // comes then, if it comes in time for the next send).  A write's late
    // acknowledgement counts as its acknowledgement.
    QString lateReply(SerialPort& port, const QString& text);

    // A window opened on the line: which commands answered in the last
    // opening, and which frames came that nobody asked for, tell nothing of
    // this one.
    void newOpening();

    // The search sent `c` on the port (its last send of that command at that
    // rate counts).
    void noteSearched(const SerialPort& port, const SentCommand& c);
    // What may still answer at `address` on the port at `atMs` or later, at
    // whichever rate, each ask given the bound `boundMs`: the commands the
    // windows and the searches sent there, the last send of each.
    std::vector<SentCommand> mayAnswer(const SerialPort& port, const QString& address, std::int64_t atMs,
                                       std::int64_t boundMs) const;

    // The asks open on the port's present line, for tests.
    int openAsks(const SerialPort& port) const;
    // Forgets every line's record (tests that replace every module of a bus).
    void forget();

private:
    struct Ask;
    struct Line;
    struct Doubt;
    static QString lineKey(const SerialPort& port);
    Line& line(const SerialPort& port);
    // `afterDoubt`: the ask once more that settles a doubt.
    ExchangeOutcome ask(SerialPort& port, Line& line, const QString& text, bool checksum, const ReplyForm& form,
                        const ExchangeRead& read, Doubt& doubt, bool afterDoubt);
    // Each returns false where the exchange's interrupt ended the wait.
    bool waitBeforeSend(SerialPort& port, Line& line, const QString& text, bool checksum, const ReplyForm& form,
                        const ExchangeRead& read);
    bool waitQuiet(SerialPort& port, Line& line, const ExchangeRead& read);
    bool letGoQuiet(SerialPort& port, Line& line, const QString& text, const ReplyForm& form,
                    const ExchangeRead& read, std::int64_t quietMs, bool untilNoAskCanAnswer);
    // The answer taken, at once or after a doubt: the command answered.
    static ExchangeOutcome taken(Line& line, const QString& text, const QString& reply, const ReplyForm& form,
                                 bool checksum, std::int64_t behindUntilUs);

    std::map<QString, std::unique_ptr<Line>> lines_;
    // The commands searches sent, by port number, the last send of each.
    std::map<int, std::map<QString, SentCommand>> searched_;
};

}  // namespace zr

#pragma once
// The record of the line: which commands may still answer, in which form,
// from which address, until when; and the one exchange step of every window
// that talks to a module.
//
// Every command that went unanswered within its limit may still answer: it
// is an open ask, one frame still to come, of its reply's form, from its
// module's address, on its line (the port at its line settings: a reply at
// other settings never reads as a frame).  An open ask ends
//   - when a frame comes that only it (or asks of the very same command) can
//     have sent: that is its late reply, and goes;
//   - when two frames came where one was awaited: the other is its reply;
//   - LateLimits of its own limits after its own send: a reply later than
//     that is lost (the bound on lateness; see below for what it leaves);
//   - for a command whose reply is never examined (a reset, the soft INIT's
//     steps, which a module may leave unanswered by design): once the line
//     has then stood quiet for one limit, or at once when the line was
//     silent already.
// A command whose last three asks ended without a frame is silent: it leaves
// no open ask until it answers again.  After a command's first unanswered ask
// in a row the next send lets the line stand quiet for one limit (its late
// reply, should it come, comes then).
//
// An open ask is strong when its command answered earlier in this opening of
// the window (a reply lost or late now and then): before a command goes out
// whose reply could be told from it only by its content, the line waits
// until the ask has its frame or has ended, so that the two replies never
// meet.  Any other open ask is weak (a command that has not answered in this
// opening, such as a channel with nothing wired): nothing waits for it, and
// a frame that it could have sent makes the reply doubtful.  A command that
// is not asked twice (AskAgain::No) waits for weak asks too.
//
// An exchange's reply is
//   - certain: a frame of its form that no open ask of another command could
//     have sent (an earlier ask of the very same command may have: its late
//     reply tells what this ask's would), with no second frame of the form
//     beside it (a reply without an address is read on while a frame right
//     behind it would begin: another module's frame of its shape may be
//     next to it);
//   - a refusal ("?" and the address), likewise;
//   - silence: nothing of the form within the limit;
//   - doubtful: the frame could be an open ask's, or two frames of the form
//     came.
// A doubtful reply is neither taken nor thrown away.  A frame an open ask
// could have sent: the command is asked again at once, up to three asks in
// all; two asks in a row that brought the same frame give the answer (the
// first ask's own reply may come in the next ask's read: frames alike there
// count as one).  Two frames unlike: the line is let go quiet (frames
// arriving are dropped) until no frame has come for a whole limit, and the
// command is asked once more; that answer counts.  Doubtful still, or not
// to be asked again (AskAgain::No), the exchange is Unclear: its value is
// unknown, and a write is never told done.
//
// An exchange with an interrupt (ExchangeRead::interrupt: a window's loop
// that the user stops) looks at it in every slice of its waits: before the
// send (the quiet line, a strong ask's reply, a frame's neighbour) and
// while its reply has not begun.  Stopped, it sends nothing more; a quiet
// wait it cut short is still due before the next send, and a read it cut
// short leaves an open ask from its send, awaited even for a silent command
// and never counted toward one.
//
// What the bound leaves: a reply later than LateLimits limits that comes
// while another command's own reply is lost, without a second frame beside
// it, is taken for that command's reply.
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

    // A window opened on the line: which commands answered in the last
    // opening tells nothing of this one.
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
    ExchangeOutcome ask(SerialPort& port, Line& line, const QString& text, bool checksum, const ReplyForm& form,
                        const ExchangeRead& read, Doubt& doubt);
    // Both return false where the exchange's interrupt ended the wait.
    bool waitBeforeSend(SerialPort& port, Line& line, const QString& text, const ReplyForm& form,
                        const ExchangeRead& read);
    bool letGoQuiet(SerialPort& port, Line& line, const ExchangeRead& read);
    // The answer taken, at once or after a doubt: the command answered.
    static ExchangeOutcome taken(Line& line, const QString& text, const QString& reply);

    std::map<QString, std::unique_ptr<Line>> lines_;
    // The commands searches sent, by port number, the last send of each.
    std::map<int, std::map<QString, SentCommand>> searched_;
};

// One exchange through `record`: the reply (checksum and CR removed) when it
// is certain, the refusal "?AA", else "".
QString ExchangeReply(SerialPort& port, LineRecord& record, const QString& text, bool checksum,
                      const ReplyForm& form, int limitMs, bool afterWait = false);

}  // namespace zr

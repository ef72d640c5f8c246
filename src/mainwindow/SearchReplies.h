#pragma once
// What the search heard from the address it probes, and whose reply it was.
//
// A reply is the probed address's own frame: "!AA" or "?AA" up to its CR.
// Whatever else a window holds (frames of other addresses, stray bytes, a
// frame cut off by the end of the window) is not part of it.
//
// A module answers each command it hears once, at the rate it heard it and
// at its own parity, in the framing its checksum setting takes (with the
// checksum on, a frame without a valid checksum is ignored; with it off, a
// checksummed command gets a refusal or nothing), after a delay of its own.
// It may also leave a command unanswered: one it does not know (some do not
// answer $AAP or ~AA2X041), or whose reply was lost on the line, or one it
// answers after the time-out, and a second module at the address may answer
// what the first answered, late.  A reply sent at one baud rate is no frame
// at another (a receiver reads garbage of it).  So a frame that comes within
// a command's time-out is that command's own reply unless an earlier
// command at the same rate, whose reply may still come (each ask has its
// bound on lateness: the search's own, in its time-outs, or a window's),
// could have given a frame of its form: a late name reply may be anything,
// a late protocol reply is "!AA" and one or two characters, a late reply to
// the Modbus post-send is "!AA" alone (each with a checksum when the
// module's checksum is on), a window's reply its own form.  Such a frame is
// doubted.  The earlier commands are this search's and, from the line's
// record, the last search's and any window's that may still answer.
//
// A reply is in time only when it came within the time-out of its command by
// the clock, counted from the moment the command went out: a frame read only
// once the time-out had passed may have come after it, however long the
// program's own wait ran, and is never shown to be in time.  A doubted frame,
// or one not shown in time, is settled by asking the name once more
// (main::ownName, main::settleDrafts).
//
// The log below keeps, for one address, every command the search sent and
// every frame it read, each at its time on the search's clock (the wall's;
// where the program's waits are what moves the bus, as on the simulator's
// manual clock, the sum of the waits) and at the rate it went or came at.
#include "link/LineRecord.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace zr {

// Every frame of address `aa` (two upper-case hex digits) in `bytes`, in
// order, each with its CR.  The bytes are cut into pieces at each CR; a
// piece's frame begins at a "!" or "?" that two upper-case hex digits follow.
// Stray bytes before it are skipped, and so are bytes that only look like a
// frame start: one followed by a byte that no frame holds before the CR (the
// echo of the Modbus pre-send at address 21 or 3F reads "!F0" or "?F0" and
// carries a 00 byte).  A piece whose frame carries another address holds
// none, and neither do the bytes after the last CR.
QStringList framesOf(const QString& bytes, const QString& aa);
// The first of them; "" when there is none.
QString firstFrameOf(const QString& bytes, const QString& aa);

// Whether a frame (its CR removed or not) ends in a valid checksum of the
// characters before it.
bool carriesChecksum(const QString& frame);

class AddressLog {
public:
    // The probe's commands whose replies the search reads.
    enum class Kind { Name, Protocol, PostSend };
    // A reply no later than this after its command is not in any bound.
    static constexpr long long NoBound = 1LL << 50;

    // A new address, `aa`: everything before is forgotten and the clock
    // starts at 0.  `wall` gives the wall's time in ms; without it the
    // search's clock is the sum of its waits.
    void begin(const QString& aa, std::function<long long()> wall = {});
    // The commands sent before this address's probes that may still answer
    // (their times on the wall's clock), from the line's record.
    void recall(const std::vector<SentCommand>& earlier);
    // The port is at `baud` from now on: the commands sent and the frames
    // read are at it.  Bytes of a frame unfinished at a change of rate are
    // no part of any frame after it.
    void atRate(int baud);
    int rate() const { return baud_; }
    // The port changed rate now, to `baud`, and what it hands over until
    // `oldUntil` on the search's clock may have come at the rate it left (a
    // receiver decodes each character at the rate in force when it came,
    // and the port hands it over up to its latency later); a reply at the
    // new rate is handed over no sooner than `soonestMs` after the first
    // command that goes out at it.  A read before a reply at the new rate
    // can come brings only the old rate's bytes; one that may bring both
    // makes each frame it takes part in doubted; the old rate's bytes still
    // unfinished once `oldUntil` has passed are no part of any frame.
    // Where the change reaches the line's receiver only as a link passes it
    // on (a pseudo-terminal), that link may be as late as a command and its
    // reply are: until `lateUntil` any frame at the new rate may be the rate
    // left's, late, and is doubted as one from a read that mixes the two.
    void changedRate(int baud, long long oldUntil, long long soonestMs, long long lateUntil = -1);
    // When a read is due that tells what came at the rate left (the end of
    // the old rate's hand-over); -1 when none is.
    long long readOutDue() const { return across_ ? oldUntil_ : -1; }
    // Until when a frame at the rate may be the rate left's (changedRate's
    // `lateUntil`); -1 when none may.
    long long lateUntil() const { return lateUntil_; }

    // The search's clock, in ms.
    long long now() const;
    // The search listened to the port for `ms` (a negative wait counts 0).
    void waited(long long ms);
    // What the port held when it was read now: it came since the read before.
    void read(const QString& bytes);
    // For `ms` the port's input was taken by another reader: what came then
    // is not seen, and a frame under way is lost.
    void unseen(long long ms);

    // A command of `kind` goes out now in this framing, read for `limitMs`,
    // its reply no later than `boundMs` after it; its number.
    int sent(Kind kind, bool checksum, int limitMs = 0, long long boundMs = NoBound);
    // When `command` went out, on the search's clock.
    long long sentAt(int command) const { return commands_[size_t(command)].at; }
    // The rate `command` went out at.
    int rateOf(int command) const { return commands_[size_t(command)].baud; }

    // The frames of the address that came whole at the rate of `command`
    // after it went out, in order of arrival.
    std::vector<int> framesAfter(int command) const;
    const QString& text(int frame) const { return frames_[size_t(frame)].text; }
    long long cameAt(int frame) const { return frames_[size_t(frame)].at; }
    int rateOfFrame(int frame) const { return frames_[size_t(frame)].baud; }
    // `frame` is the own reply of `command`: the command was answered.
    void take(int frame, int command);
    // Whether `frame` has the form of a reply to `command` in its framing.
    bool hasFormOf(int frame, int command) const;

    // Whether `frame`, in the window of `command`, may be the late reply of
    // an earlier command at the same rate whose bound it came within
    // (answered or not: a second module at the address may answer late): of
    // a command in its framing whose reply can have the frame's form (a
    // module with its checksum on answers a checksummed command with a
    // checksum of its own; one without it answers plain commands plainly).
    // A frame that came in a read that may also have brought what came at
    // the rate the port left is doubted too.
    bool doubted(int frame, int command) const;
    // Whether `frame` came in a read that may also have brought what came
    // at the rate the port left.
    bool mixesRates(int frame) const { return frames_[size_t(frame)].crossed; }
    // When the last command went out; -1 before the first.
    long long lastSentAt() const { return commands_.empty() ? -1 : commands_.back().at; }
    // The longest time between two commands in a row sent to the address
    // (before the command `upTo`, where it is not -1).
    long long longestSpacing(int upTo = -1) const;

    // Whether `frame` came within `limitMs` of `command` going out: the read
    // that brought it was done by then on the search's clock.
    bool inTime(int frame, int command, int limitMs) const;
    // The frames after `command` of its reply's form that came within
    // `limitMs` of it, each text once, in order of arrival.
    QStringList formsInTime(int command, int limitMs) const;

    // When the address was last heard at `baud`: the time of the read that
    // brought the last frame of the address, or the first bytes of one still
    // under way; -1 when it was not heard.  The frames taken as the own
    // replies of the commands from `command` on are left out (-1: none).
    long long lastHeardAt(int baud, int command = -1) const;
    // When the last command at `baud` whose reply may still come can answer
    // no more (-1: none): after it nothing can come at that rate.
    long long quietFor(int baud) const;
    // Whether the address at `baud` showed one module answering in time: no
    // command whose reply may still come went unanswered within its limit,
    // every frame came within the limit of the command before it and of its
    // form, one a command, and nothing was unseen.
    bool answeredOneByOne(int baud) const;
    // Whether some command's window at `baud` held two frames of the
    // address: a second module may answer what another answered.
    bool secondFrame(int baud) const;

    // The commands sent to the address, as the line's record keeps them
    // (on the wall's clock).
    std::vector<SentCommand> sentCommands() const;

private:
    struct Frame {
        QString text;
        long long at;   // the time of the read its CR came in
        int firstRead;  // the read its first byte came in
        int baud;
        int owner = -1; // the command whose own reply it is
        bool crossed = false;  // a read that brought part of it may have brought the old rate's bytes too
    };
    struct Command {
        Kind kind;
        bool checksum;
        long long at;
        int readsBefore;  // reads up to the moment it went out
        int baud;
        int limit;        // how long its reply is read for
        long long ends;   // no reply later than this
        bool answered = false;
    };
    struct Earlier {
        int baud;
        bool checksum;
        ReplyForm form;
        long long at;
        long long ends;
        bool answered;
    };
    // The frames in the window of `command`: read after it went out, before
    // the next command went out, and within its limit.
    std::vector<int> framesInWindow(int command) const;
    bool couldHaveSent(const Earlier& e, const QString& frame) const;
    // The text of a command of `kind` to the address.
    QString textOf(Kind kind) const;
    // Takes the bytes of read `index` into `pending` (and the read of each
    // byte into `reads`): each frame of the address they end is one at
    // `baud`.
    void take(const QString& bytes, QString& pending, std::vector<int>& reads, int baud, int index, long long at);

    QString aa_;
    std::function<long long()> wall_;
    long long wallOrigin_ = 0;
    long long waits_ = 0;           // the sum of the waits
    mutable long long latest_ = 0;  // the clock never goes back
    int reads_ = 0;
    int baud_ = 0;
    std::vector<Frame> frames_;
    std::vector<Command> commands_;
    std::vector<Earlier> earlier_;
    std::vector<int> unseenAt_;      // the rates at which the input was taken by another reader
    long long pendingHeardAt_ = -1;  // when the first bytes of a frame of the address still under way came
    QString pending_;                // bytes after the last CR
    std::vector<int> pendingReads_;  // the read of each of them
    // Since the last change of rate, until `oldUntil_`: what a read brings
    // may have come at `oldBaud_`, and its bytes after their last CR.
    bool across_ = false;
    int oldBaud_ = 0;
    long long oldUntil_ = 0;
    long long soonestMs_ = 0;
    long long newFrom_ = NoBound;  // no reply at the new rate is handed over before this
    QString oldPending_;
    std::vector<int> oldPendingReads_;
    std::vector<int> crossedReads_;  // the reads that may have brought bytes of both rates
    long long lateUntil_ = -1;       // until then a frame at the rate may be the rate left's
};

}  // namespace zr

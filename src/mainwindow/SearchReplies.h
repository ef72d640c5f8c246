#pragma once
// What the search heard from the address it probes, and whose reply it was.
//
// A reply is the probed address's own frame: "!AA" or "?AA" up to its CR.
// Whatever else a window holds (frames of other addresses, stray bytes, a
// frame cut off by the end of the window) is not part of it.
//
// A module answers each command it hears once, at its own line rate and
// parity, in the framing its checksum setting takes (with the checksum on, a
// frame without a valid checksum is ignored), after a delay of its own.  A
// frame that comes within a command's time-out is therefore that command's
// own reply unless an earlier command to the same address is still
// unanswered and could have been answered that late with this frame.  The
// log below keeps every command the search sent to the address and whether
// it got its own reply in time, and judges each new frame by it:
//   - Own: no unanswered command could have given it.
//   - Late: a command at the same rate and parity in the same framing went
//     unanswered before: the module there is slower than the time-out (a
//     module that answers in time answers every command it hears in time).
//   - Unsure: an unanswered command at another rate or parity, or in the
//     other framing, could have given it.  One more exchange decides (see
//     confirms()).
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace zr {

// Every frame of address `aa` (two upper-case hex digits) in `bytes`, in
// order, each with its CR.  The bytes are cut into pieces at each CR; a
// piece's frame begins at its first "!" or "?" that two upper-case hex digits
// follow, so that stray bytes before it are skipped; a piece whose frame
// carries another address, and the bytes after the last CR, hold none.
QStringList framesOf(const QString& bytes, const QString& aa);
// The first of them; "" when there is none.
QString firstFrameOf(const QString& bytes, const QString& aa);

// Whether a frame (its CR removed or not) ends in a valid checksum of the
// characters before it.
bool carriesChecksum(const QString& frame);

class AddressLog {
public:
    enum class Verdict { Own, Late, Unsure };

    // `setting` names the line rate and parity ("9600,n"); stop bits do not
    // count, a module hears both.  `frame` is a frame of the address with its
    // CR; "" when none came.
    Verdict judge(const QString& setting, bool checksum, const QString& frame) const;
    // A command sent at `setting` in this framing; `answered`: its own reply
    // came within its time-out.
    void record(const QString& setting, bool checksum, bool answered);

    // Whether a name reply judged Unsure may be confirmed by asking the name
    // once more at once (at `setting`, in this framing): the frame that comes
    // back within the time-out is taken for that command's reply.  A module
    // answers each command it hears once, in order, after the same delay, so
    // a late reply landing in the confirmation's window would have a twin,
    // one that could bring back the same frame, sent less than two time-outs
    // after the command whose late reply the first frame was.  The probe's
    // commands that could bring back the same frame are two time-outs apart
    // or more, but for a name command and its confirmation: the twin is a
    // confirmation that went unanswered, and the module that could answer
    // both late listens at that rate and parity.  So none is tried again
    // there for a frame that a module of the failed one's framing would send
    // (its replies carry a checksum, or do not).  (Two modules that share an
    // address, one late at one setting, the other at another, are not told
    // apart.)
    bool mayConfirm(const QString& setting, bool checksum, const QString& frame) const;
    void confirmationFailed(const QString& setting, bool checksum);

    void clear();

private:
    struct Command {
        QString setting;
        bool checksum;
        bool answered;
    };
    std::vector<Command> commands_;
    std::vector<std::pair<QString, bool>> failedConfirmations_;  // setting, framing
};

}  // namespace zr

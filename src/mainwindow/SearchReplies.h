#pragma once
// What the search heard from the address it probes, and whose reply it was.
//
// A reply is the probed address's own frame: "!AA" or "?AA" up to its CR.
// Whatever else a window holds (frames of other addresses, stray bytes, a
// frame cut off by the end of the window) is not part of it.
//
// A module answers each command it hears once, at its own line rate and
// parity, in the framing its checksum setting takes (with the checksum on, a
// frame without a valid checksum is ignored), after a delay of its own.  It
// may also leave a command unanswered: one it does not know (some do not
// answer $AAP or ~AA2X041), or whose reply was lost on the line.  So a frame
// that comes within a command's time-out is that command's own reply unless
// an earlier command of the same kind (a name command for a name frame, a
// protocol command for a protocol frame) went unanswered and could have
// given this frame late: a module of that command's framing would send it.
// The log below keeps every name and protocol command the search sent to the
// address, and whether it got its own reply in time.  A doubted frame is
// confirmed by sending its command once more at once (see mayConfirm()).
#include <QString>
#include <QStringList>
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
    // The probe's commands whose replies the search reads.
    enum class Kind { Name, Protocol };

    // Whether `frame` (of the address, with its CR), in the window of a
    // `kind` command sent in this framing, may be the late reply of an
    // earlier `kind` command that went unanswered, at any rate, parity or
    // stop bits: a command in the same framing could have given any frame; a
    // module with its checksum on answers a checksummed command with a
    // checksum of its own, and one without it answers plain commands plainly
    // (a checksummed one, if at all, with a refusal).
    bool doubted(Kind kind, bool checksum, const QString& frame) const;
    // A `kind` command sent at `setting` (rate and parity, "9600,n": a
    // module hears both stop bits) in this framing; `answered`: its own reply
    // came within its time-out.
    void record(Kind kind, const QString& setting, bool checksum, bool answered);

    // Whether a doubted frame may be confirmed by sending its command once
    // more at once, at `setting` in this framing: the frame that comes back
    // within the time-out, counted by the clock from the moment the command
    // went out, is taken for that command's reply.
    //
    // The command's window and the confirmation's are back to back, each one
    // time-out long.  A module answers each command it hears once, in order,
    // after the same delay; so a late reply landing in the confirmation's
    // window with the frame the first window held would have a twin: a
    // command of the same kind that the same module heard, sent less than two
    // time-outs after the command whose late reply the first frame was.
    // Commands of one kind to one address are two time-outs apart or more
    // (the probe's other command lies between them), but for a command and
    // its confirmation: the twin is a confirmation of that kind that went
    // unanswered, heard by a late module together with its command.  So after
    // a failed confirmation none of its kind is tried again at its rate and
    // parity for a frame that a module of its framing would send (its replies
    // carry a checksum, or do not), nor in its framing.  Where an earlier
    // command of its kind had gone unanswered at that rate and parity in that
    // framing, the module there may be that late one, and its two late
    // replies may land in any later pair of windows, at whatever rate and
    // parity the search has gone on to: there the rule holds everywhere.
    // (Elsewhere the doubted frame came from a module at another setting,
    // and one at the confirmation's setting that heard both would be a second
    // module at the address: two modules that share an address, one of them
    // late, are not told apart.)
    bool mayConfirm(Kind kind, const QString& setting, bool checksum, const QString& frame) const;
    // Its command asked once more at `setting` in this framing brought none
    // of the doubted frames back in time; called before that command is
    // recorded.
    void confirmationFailed(Kind kind, const QString& setting, bool checksum);

    void clear();

private:
    struct Command {
        Kind kind;
        QString setting;
        bool checksum;
        bool answered;
    };
    struct Failed {
        Kind kind;
        QString setting;
        bool checksum;
        bool everywhere;
    };
    std::vector<Command> commands_;
    std::vector<Failed> failedConfirmations_;
};

}  // namespace zr

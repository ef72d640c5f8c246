#pragma once
// What the search heard from the address it probes, and whose reply it was.
//
// A reply is the probed address's own frame: "!AA" or "?AA" up to its CR.
// Whatever else a window holds (frames of other addresses, stray bytes, a
// frame cut off by the end of the window) is not part of it.
//
// A module answers each command it hears once, at its own line rate and
// parity, in the framing its checksum setting takes (with the checksum on, a
// frame without a valid checksum is ignored; with it off, a checksummed
// command gets a refusal or nothing), after a delay of its own.  It may also
// leave a command unanswered: one it does not know (some do not answer $AAP
// or ~AA2X041), or whose reply was lost on the line.  So a frame that comes
// within a command's time-out is that command's own reply unless an earlier
// command went unanswered that could have given a frame of its form: a late
// name reply may be anything, a late protocol reply is "!AA" and one or two
// characters, a late reply to the Modbus post-send is "!AA" alone (each with
// a checksum when the module's checksum is on).  Such a frame is doubted,
// and confirmed by sending the command once more at once.
//
// The log below keeps, for one address, every command the search sent and
// every byte it read, each at its time on two clocks: the time the search has
// waited on the port since it began the address, and the time by the wall.
// A module's delay counts against the second; the first is what it counts
// against where waits are all that moves the bus (the simulator's manual
// clock), and what the program's work between its waits does not stretch.
// Each read covers the time since the read before it; together the reads
// cover the whole time, but for the Modbus pre-send, whose reply the Modbus
// panel takes (unseen).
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

    // A new address, `aa`: everything before is forgotten and the clocks
    // start at 0.  `wall` gives the wall's time in ms; without it the wall's
    // clock is the search's.
    void begin(const QString& aa, std::function<long long()> wall = {});

    // The search's clock, in ms.
    long long now() const { return now_[Waits]; }
    // The search listened to the port for `ms` (a negative wait counts 0).
    void waited(long long ms);
    // What the port held when it was read now: it came since the read before.
    void read(const QString& bytes);
    // For `ms` the port's input was taken by another reader: what came then
    // is not seen, and a frame under way is lost.
    void unseen(long long ms);

    // A command of `kind` goes out now at `setting` (rate and parity,
    // "9600,n": a module hears both stop bits) in this framing; its number.
    int sent(Kind kind, const QString& setting, bool checksum);
    // The search stops listening for the last command's reply now: what
    // comes from here on came after its window.
    void closeWindow() { closeLastCommand(); }

    // The frames of the address that came whole after `command` went out, in
    // order of arrival.
    std::vector<int> framesAfter(int command) const;
    const QString& text(int frame) const { return frames_[size_t(frame)].text; }
    // `frame` is the own reply of `command`: the command was answered.
    void take(int frame, int command);
    // Whether `frame` has the form of a reply to `command` in its framing.
    bool hasFormOf(int frame, int command) const;

    // Whether `frame`, in the window of `command`, may be the late reply of
    // an earlier command that went unanswered: of a command in its framing
    // whose reply can have the frame's form (a module with its checksum on
    // answers a checksummed command with a checksum of its own; one without
    // it answers plain commands plainly).
    bool doubted(int frame, int command) const;

    // Whether the replies of one module slower than the time-out, at one
    // delay, could have given both `first` (the doubted frame) and `second`
    // (the same frame in the confirmation's window).
    //
    // Such a module listens at one rate and parity, in one framing, and
    // answers every command of one kind that it hears there with the same
    // frame, each after the same delay, later than that command's own window.
    // The two frames are its replies to two commands of that kind that went
    // unanswered there (one answered in time means a module answering in
    // time there, and two modules that share an address, one of them late,
    // are not told apart).  At that delay each of its replies to such a
    // command lands in a read that holds that frame, not taken for a
    // command's own reply, unless the reply is still to come or fell where
    // the search did not read; and every frame that no command took for its
    // own reply is one of its replies (to a command of a kind whose reply has
    // that form), for it is the one thing on the bus that went wrong.  Where
    // no rate and parity, framing and delay give that, the confirmation
    // stands: neither a late module at another setting, nor a stray frame,
    // nor one lost reply hides a module that answers in time at its own.
    //
    // It is judged on each clock, and could where it could on either.  On
    // the search's clock its replies fall up to `waitsSlackMs` either way of
    // where they are due (the clock counts whole milliseconds, and not the
    // program's work between its waits); on the wall's, never earlier, and
    // up to `wallSlackMs` later (a module's delay wavers, a serial adapter
    // hands bytes on in bursts, a busy machine reads them late).
    //
    // Where one could, `sources` (when given) gets each rate and parity,
    // framing and kind of command at which one could.
    struct LateSource {
        QString setting;
        bool checksum;
        Kind kind;
        bool operator==(const LateSource&) const = default;
    };
    bool lateModuleCouldGive(int first, int second, int waitsSlackMs, int wallSlackMs,
                             std::vector<LateSource>* sources = nullptr) const;

    // How much longer, in ms, to wait before the name is asked once more
    // after `command`, so that on each clock the time between the two stands
    // `marginMs` or more apart from the time between any two unanswered
    // commands of the `sources`: a late module answers two commands that
    // stand as far apart as its two replies, so none of them answers the new
    // one as a module answering in time would.  0 when now will do.
    long long pauseToAskAgain(int command, const std::vector<LateSource>& sources, int marginMs) const;

private:
    enum Clock { Waits = 0, Wall = 1 };
    struct Read {
        long long from[2];  // the read covers (from, to] on each clock
        long long to[2];
        bool seen;
        bool uncertain = false;  // a frame may have been cut before it
    };
    struct Frame {
        QString text;
        int read;       // the read its CR came in
        int firstRead;  // the read its first byte came in
        int owner = -1; // the command whose own reply it is
    };
    struct Command {
        Kind kind;
        QString setting;
        bool checksum;
        long long at[2];
        int readsBefore;               // reads up to the moment it went out
        long long closedAt[2] = {-1, -1};  // when the next command or unseen time began
        bool answered = false;
    };

    long long wallNow() const;
    void closeLastCommand();
    long long ownEnd(const Command& c, int clock) const { return c.closedAt[clock] < 0 ? now_[clock] : c.closedAt[clock]; }
    // The reads whose time on `clock` meets (from, to]: [first, end).
    std::pair<int, int> readsAt(int clock, double from, double to) const;
    // How much earlier and how much later than it is due a reply may seem
    // to come on a clock.
    struct Slack {
        double early;
        double late;
    };
    bool couldGive(int clock, int first, int second, Slack slack, std::vector<LateSource>* sources) const;
    // Whether a module hearing the commands `heard`, answering each after
    // `delay` (as far off as `slack`) on `clock`, those of `kind` with
    // `frame`, gives that frame wherever its reply to one of them that went
    // unanswered falls, and could have given every frame that no command got
    // for its own reply.
    bool explains(int clock, const std::vector<int>& heard, Kind kind, bool checksum, double delay,
                  const QString& frame, Slack slack) const;

    QString aa_;
    std::function<long long()> wall_;
    long long wallOrigin_ = 0;
    long long now_[2] = {0, 0};
    std::vector<Read> reads_;
    std::vector<Frame> frames_;
    std::vector<Command> commands_;
    QString pending_;               // bytes after the last CR
    std::vector<int> pendingReads_; // the read of each of them
    bool sentSinceRead_ = false;
    bool cut_ = false;              // bytes under way were lost
};

}  // namespace zr

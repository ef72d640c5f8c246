#pragma once
// Modules that answer as real ones sometimes do on a real line: another
// address's whole frame arrives before the module's own reply (every time),
// the line changes a reply's bytes (a character lost, a checksum spoilt or
// missing), or the module answers one command late and the commands after
// it no sooner (a module answers in order).  The simulator's own per-command
// faults (sim/LineFaults.h, sim::Module::addReplyFault) do the rest.
//
//     foreigntest::LineFaults& line = foreigntest::lineFaults(module);
//     line.foreignFirst["$016"] = "!02+03.000";         // module 02's frame first
//     line.rewrite["%01*"] = foreigntest::spoilChecksum();  // every WriteConfiguration's ack
//     foreigntest::LateOnce late(sim.bus, module, "$0160", 700);  // on the clock it needs
//     foreigntest::LateIntoNextRead held(module, "@01RH");  // inside the next command's read
//
// The foreign frames and the line's changes ride on the module's garble knob
// (sim::Module::setGarbleWith), so they work with every family and with
// simtest::Scripted replies; the lateness is the simulator's
// (sim::ReplyFault::late).
// Commands are named as the module handled them (address included, checksum
// and CR removed); a name ending in "*" names every command that begins
// with the rest.
#include "link/Link.h"
#include "sim/Bus.h"
#include "sim/LineFaults.h"
#include "tests/support/SimFixtures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace foreigntest {

// Whether `key` names the command `text` (sim::namesCommand).
inline bool names(const QString& key, const QString& text) { return sim::namesCommand(key, text); }

// A frame as a module whose checksum is `on` sends it: text, checksum, CR.
using sim::frameOf;

// A change the line makes to a reply's bytes (checksum and CR included).
using Rewrite = std::function<QByteArray(const QByteArray&)>;

// The character at `index` (counted from 0) lost on the line.
inline Rewrite losing(int index)
{
    return [index](const QByteArray& bytes) {
        QByteArray out = bytes;
        if (index >= 0 && index < out.size())
            out.remove(index, 1);
        return out;
    };
}

// The reply's two checksum digits (those before its CR) lost.
inline Rewrite droppingChecksum()
{
    return [](const QByteArray& bytes) {
        if (bytes.size() < 3 || !bytes.endsWith('\r'))
            return bytes;
        return bytes.left(bytes.size() - 3) + '\r';
    };
}

// The reply's two checksum digits one more than they should be ("1D" -> "1E").
inline Rewrite spoilChecksum()
{
    return [](const QByteArray& bytes) {
        if (bytes.size() < 3 || !bytes.endsWith('\r'))
            return bytes;
        bool ok = false;
        const int sum = bytes.mid(bytes.size() - 3, 2).toInt(&ok, 16);
        if (!ok)
            return bytes;
        return bytes.left(bytes.size() - 3) + QByteArray::number((sum + 1) & 0xFF, 16).rightJustified(2, '0').toUpper()
               + '\r';
    };
}

// No reply at all (the line lost it whole).
inline Rewrite losingAll()
{
    return [](const QByteArray&) { return QByteArray(); };
}

// The faults of one module's line, attached to the module by lineFaults().
struct LineFaults {
    // The whole frame of another module (text without checksum and CR,
    // framed as this module frames its own) arrives before the reply to the
    // command, in the same reply.
    std::map<QString, QString> foreignFirst;
    // The line's change to the bytes of the reply to the command.
    std::map<QString, Rewrite> rewrite;

    // The next reply to `command` is held back, once, and comes just before
    // the module's next reply, in the same delivery: after the whole limit
    // of its own read and after the quiet wait the program keeps before its
    // next command to the module, inside that command's read.  Late by more
    // than two limits and less than three, counted in the program's own
    // exchanges, not on a clock: however slow the machine, it lands there.
    void lateIntoNextRead(const QString& command) { hold_ << command; }
    // How many of the held replies asked for have not come yet.
    int heldRepliesPending() const { return int(hold_.size()) + (held_ ? 1 : 0); }

    // The module's reply to its last command as the line delivers it.
    QByteArray deliver(sim::Module& m, const QByteArray& own)
    {
        if (m.handled().isEmpty())
            return own;
        const QString text = m.handled().last();
        QByteArray bytes = own;
        for (const auto& [key, change] : rewrite)
            if (names(key, text)) {
                bytes = change(bytes);
                break;
            }
        for (const auto& [key, foreign] : foreignFirst)
            if (names(key, text)) {
                bytes.prepend(frameOf(foreign, m.activeChecksum()));
                break;
            }
        if (held_) {
            bytes.prepend(*held_);
            held_.reset();
        }
        for (qsizetype i = 0; i < hold_.size(); ++i) {
            if (names(hold_[i], text)) {
                hold_.removeAt(i);
                held_ = bytes;
                return {};
            }
        }
        return bytes;
    }

private:
    QStringList hold_;
    std::optional<QByteArray> held_;
};

// Attaches a line with faults to the module (its garble knob); the faults
// live as long as the module keeps that knob.
inline LineFaults& lineFaults(sim::Module& m)
{
    auto faults = std::make_shared<LineFaults>();
    m.setGarbleWith([faults, &m](const QByteArray& own) { return faults->deliver(m, own); });
    return *faults;
}

// A reply this late comes after the limit of every read of the dialogs
// (500 ms; 650 ms for a few).
inline constexpr int kBeyondEveryLimitMs = 700;

// The module's reply to `command` comes `lateMs` after its frame, once (0:
// in the bus's usual time), and its replies to the frames after it no sooner
// (the module answers in order: sim::ReplyFault::late), counted on the clock
// that makes the test independent of the machine's speed.  Beyond every
// limit, the manual clock: the lateness counts against the dialog's own
// waits (on the real clock a machine slow between the frame and its read
// would see the reply in time).  Within the limit, the real clock, on which
// the read's limit runs too (the manual clock leaves out the machine's time
// between the waits).  Lives as long as the test needs the clock.
class LateOnce {
public:
    LateOnce(sim::Bus& bus, sim::Module& module, const QString& command, int lateMs) : module_(module)
    {
        if (lateMs >= kBeyondEveryLimitMs)
            manual_.emplace(bus);
        if (lateMs > 0)
            module.addReplyFault(sim::ReplyFault::late(command, lateMs));
    }
    LateOnce(const LateOnce&) = delete;
    LateOnce& operator=(const LateOnce&) = delete;
    // Whether the late reply was asked for (its command was sent).
    bool came() const { return module_.replyFaultsLeft(sim::ReplyFault::Kind::Late) == 0; }

private:
    sim::Module& module_;
    std::optional<simtest::WaitsMoveTheBus> manual_;
};

// The module's reply to `command` held back once and delivered inside the
// read of the module's next command (LineFaults::lateIntoNextRead): more
// than two limits late on any machine, whatever its load.
class LateIntoNextRead {
public:
    LateIntoNextRead(sim::Module& module, const QString& command) : faults_(lineFaults(module))
    {
        faults_.lateIntoNextRead(command);
    }
    LateIntoNextRead(const LateIntoNextRead&) = delete;
    LateIntoNextRead& operator=(const LateIntoNextRead&) = delete;
    // Whether the held reply has come (its command was sent, and the next).
    bool came() const { return faults_.heldRepliesPending() == 0; }

private:
    LineFaults& faults_;
};

// The frames of transcript entries as the program framed them: settings, CR
// and (with `checksum`) a right checksum removed.  A frame whose checksum is
// not right is kept whole, after "bad checksum: ".
inline QStringList bodiesOf(const QStringList& transcript, bool checksum)
{
    QStringList out;
    for (const QString& e : transcript) {
        QString f = e.section('|', 1);
        if (f.endsWith('\r'))
            f.chop(1);
        if (checksum) {
            const QString bare = f.left(f.size() - 2);
            f = zr::AddChecksum(bare) == f ? bare : "bad checksum: " + f;
        }
        out << f;
    }
    return out;
}

// The bodies that begin with one of `prefixes`.
inline QStringList bodiesStarting(const QStringList& transcript, bool checksum, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& f : bodiesOf(transcript, checksum))
        for (const QString& p : prefixes)
            if (f.startsWith(p)) {
                out << f;
                break;
            }
    return out;
}

// Whether `all` holds every entry of `part` in the same order (with others
// between them): the frames of a flow on a clean line, all of them sent on
// a line that made a reply doubtful, where asking once more adds frames.
inline bool keepsInOrder(const QStringList& all, const QStringList& part)
{
    qsizetype at = 0;
    for (const QString& f : part) {
        at = all.indexOf(f, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

inline const char* checksumName(bool checksum) { return checksum ? "checksum on" : "checksum off"; }

}  // namespace foreigntest

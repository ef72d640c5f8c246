#pragma once
// What a real RS-485 line does to a reply now and then, per command and for
// the whole line.
//
// Per command (Module::addReplyFault), the module's reply to the command:
//   - lost:         the module acts on the command (a SetProtocol is stored,
//                   an address changes) and its reply never reaches the PC;
//   - late by N ms: it falls due N ms after its frame; the module answers in
//                   order, so its replies to the frames after it come no
//                   sooner than it (right after it when they would be due
//                   before);
//   - next first:   it is held until the module's reply to a later command
//                   has gone out and then follows it at once; or, with N ms,
//                   it falls due N ms after its frame and the replies after
//                   it do not wait for it (out of order);
//   - foreign first: another module's whole frame (its text without checksum
//                   and CR, framed as this module frames its own) comes
//                   just before it, in the same read.
// A command is named as the module handled it: address included, checksum
// and CR removed ("$01P0", "@01RH"); a name ending in "*" names every command
// that begins with the rest ("$016*", "%01*").  A fault takes `times`
// replies (once by default; 0 = every reply to the command), from the first
// one after the `after` replies it lets pass; a reply takes at most one fault
// of each kind, the first added that names it.
//
// For the whole line (Bus::setSeededLine), a seeded line: of every
// `loseEvery` replies on the bus one is lost, of every `delayEvery` one is
// late by an amount in [minMs, maxMs], of every `swapEvery` one waits until
// its module's next reply has gone out (the two come swapped), of every
// `foreignEvery` one comes right behind another module's frame of its own
// form (foreignOfForm); which one, by how much and which frame follow from
// the seed alone, so a run repeats itself exactly (also on the bus's manual
// clock).
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sim {

// Whether `name` names the command `text` (see above).
bool namesCommand(const QString& name, const QString& text);

// A frame as a module whose checksum is `checksum` sends it: text, checksum, CR.
QByteArray frameOf(const QString& text, bool checksum);

// Another module's frame of the same form as the reply `reply` (checksum and
// CR included when `checksum`): the same first character, length, signs and
// points, every decimal digit another decimal digit and every letter A-F
// another letter A-F, `pick` choosing which (a different frame for a
// different pick); framed with the checksum when on.  Empty for a frame
// with no digit to change, or one that is not an ASCII frame.
QByteArray foreignOfForm(const QByteArray& reply, bool checksum, std::uint32_t pick);

struct ReplyFault {
    enum class Kind { Lose, Late, NextFirst, ForeignFirst };

    Kind kind = Kind::Lose;
    QString command;  // as the module handled it; "*" at the end names a prefix
    int ms = 0;       // Late: the delay; NextFirst: the delay, 0 = until the next reply has gone out
    QString foreign;  // ForeignFirst: the other module's frame text
    int times = 1;    // replies it takes; 0 = every reply to the command
    int after = 0;    // replies to the command it lets pass before it takes one

    static ReplyFault lose(const QString& command, int times = 1) { return {Kind::Lose, command, 0, {}, times}; }
    static ReplyFault late(const QString& command, int ms, int times = 1)
    {
        return {Kind::Late, command, ms, {}, times};
    }
    static ReplyFault nextFirst(const QString& command, int ms = 0, int times = 1)
    {
        return {Kind::NextFirst, command, ms, {}, times};
    }
    static ReplyFault foreignFirst(const QString& command, const QString& frameText, int times = 1)
    {
        return {Kind::ForeignFirst, command, 0, frameText, times};
    }
};

// How a module's reply to one frame goes on the line, as its faults say.
struct ReplyTiming {
    QString command;      // the command text the module handled
    bool lost = false;    // made and lost
    int lateMs = 0;       // late in order; 0 = not
    bool held = false;    // next first
    int heldMs = 0;       // next first after these ms; 0 = until the next reply has gone out
};

struct SeededLine {
    std::uint32_t seed = 1;
    int loseEvery = 0;    // one reply in this many is lost; 0 = none
    int delayEvery = 0;   // one reply in this many is late; 0 = none
    int minMs = 0;        // a late reply's delay, from its frame, in [minMs, maxMs]
    int maxMs = 0;
    // A late reply holds back the module's replies after it (a module
    // answers in order); off: they come in their usual time, before it.
    bool inOrder = true;
    int swapEvery = 0;    // one reply in this many waits for its module's next reply; 0 = none
    int foreignEvery = 0; // one reply in this many comes behind a foreign frame of its form; 0 = none
};

// One reply as the bus handled it (Bus::lineLog).
struct LineRecord {
    int address = 0;      // the module's address when it answered
    QString command;      // the command it answered (empty for a Modbus frame)
    QByteArray reply;     // its bytes, checksum and CR included (a foreign frame first included)
    bool lost = false;    // never reached the PC
    bool held = false;    // held for the module's next reply
    int delayMs = 0;      // from its frame to when it fell due (held until the next reply: that reply's delay)
    QByteArray foreign;   // the foreign frame the seeded line put right before it, when it did
    std::int64_t heardAtMs = 0;  // the bus's time when the module heard its frame (ms of the bus's clock)
};

}  // namespace sim

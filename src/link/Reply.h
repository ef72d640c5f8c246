#pragma once
// What counts as a module's reply to one command, and reading it.
//
// A module answers a command with one frame: a prefix ("!", ">"), for most
// replies the module's address, the reply's fields, with the checksum on two
// checksum digits, then CR.  What arrives after a send may hold more than
// that: another module's frame, a late reply to an earlier command, a frame
// that lost or gained a character on the line.  A frame counts as this
// module's reply to this command only when
//   - with the checksum on, it ends in its right checksum;
//   - it carries this module's address, where its form has one;
//   - it has exactly its form, ending where the form ends;
// or when it is the module's refusal: "?" and its address.  Anything else is
// passed over, and the read goes on within the same limit.  The reply is
// handed on without checksum and CR.
#include "platform/SerialPort.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace zr {

// Whether `text` is exactly as long as `pattern` and each character fits
// the pattern's character at the same place:
//   '9'  a decimal digit
//   'X'  a hexadecimal digit, either case
//   'U'  a hexadecimal digit in upper case (0-9, A-F)
//   'S'  a sign, "+" or "-"
//   '?'  any character
//   '\\' the next character stands for itself ("\\9" a nine)
//   any other character stands for itself.
bool fitsPattern(const QString& text, const QString& pattern);
// The pattern that only `text` fits (a channel digit a reply repeats).
QString literalPattern(const QString& text);

// The form of a reply, without checksum and CR: one shape, or several that
// the module may choose between (form | form).
struct ReplyForm {
    struct Shape {
        // The reply's first character: '!' or '>'.
        QChar prefix;
        // The module's address (two upper-case hex digits) follows the prefix.
        bool address;
        // What follows the prefix and address: a pattern as for fitsPattern,
        // "" for nothing; a single "*" takes any text (also none), for the
        // replies whose rest the module chooses (a name).
        QString body;
    };
    std::vector<Shape> shapes;
    // Unchecked: any frame that begins with "!" or ">" fits, whatever
    // follows (only its checksum is looked at).
    bool checked = true;
    // Whether the program acts on the reply.  A command whose reply it never
    // examines (SendT20, SendI, SendRS, SendRB) may go unanswered by
    // design: left unanswered, it leaves the quiet wait but no doubt on the
    // next replies.
    bool examined = true;

    // "!" and the address, nothing after: the acknowledgement of a write.
    static ReplyForm ack();
    // "!", the address, then `body`.
    static ReplyForm withAddress(const QString& body);
    // `prefix`, no address, then `body`.
    static ReplyForm withoutAddress(QChar prefix, const QString& body);
    // "!" and the address, then any text (a name, a version).
    static ReplyForm anyText();
    // Whatever comes up to a CR, not examined (a command whose answer the
    // program does not read, such as the Modbus post-send).
    static ReplyForm unchecked();
    // The acknowledgement of a command whose reply the program only shows
    // (see `examined`).
    static ReplyForm unexaminedAck();

    // Either form.
    ReplyForm operator|(const ReplyForm& other) const;
    // Whether `data` (checksum and CR removed) is a reply of this form from
    // the module at `address`.
    bool fits(const QString& data, const QString& address) const;
};

// The reply in one frame (the text before its CR) for a command to the
// module at `address` (two hex digits): the frame without its checksum when
// it is this module's reply of `form` or its refusal ("?" + address), else
// nothing.  A frame may be preceded by bytes that are no part of it (noise,
// a binary echo): every place where a reply could begin is tried.
std::optional<QString> replyInFrame(const QString& frame, const QString& address, bool checksum,
                                    const ReplyForm& form);

// What one read after a send brought.
struct ReplyRead {
    std::optional<QString> reply;  // this module's reply, checksum and CR removed
    bool heard = false;            // whether any byte arrived meanwhile
    // Whether a whole frame came that may be this module's answer, unusable
    // as it is (cut short, garbled, of another form): the module has
    // answered, and nothing more of it is on its way.
    bool answered = false;
    // Whether a whole frame of this module came that may be the late reply
    // of an earlier unanswered command (of a form that command's reply also
    // has): it gave no value, and that command has now answered.
    bool lateCame = false;
};

// Reads frame after frame until one is this module's reply to this command
// (see replyInFrame) or `limitMs` passed; a frame of any other kind is
// dropped.  Blocks on the port as ReadUntil does.  With `doubted`, the
// forms of an earlier command of this module that went unanswered: the
// first whole frame of this module that fits them (or is a refusal) may be
// that command's late reply, and gives no value (ReplyRead::lateCame); the
// read goes on for this command's own.
ReplyRead ReadReply(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int limitMs,
                    const ReplyForm* doubted = nullptr);
// The fixed-wait read: WaitMs(ms), then this module's reply among the whole
// frames that have arrived (`doubted` as for ReadReply).
ReplyRead ReadReplyAfterWait(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int ms,
                             const ReplyForm* doubted = nullptr);

// The line's memory, module by module, of a command that went unanswered:
// its reply may still come, and must not be taken for the next command's.
// After such an exchange (no whole frame of this module came: silence, a
// frame cut off, or only other modules' frames) the module is marked, and
// the mark stays until a whole frame of this module has come.  The next
// exchange with it lets the line go quiet first: it drops what arrives until
// one limit of the unanswered command has passed (or a frame of the module,
// the late reply, has come), then sends.  While the mark stands, a frame of
// a form the unanswered command's reply also has gives no value: it may be
// that late reply.  Against a module that has gone silent the quiet wait is
// paid once: after a quiet wait that heard nothing, a later command that
// hears nothing either leaves no wait behind it, until something is heard
// again.  A module that answers never waits, and never loses a reply.  Each
// module has its own mark: one module's silence neither spares nor costs
// another module anything.
class LateReplyGuard {
public:
    // A module is its address on one port at one line setting (a reply at
    // other settings never reads as a frame).
    // Before a send to the module at `address`.
    void settle(SerialPort& port, const QString& address);
    // The forms that a reply from the module at `address` to the command
    // `text` may not be taken in (those of its unanswered commands' replies),
    // or nothing.  A late reply to the very same command tells what the
    // reply to this one would: no doubt when that is all that went
    // unanswered.
    const ReplyForm* doubted(const SerialPort& port, const QString& address, const QString& text) const;
    // After the read of an exchange with the module at `address` whose
    // command `text` has its reply in `form`.
    void ended(const SerialPort& port, const QString& address, const QString& text, const ReplyForm& form,
               const ReplyRead& read, int limitMs);

    // A module dialog opens from a row after the opening's own waits: what
    // an earlier opening left unanswered has had those waits, and the quiet
    // wait still to come, to arrive and be dropped; its replies' forms are
    // no longer doubted.
    void newOpening();

private:
    static QString moduleKey(const SerialPort& port, const QString& address);
    struct Mark {
        std::optional<ReplyForm> unanswered;       // the unanswered replies' forms
        QStringList commands;                      // and their commands
        std::optional<std::int64_t> quietUntilMs;  // the next send waits until then
        bool silent = false;                       // a quiet wait heard nothing
    };
    std::map<QString, Mark> modules_;
};

// One exchange with the module at the command's address (the text's second
// and third characters): settles the line, sends text [+ checksum] + CR and
// reads its reply (until CR within `limitMs`, or after a fixed wait of
// `limitMs` when `afterWait`).  "" when no reply of the form came.
QString ExchangeReply(SerialPort& port, LateReplyGuard& guard, const QString& text, bool checksum,
                      const ReplyForm& form, int limitMs, bool afterWait = false);

}  // namespace zr

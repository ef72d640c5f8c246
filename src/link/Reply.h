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
#include <functional>
#include <map>
#include <memory>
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

// What one read after a send brought (ReadReply, ReadReplyAfterWait).
struct ReplyRead {
    std::optional<QString> reply;  // this module's reply, checksum and CR removed
    bool heard = false;            // whether any byte arrived meanwhile
    // Whether a whole frame came that may be this module's answer, unusable
    // as it is (cut short, garbled, of another form).
    bool answered = false;
};

// Reads frame after frame until one is this module's reply to this command
// (see replyInFrame) or `limitMs` passed by the line's time; a frame of any
// other kind is dropped.  Blocks on the port as ReadUntil does.  It knows
// nothing of earlier commands: the dialogs read through LineRecord (link/LineRecord.h).
ReplyRead ReadReply(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int limitMs);
// The fixed-wait read: WaitMs(ms), then this module's reply among the whole
// frames that have arrived.
ReplyRead ReadReplyAfterWait(SerialPort& port, const QString& address, bool checksum, const ReplyForm& form, int ms);

// What one exchange with a module brought.
struct ExchangeOutcome {
    enum class Kind {
        Reply,    // this module's answer to this command, of its form
        Refusal,  // "?" and its address
        Silence,  // nothing of the form came within the limit
        Unclear,  // frames came that could not be told from other commands' replies, also when asked once more
        Stopped,  // ExchangeRead::interrupt ended the exchange before its answer was read
    };
    Kind kind = Kind::Silence;
    QString reply;  // Reply and Refusal: the frame without checksum and CR
    // A Reply that carries a value (a reading, a digital state, a setting):
    // the number the line's record gave the value, so that a frame that no
    // ask explains, coming later, can tell that it may have been another's
    // (ExchangeRead::doubted); 0 for any other outcome.
    std::uint64_t taken = 0;
    // Whether that value came with the module's address: such a value is
    // doubted only by a frame of its form from its module right behind it.
    bool takenAddressed = false;

    // The reply or the refusal "?AA", else "".
    QString answer() const { return kind == Kind::Reply || kind == Kind::Refusal ? reply : QString(); }
};

// Whether a command may be asked once more when its answer is in doubt:
// a read, or a write that repeated changes nothing further.  A write that
// may have moved the module (a new address) or is not harmless twice (a
// clear, a reset) is not repeated; what it did is read back, or stays
// unclear.
enum class AskAgain { Yes, No };

// How one exchange reads its reply.
struct ExchangeRead {
    int limitMs = 500;
    // Until the reply (or the limit) by default; after the fixed wait of
    // `limitMs` (WaitMs, window events processed) when set.
    bool afterWait = false;
    AskAgain again = AskAgain::Yes;
    // A value read once in an opening (a setting, the DI logic, a
    // configuration, a protocol, a company code, an output's setting): its
    // reply is never taken from a frame that another command of its module,
    // left silent, may still have sent; the command is asked once more and
    // that answer counts.  A reading of a loop is read again next pass.
    bool once = false;
    // When set, it is called in every slice of the exchange's waits for the
    // line (before a send, and while a reply has not begun) in place of a
    // repaint; once it returns true the exchange ends there (Stopped):
    // nothing more is sent, and a command already sent stays awaited, its
    // reply may still come.
    std::function<bool()> interrupt = {};
    // When set, it is called in every slice of the read-on behind a reply
    // (which is never cut short) in place of a repaint: the window's slice
    // of a wait, as `interrupt`'s (its input acts, its timers run once they
    // have waited a while, what needs the line waits its turn), but it never
    // ends the read: a loop's stop is seen at the exchange's next wait.
    std::function<void()> readingOn = {};
    // When set, it is called as soon as a frame that no ask explains shows
    // that a value taken on the line (the number of its
    // ExchangeOutcome::taken) may have been another's: the last one taken
    // without an address, by a frame of its form; the last one taken with
    // its module's address, by a frame of its form from its module right
    // behind it (the module's own reply came after another's frame).  That
    // value is unknown until it is read again.
    std::function<void(std::uint64_t taken)> doubted = {};
};

// The whole frames at the start of `pending` (each without its CR); they are
// removed from it, and a cut-off last frame stays.
QStringList takeFrames(QString& pending);
// Whether a frame (the text before its CR) may be one of the module's at
// `address`: something came, and it is not plainly another module's.
bool mayBeModulesFrame(const QString& frame, const QString& address);

}  // namespace zr

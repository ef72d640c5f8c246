#pragma once
// The reader tables of the RTD, H-line and per-channel input dialogs: each
// reader's reply spoilt on its way, with the module's checksum off and on.
//
// For one command the module's reply arrives
//   - a character short or long, with the checksum right for what arrives
//     (as when the module itself sent it so), so that only its form tells;
//   - after another module's whole frame of the same form;
//   - with a wrong checksum (checksum on).
// A reader takes its value only from the module's own reply of its form:
// after the foreign frame it still reads the module's own value, after the
// other faults the value is unknown and nothing is written from it.
//
//     const spoilt::Reader<zr::ZR6415setup> readers[] = {
//         {"channel offset", {"$01A0", lost, gained, foreign},
//          spoilt::inPanel<zr::ZR6415setup>(textOf("txtOffset(0)"), "cmdOffset(0)", "$01D"),
//          {"-0.07", {"$01D0R-07"}, {}}, {"+0.00", {}, {unknownText}}},
//     };
//     spoilt::run(readers, addModule, open);
#include "link/Link.h"
#include "platform/Messages.h"
#include "sim/Module.h"
#include "tests/analog/AnalogBench.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace spoilt {

enum class Fault { None, Lost, Gained, ForeignFirst, BadChecksum };

inline const char* faultName(Fault f)
{
    switch (f) {
    case Fault::None: return "as sent";
    case Fault::Lost: return "a character lost";
    case Fault::Gained: return "a character gained";
    case Fault::ForeignFirst: return "another module's frame first";
    case Fault::BadChecksum: return "a wrong checksum";
    }
    return "";
}

// One reader: the command whose reply is spoilt (as the module handles it:
// address included, checksum and CR removed) and the spoilt texts.
struct Reply {
    QString command;
    QString lost;     // the module's reply with one character fewer
    QString gained;   // ... with one character more
    QString foreign;  // another module's reply of the same form; "" when the form carries no address
};

struct Case {
    bool checksum;
    Fault fault;
    // Whether the reader is to read the module's own value (else: unknown).
    bool known() const { return fault == Fault::None || fault == Fault::ForeignFirst; }
    std::string name() const
    {
        return std::string(faultName(fault)) + (checksum ? ", checksum on" : ", checksum off");
    }
};

// Every fault that applies to the reply, with the checksum off and on.
inline std::vector<Case> casesOf(const Reply& r)
{
    std::vector<Case> out;
    for (const bool checksum : {false, true}) {
        for (const Fault f : {Fault::None, Fault::Lost, Fault::Gained, Fault::ForeignFirst, Fault::BadChecksum}) {
            if ((f == Fault::ForeignFirst && r.foreign.isEmpty()) || (f == Fault::BadChecksum && !checksum))
                continue;
            out.push_back({checksum, f});
        }
    }
    return out;
}

// A text as a module whose checksum is `checksum` frames it.
inline QByteArray framed(const QString& text, bool checksum)
{
    return ((checksum ? zr::AddChecksum(text) : text) + '\r').toLatin1();
}

// Spoils the module's replies to `r.command` by `fault` (the module's other
// replies come as it sends them).
inline void spoil(sim::Module& m, const Reply& r, Fault fault)
{
    if (fault == Fault::None)
        return;
    m.setGarbleWith([&m, r, fault](const QByteArray& own) -> QByteArray {
        if (m.handled().isEmpty() || m.handled().last() != r.command)
            return own;
        const bool checksum = m.activeChecksum();
        switch (fault) {
        case Fault::None: break;
        case Fault::Lost: return framed(r.lost, checksum);
        case Fault::Gained: return framed(r.gained, checksum);
        case Fault::ForeignFirst: return framed(r.foreign, checksum) + own;
        case Fault::BadChecksum: {
            // The two digits before the CR, one more than they should be.
            const int sum = own.mid(own.size() - 3, 2).toInt(nullptr, 16);
            return own.left(own.size() - 3) + QByteArray::number((sum + 1) & 0xFF, 16).toUpper().rightJustified(2, '0')
                   + '\r';
        }
        }
        return own;
    });
}

// The frames of transcript entries ("settings|frame\r") that begin with
// `prefix`, as the program meant them: CR and (with `checksum`) a right
// checksum removed; a frame with a wrong checksum is kept whole.
inline QStringList framesStarting(const QStringList& transcript, bool checksum, const QString& prefix)
{
    QStringList out;
    for (const QString& e : transcript) {
        QString f = e.section('|', 1);
        f.chop(f.endsWith('\r') ? 1 : 0);
        if (checksum && f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
            f.chop(2);
        if (f.startsWith(prefix))
            out << f;
    }
    return out;
}

// The message boxes the user was shown, as "text | title".
inline QStringList told(const zr::MessageRecorder& boxes)
{
    QStringList out;
    for (const auto& box : boxes.boxes)
        out << box.text + " | " + box.title;
    return out;
}

// What a reader left on the window and what followed: the value shown, the
// frames of the write the test then asks for, and the boxes shown.
struct Seen {
    QString shown;
    QStringList sent;
    QStringList boxes;
    bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "shown \"" << s.shown.toStdString() << "\", sent [" << s.sent.join(", ").toStdString()
              << "], told [" << s.boxes.join(", ").toStdString() << "]";
}

// ---------------------------------------------------------------------------
// The table of a dialog's readers

using analogtest::Bench;

template <class D>
using Act = std::function<Seen(Bench&, D&, bool checksum)>;

// One reader: its reply, how the test reads the module and asks for the
// write that starts from the value, and what that gives.
template <class D>
struct Reader {
    const char* what;
    Reply reply;
    Act<D> act;
    Seen known;    // after the module's own reply
    Seen unknown;  // after no reply of its form
};

using Shown = std::function<QString(QWidget&)>;

inline Shown textOf(const QString& name)
{
    return [name](QWidget& d) { return dlgtest::textOf(d, name); };
}

// What `shown` reads on the window, then a click on `button` (none when
// empty): the frames it sends that begin with `prefix`, and the boxes it
// brings.
inline Seen clickAndSee(Bench& b, QWidget& d, bool checksum, const Shown& shown, const QString& button,
                        const QString& prefix)
{
    Seen seen;
    seen.shown = shown(d);
    if (button.isEmpty())
        return seen;
    b.sim.port().clearTranscript();
    b.boxes.clear();
    dlgtest::click(d, button);
    seen.sent = framesStarting(b.sim.port().transcript(), checksum, prefix);
    seen.boxes = told(b.boxes);
    return seen;
}

// clickAndSee on the configuration panel, as the activation left it.
template <class D>
Act<D> onPanel(Shown shown, QString button, QString prefix)
{
    return [=](Bench& b, D& d, bool checksum) { return clickAndSee(b, d, checksum, shown, button, prefix); };
}

// clickAndSee in the Extend panel, once its status loop has made a pass.
template <class D>
Act<D> inPanel(Shown shown, QString button = {}, QString prefix = {})
{
    return [=](Bench& b, D& d, bool checksum) {
        Seen seen;
        b.whileDetecting(d, [&] { seen = clickAndSee(b, d, checksum, shown, button, prefix); });
        return seen;
    };
}

// Every reader against every fault of its reply, with the checksum off and
// on: `add` puts the module (with its values) on the bench's bus, `open`
// opens the dialog for it.
template <class D, std::size_t N>
void run(const Reader<D> (&readers)[N], const std::function<sim::Module&(Bench&, bool checksum)>& add,
         const std::function<std::unique_ptr<D>(Bench&)>& open)
{
    for (const Reader<D>& r : readers) {
        for (const Case& c : casesOf(r.reply)) {
            SCOPED_TRACE(std::string(r.what) + ", " + c.name());
            Bench b;
            spoil(add(b, c.checksum), r.reply, c.fault);
            const std::unique_ptr<D> d = open(b);
            ASSERT_TRUE(d);
            EXPECT_EQ(r.act(b, *d, c.checksum), c.known() ? r.known : r.unknown);
        }
    }
}

}  // namespace spoilt

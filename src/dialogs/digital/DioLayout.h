#pragma once
// The channel layouts of the digital input/output models, by model code (the
// last two digits of the model number: "6441D" is "41").
//
// A layout says which channels the Extend panel shows and how its reader
// takes them from the module: the DI and DO fields of the state reply
// (positions count from the reply's first character), one counter per input
// shown, and how many hex digits an output write and a stored power-on or
// safe value carry.
#include <QString>
#include <QStringList>

namespace zr {

// Characters start .. start + length - 1 of a reply; length 0: no such field.
struct ReplyField {
    int start = 0;
    int length = 0;
    bool present() const { return length > 0; }
    int end() const { return start + length - 1; }
};

struct DioLayout {
    const char* code;         // model code, "41"
    const char* reader;       // name of the layout's reader, "GetDIOFrom6441D"
    int inputs;               // inputs 0 .. inputs-1 shown, each with its counter
    int outputs;              // outputs 0 .. outputs-1 shown
    ReplyField doField;       // outputs in the state reply
    ReplyField diField;       // inputs in the state reply
    int outputDigits;         // hex digits of SetDigitalOutput (0: no outputs)
    int storedDigits;         // hex digits of a power-on / safe value reply
    bool disablesExtendControl;  // the reader disables "Extend Control" after every pass
    bool generic;             // shown by the generic digital dialog

    int counters() const { return inputs; }
    // The last reply position the reader needs.
    int fieldsEnd() const;
};

// The layout of a model code, nullptr for a code no layout has.
const DioLayout* findDioLayout(const QString& code);
// Every layout, in code order.
const DioLayout* dioLayouts(int* count);
// The model codes of the generic digital dialog.
QStringList genericDioCodes();

}  // namespace zr

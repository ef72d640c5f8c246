/*
 * Keeps the channel layouts in one constant table and finds them by model code. The lookups hand
 * out pointers into that table, which lasts as long as the program, so callers may keep them and
 * must not free them. A row not marked generic is still found by its code.
 */
#include "dialogs/digital/DioLayout.h"

#include <algorithm>
#include <iterator>

namespace zr {

namespace {

constexpr ReplyField None{};
constexpr ReplyField Chars2to3{2, 2};
constexpr ReplyField Chars2to5{2, 4};
constexpr ReplyField Chars4to5{4, 2};

// code, reader, inputs, outputs, DO field, DI field, output digits,
// stored-value digits, disables Extend Control, generic dialog
constexpr DioLayout kLayouts[] = {
    {"41", "GetDIOFrom6441D", 14, 0, None, Chars2to5, 0, 2, false, true},
    {"42", "GetDIOFrom6442D", 0, 13, Chars2to5, None, 4, 4, false, true},
    {"43", "GetDIOFrom6443D", 0, 16, Chars2to5, None, 4, 4, false, true},
    {"44", "GetDIOFrom6444D", 4, 8, Chars2to3, Chars4to5, 2, 2, false, true},
    {"50", "GetDIOFrom6450D", 7, 8, Chars2to3, Chars4to5, 2, 2, false, true},
    {"51", "GetDIOFrom6451D", 16, 0, None, Chars2to5, 0, 2, false, false},
    {"52", "GetDIOFrom6452D", 8, 0, None, Chars2to3, 0, 2, false, true},
    {"53", "GetDIOFrom6453D", 16, 0, None, Chars2to5, 0, 2, false, true},
    {"55", "GetDIOFrom6455D", 8, 8, Chars2to3, Chars4to5, 2, 2, false, false},
    {"60", "GetDIOFrom6460D", 4, 4, Chars2to3, Chars4to5, 1, 2, true, true},
    {"63", "GetDIOFrom6463D", 8, 3, Chars2to3, Chars4to5, 1, 2, false, true},
    {"65", "GetDIOFrom6465D", 4, 5, Chars2to3, Chars4to5, 2, 2, false, true},
    {"66", "GetDIOFrom6466D", 0, 7, Chars2to3, None, 2, 2, false, true},
    {"67", "GetDIOFrom6467D", 0, 7, Chars2to3, None, 2, 2, false, true},
    {"68", "GetDIOFrom6468", 0, 8, Chars2to3, None, 2, 2, false, true},
};

}  // namespace

// With outputs at {2, 2} and inputs at {4, 2} the ends are 3 and 5, giving 5. An absent field
// counts as 0, because its own end() would be -1.
int DioLayout::fieldsEnd() const { return std::max(doField.present() ? doField.end() : 0, diField.present() ? diField.end() : 0); }

const DioLayout* findDioLayout(const QString& code)
{
    // The whole code must match: "41" finds a row, "6441D" does not.
    for (const DioLayout& l : kLayouts)
        if (code == QLatin1String(l.code))
            return &l;
    return nullptr;
}

const DioLayout* dioLayouts(int* count)
{
    // A null count is accepted; the table is then returned without its length.
    if (count)
        *count = int(std::size(kLayouts));
    return kLayouts;
}

// Follows the table's order and leaves out "51" and "55".
QStringList genericDioCodes()
{
    QStringList out;
    for (const DioLayout& l : kLayouts)
        if (l.generic)
            out << QString::fromLatin1(l.code);
    return out;
}

}  // namespace zr

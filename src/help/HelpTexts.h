#pragma once
// The fixed texts of the help viewers: the model data sheets and the
// application notes, each addressed by the index of its node in the viewer's
// tree.  Every line of a text ends with CR LF, the last one too.
#include <QString>

namespace zr::help {

// The data sheet of model node `index` (4 to 32); empty for any other index.
QString specText(int index);

// The application note of topic node `index` (3 to 6, 9 to 16); empty for any
// other index.
QString noteText(int index);

// Joins lines into one text, each line ending with CR LF.
QString crlfLines(std::initializer_list<const char*> lines);

}  // namespace zr::help

#pragma once
// Writing a file whole or not at all.
#include <QByteArray>
#include <QString>

namespace zr {

// Replaces the file at `path` with `bytes`: they go to a temporary file in
// the same folder, every write is checked, and only a complete file is
// renamed into place.  On any failure (no space, a file-size limit, no right
// to write) the old file stays as it was and *error (when given) says why.
bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace zr

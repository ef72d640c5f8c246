#include "platform/Files.h"

#include <QSaveFile>

namespace zr {

bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Never write into the old file in place, even where a temporary file
    // cannot be made.
    file.setDirectWriteFallback(false);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("The file could not be written") : why;
        file.cancelWriting();
        return false;
    };
    // Unbuffered: each write reaches the system at once and its count is the
    // count written, so a short write is seen here and not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file.errorString());
        done += n;
    }
    if (file.size() != bytes.size())
        return fail(QStringLiteral("The file was written short"));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace zr

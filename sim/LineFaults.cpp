#include "sim/LineFaults.h"

#include "link/Link.h"

namespace sim {

bool namesCommand(const QString& name, const QString& text)
{
    return name.endsWith('*') ? text.startsWith(name.chopped(1)) : name == text;
}

QByteArray frameOf(const QString& text, bool checksum)
{
    return (checksum ? zr::AddChecksum(text) : text).toLatin1() + '\r';
}

}  // namespace sim

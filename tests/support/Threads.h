#pragma once

#include <QDir>

namespace threads {

// The threads this process runs now.
inline int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace threads

// What the benchmark's own process holds in memory.
#pragma once

#include <QByteArray>
#include <QFile>

#include <cstring>

// A figure of /proc/self/status in MB ("VmRSS:" what the process holds now,
// "VmHWM:" the most it held since it was started, not counting what the
// process it was forked from held); -1 where there is none.
inline double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}


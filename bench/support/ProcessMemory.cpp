/*
 * Reads the process's memory figures from the text Linux keeps under /proc; a figure is 0 when its
 * file or field is not there.
 */
#include "bench/support/ProcessMemory.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace bench {
namespace {
double statusMiB(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   204800 kB" loses its label, padding and unit, and 204800 / 1024
    // gives 200 MiB.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
} // namespace

double residentMiB() {
    return statusMiB("VmRSS:");
}

double peakResidentMiB() {
    return statusMiB("VmHWM:");
}

void resetPeakResident() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

} // namespace bench

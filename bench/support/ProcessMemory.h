#pragma once

namespace bench {

// The process's memory as Linux tells it, in MiB: resident now (VmRSS) and the peak since the last reset
// (VmHWM, reset through /proc/self/clear_refs).
double residentMiB();
double peakResidentMiB();
void resetPeakResident();

} // namespace bench

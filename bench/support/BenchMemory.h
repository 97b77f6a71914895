#pragma once
// Resident memory of the benchmark's process, for counters of the peak above the start of a run:
// ResetPeakMemory, then PeakMemory() - CurrentMemory() taken at the reset.
#include <fstream>
#include <string>

namespace dozo::bench {

// Starts a new peak (the kernel's high-water mark of resident memory).
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A "VmXXX:" line of /proc/self/status, in bytes.
inline double StatusValue(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == name) {
      double kb = 0;
      in >> kb;
      return kb * 1024;
    }
    std::getline(in, key);
  }
  return 0;
}
inline double PeakMemory() { return StatusValue("VmHWM:"); }
inline double CurrentMemory() { return StatusValue("VmRSS:"); }

}  // namespace dozo::bench

// Counts the bytes every crash-safe write of the process puts into its
// temporary files while the scope lives (a download's file among them), so
// a test can tell how much was written before a transfer was stopped.
#pragma once

#include <unistd.h>

#include <cstddef>

#include "host/safewrite.h"

class TCountedWrites {
 public:
  TCountedWrites() {
    mFaults.mWrite = [this](int fd, const void* data, size_t size) {
      const ssize_t n = ::write(fd, data, size);
      if (n > 0) mBytes += static_cast<size_t>(n);
      return n;
    };
  }
  size_t Bytes() const { return mBytes; }

 private:
  size_t mBytes = 0;
  CV52::TSafeWriteFaultScope mFaults;
};

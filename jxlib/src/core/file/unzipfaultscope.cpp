/*
 * Links live scopes into a stack through mPrevious, its top held in one atomic pointer.
 */
#include "core/file/unzipfaultscope.h"

#include <atomic>

namespace CV52 {

namespace {
std::atomic<TUnzipFaultScope*> sFaults{nullptr};
}  // namespace

TUnzipFaultScope::TUnzipFaultScope() : mPrevious(sFaults.exchange(this, std::memory_order_acq_rel)) {}

// Scopes must end newest first, or a destroyed one becomes current again.
TUnzipFaultScope::~TUnzipFaultScope() { sFaults.store(mPrevious, std::memory_order_release); }

TUnzipFaultScope* TUnzipFaultScope::Current() { return sFaults.load(std::memory_order_acquire); }

}  // namespace CV52

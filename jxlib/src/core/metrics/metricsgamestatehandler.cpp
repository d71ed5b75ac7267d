#include "core/metrics/metricsgamestatehandler.h"

#include <cstring>
#include <vector>

#include "core/metrics/gamestatevalue.h"

namespace CV52 {

namespace {

bool Begins(const str& text, const char* prefix) {
  return std::strncmp(text.get_utf8(), prefix, std::strlen(prefix)) == 0;
}

constexpr const char* kBeginElapsed = "begin-elapsed";
constexpr uint32_t kMsPerMinute = 60000;

}  // namespace

TMetricsGameStateHandler::~TMetricsGameStateHandler() {
  // The writer is gone with the derived handler: no block can be written
  // here, but the play time still goes to "time.dat".
  if (mTimingEnabled && !mPlayTimeSaved) mData.SaveElapsedTime();
}

void TMetricsGameStateHandler::WriteDueAndSavePlayTime() {
  CheckElapsedTime();
  if (mTimingEnabled) mData.SaveElapsedTime();
  mPlayTimeSaved = true;
}

bool TMetricsGameStateHandler::SetState(const char* key, const char* value) {
  CheckElapsedTime();
  const str v(value ? value : "");
  const str k = ProcessCommands(str(key ? key : ""), v);
  if (k.empty() || k == "commondatadir") return false;
  if (k == "userdatadir" || k == "outputfile") {
    // A refused value changes nothing: reading the play time again would
    // count this launch's time twice once it was saved.
    if (k == "userdatadir" ? !mData.SetPath(v) : !mData.SetOutputFile(v)) return false;
    mData.LoadElapsedTime();
    mTimingEnabled = true;
  } else {
    mData.UpdateTime(k, v);
    mData.SetValue(k, v);
  }
  return false;
}

str TMetricsGameStateHandler::GetState(const char* key, const char* value) {
  CheckElapsedTime();
  return mData.GetTime(str(key ? key : ""), str(value ? value : ""));
}

bool TMetricsGameStateHandler::QueryRestartMode() {
  CheckElapsedTime();
  return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
  CheckElapsedTime();
  return false;
}

bool TMetricsGameStateHandler::QueryMuteGame() {
  CheckElapsedTime();
  return false;
}

bool TMetricsGameStateHandler::QueryPauseGame() {
  CheckElapsedTime();
  return false;
}

void TMetricsGameStateHandler::ShutdownHandler() {
  for (auto& [name, block] : mSessionBlocks) WriteStatusBlock(block, mData);
  TGameStateHandler::ShutdownHandler();
}

void TMetricsGameStateHandler::CheckElapsedTime() {
  while (mTimingEnabled && !mElapsedBlocks.empty()) {
    auto first = mElapsedBlocks.begin();
    if (mData.ElapsedTime() / kMsPerMinute < first->first) return;
    // A block still being filled is written after its "end-" key, so the
    // commands that follow never reach a block that is gone.
    if (mBlockState == kElapsedBlock && mCurrentBlock == &first->second) return;
    WriteStatusBlock(first->second, mData);
    mElapsedBlocks.erase(first);
  }
}

void TMetricsGameStateHandler::WriteError(const str& text) { mData.Write("TGlimmerlyHandlerError", {text}); }

str TMetricsGameStateHandler::ProcessCommands(const str& key, const str& value) {
  switch (mBlockState) {
    case kNoBlock:
      return ProcessNoBlock(key, value);
    case kSessionBlock:
    case kStatusBlock:
    case kElapsedBlock:
      return ProcessBlock(key, value);
    case kDiscardedElapsedBlock:
      return ProcessNullBlock(key);
  }
  return key;
}

str TMetricsGameStateHandler::ProcessNoBlock(const str& key, const str& value) {
  if (key == "begin-status") {
    mBlockState = kStatusBlock;
    mStatusBlock = std::make_unique<TStatusBlock>(value);
    mCurrentBlock = mStatusBlock.get();
    return str();
  }
  if (key == "begin-session") {
    mBlockState = kSessionBlock;
    mCurrentBlock = &mSessionBlocks[value];
    mCurrentBlock->SetName(value);
    return str();
  }
  if (!Begins(key, kBeginElapsed)) return key;
  // One separator character follows, then the minutes ("begin-elapsed-30").
  const char* bytes = key.get_utf8();
  const size_t minutesAt = std::strlen(kBeginElapsed) + 1;
  const uint32_t mark = static_cast<uint32_t>(std::strlen(bytes) >= minutesAt ? str(bytes + minutesAt).to_int(0) : 0);
  if (mark == 0) {
    WriteError(str("Incorrect time value in: ") + key);
    // No block to fill: its "add-" commands are dropped up to the "end-" key.
    mBlockState = kDiscardedElapsedBlock;
    mCurrentBlock = &mDiscardBlock;
    return str();
  }
  if (mData.GetPreviousPlayTime() / kMsPerMinute < mark) {
    mBlockState = kElapsedBlock;
    mCurrentBlock = &mElapsedBlocks[mark];
    mCurrentBlock->SetName(value);
  } else {
    mBlockState = kDiscardedElapsedBlock;
    mCurrentBlock = &mDiscardBlock;
  }
  return str();
}

str TMetricsGameStateHandler::ProcessBlock(const str& key, const str& value) {
  if (Begins(key, "end-")) {
    if (mBlockState == kStatusBlock && mStatusBlock) {
      // Out of the handler first: a writer that sets game-state values finds
      // no block open.
      std::unique_ptr<TStatusBlock> block = std::move(mStatusBlock);
      mCurrentBlock = nullptr;
      mBlockState = kNoBlock;
      WriteStatusBlock(*block, mData);
      return str();
    }
    mCurrentBlock = nullptr;
    mBlockState = kNoBlock;
    return str();
  }
  if (!mCurrentBlock) return str();
  if (key == "add-state")
    mCurrentBlock->AddValue(std::make_shared<TStatusValue>(value));
  else if (key == "add-timer")
    mCurrentBlock->AddValue(std::make_shared<TElapsedTimeValue>(value));
  else if (key == "add-value")
    mCurrentBlock->AddValue(std::make_shared<TConstValue>(value));
  return str();
}

str TMetricsGameStateHandler::ProcessNullBlock(const str& key) {
  if (Begins(key, "end-")) {
    mCurrentBlock = nullptr;
    mBlockState = kNoBlock;
  }
  return str();
}

}  // namespace CV52

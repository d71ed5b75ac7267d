// The game-state handlers that turn game-state values into metrics. Keys
// carry a small command language that groups values into named blocks; each
// finished block goes to the writer a derived handler gives
// (WriteStatusBlock):
//
//   "begin-status" <name>   a status block, written at the next "end-" key
//   "begin-session" <name>  a session block (the same name reopens it),
//                           written when the handler shuts down
//   "begin-elapsed-<min>" <name>  an elapsed block, written once the total
//                           play time across launches reaches <min>
//                           minutes; one whose mark an earlier launch passed
//                           is discarded with the commands that fill it
//   "add-state" <key>, "add-timer" <key>, "add-value" <text>  a value of the
//                           open block (a key's last value, its timer in
//                           seconds, the text)
//   "end-..."               closes the open block
//
// While a block is open every other key is dropped; outside blocks, keys are
// stored and timed (TGameData). "userdatadir" gives the handler its folder
// and "outputfile" its file; both load the play time and start the elapsed
// blocks' clock. Every set, get and query gives elapsed blocks that came due
// their chance to be written.
//
// Main thread only, as the game state.
//
// Configuration read: see core/metrics/gamedata.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/game_state.h"
#include "core/metrics/gamedata.h"
#include "core/metrics/statusblock.h"
#include "base/str.h"

namespace CV52 {

class TMetricsGameStateHandler : public TGameStateHandler {
 public:
  enum EBlockState {
    kNoBlock = 0,
    kSessionBlock = 1,
    kStatusBlock = 2,
    kElapsedBlock = 3,
    // An elapsed block whose mark is passed, or whose minutes are no number:
    // everything up to the next "end-" key is dropped.
    kDiscardedElapsedBlock = 4,
  };

  TMetricsGameStateHandler() = default;
  // A derived handler calls WriteDueAndSavePlayTime in its own destructor,
  // while its writer still exists; otherwise the play time is saved here.
  ~TMetricsGameStateHandler() override;
  TMetricsGameStateHandler(const TMetricsGameStateHandler&) = delete;
  TMetricsGameStateHandler& operator=(const TMetricsGameStateHandler&) = delete;

  // Always false: later handlers and the store see every value too.
  bool SetState(const char* key, const char* value) override;
  // An "elapsed-time" key answers its timer's milliseconds, right-aligned in
  // 12 characters; any other key its value unchanged.
  str GetState(const char* key, const char* value) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool QueryPauseGame() override;
  // Writes every session block, in name order, then marks the handler shut
  // down.
  void ShutdownHandler() override;

  virtual void WriteStatusBlock(TStatusBlock& block, TGameData& data) = 0;

  // Writes, smallest mark first, the elapsed blocks the total play time has
  // reached, and forgets them. Only once the handler has a folder or file;
  // an elapsed block still open waits for its "end-" key.
  void CheckElapsedTime();
  // One line named "TGlimmerlyHandlerError" holding the text.
  void WriteError(const str& text);

  EBlockState GetBlockState() const { return mBlockState; }
  bool IsTimingEnabled() const { return mTimingEnabled; }
  const TGameData& GetData() const { return mData; }

 protected:
  // Writes the elapsed blocks that came due and saves the total play time.
  void WriteDueAndSavePlayTime();

 private:
  // The block state machine: "" when the key was a command (or dropped
  // inside a block), else the key.
  str ProcessCommands(const str& key, const str& value);
  str ProcessNoBlock(const str& key, const str& value);
  str ProcessBlock(const str& key, const str& value);
  str ProcessNullBlock(const str& key);

  TGameData mData;
  EBlockState mBlockState = kNoBlock;
  bool mTimingEnabled = false;
  // The block "add-" commands fill; null when none is open.
  TStatusBlock* mCurrentBlock = nullptr;
  // The open status block, owned until it is written.
  std::unique_ptr<TStatusBlock> mStatusBlock;
  std::map<str, TStatusBlock> mSessionBlocks;
  std::map<uint32_t, TStatusBlock> mElapsedBlocks;
  TStatusBlock mDiscardBlock;
  bool mPlayTimeSaved = false;
};

}  // namespace CV52

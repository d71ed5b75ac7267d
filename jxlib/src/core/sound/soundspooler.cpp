/*
 * Fills playback buffers from a queue of sources, reading one after another without a gap.
 * StreamToBuffer moves the queue and byte position into a cursor, Decode reads from it and records
 * the entries that ended, and HandOver then reports those to the sound manager. The position
 * counts only within the front entry, so it returns to 0 whenever that entry leaves or loops.
 */
#include "core/sound/soundspooler.h"

#include <algorithm>
#include <cstring>

#include "core/sound/sound.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundmanager.h"

namespace CV52 {

TSoundSpooler::TSoundSpooler(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound) {
  mQueue.push_back({std::move(sound), std::move(source)});
}

TSoundSpooler::~TSoundSpooler() = default;

void TSoundSpooler::SetInstanceOwner(std::shared_ptr<TSoundInstance> owner) { mOwner = owner; }

void TSoundSpooler::QueueSource(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound) {
  mQueue.push_back({std::move(sound), std::move(source)});
}

std::shared_ptr<TSoundDataSource> TSoundSpooler::GetTopDataSource() const {
  return mQueue.empty() ? nullptr : mQueue.front().mSource;
}

int32_t TSoundSpooler::GetBitRate() const {
  const std::shared_ptr<TSoundDataSource> top = GetTopDataSource();
  return top ? top->GetBitRate() : 0;
}

int32_t TSoundSpooler::GetNumChannels() const {
  const std::shared_ptr<TSoundDataSource> top = GetTopDataSource();
  return top ? top->GetChannels() : 0;
}

// Counts whole entries, however far the front one has already played.
float TSoundSpooler::GetLength() const {
  double seconds = 0;
  for (const TSDSQueueEntry& entry : mQueue)
    if (entry.mSource) seconds += entry.mSource->GetSeconds();
  return static_cast<float>(seconds);
}

void TSoundSpooler::SetPosition(float seconds) {
  const std::shared_ptr<TSoundDataSource> top = GetTopDataSource();
  if (!top) return;
  // Whole frames, so that a stereo stream never starts on its right channel.
  const double frames = std::max(0.0, static_cast<double>(seconds) * top->GetBitRate());
  // GetBitRate serves as frames per second here, with two bytes per sample: 1.5 s at 44100 in
  // stereo is 66150 frames, or 264600 bytes.
  const double bytes = static_cast<double>(static_cast<uint64_t>(frames)) * top->GetChannels() * 2;
  mPosition = static_cast<uint32_t>(std::min(bytes, 4294967295.0));
}

bool TSoundSpooler::StreamToBuffer(int size, void* buffer, unsigned* written, bool loop) {
  TCursor cursor{std::move(mQueue), mPosition};
  std::vector<TEnded> ended;
  Decode(cursor, size, buffer, written, loop, &ended);
  // The moved state goes back before HandOver calls out to the manager.
  mQueue = std::move(cursor.mQueue);
  mPosition = cursor.mPosition;
  HandOver(ended);
  // False can accompany a non-zero `written`, since the last entry leaves in the same fill that
  // reads its final bytes.
  return !mQueue.empty();
}

void TSoundSpooler::Decode(TCursor& cursor, int size, void* buffer, unsigned* written, bool loop,
                           std::vector<TEnded>* ended) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const unsigned total = size > 0 ? static_cast<unsigned>(size) : 0;
  if (total) std::memset(out, 0, total);
  unsigned filled = 0;
  std::deque<TSDSQueueEntry>& queue = cursor.mQueue;
  uint32_t& position = cursor.mPosition;

  while (filled < total && !queue.empty()) {
    const std::shared_ptr<TSoundDataSource> source = queue.front().mSource;
    if (source) {
      const uint64_t length = source->GetRawLength();
      const unsigned remaining = total - filled;
      const uint32_t start = position;
      unsigned toRead = remaining;
      bool atEnd = false;
      // The 64-bit sum cannot wrap. With length 1000, position 900 and 400 bytes remaining, 100
      // are read and the entry ends; an exact fit ends it too. A longer length than 32 bits hold
      // ends only on a short read.
      if (length <= 0xFFFFFFFFull && uint64_t{position} + remaining >= length) {
        toRead = length > position ? static_cast<unsigned>(length - position) : 0;
        atEnd = true;
      }
      const unsigned got = toRead ? source->Read(out + filled, position, toRead) : 0;
      // Caps the reported count so that `filled` cannot pass `total`.
      const unsigned n = std::min(got, toRead);
      position += n;
      filled += n;
      const bool over = atEnd || got < toRead;
      if (!over) continue;
      // A looping sound goes on from its start; one whose start yields
      // nothing at all would only rewind forever, so it ends instead.
      if (loop && !(n == 0 && start == 0)) {
        position = 0;
        continue;
      }
    }

    // The front entry ended.
    queue.pop_front();
    position = 0;
    // Runs after the pop, so the front is already the successor.
    ended->push_back({queue.empty(), queue.empty() ? nullptr : queue.front().mSound});
  }
  *written = filled;
}

void TSoundSpooler::HandOver(const std::vector<TEnded>& ended) {
  if (ended.empty()) return;
  std::shared_ptr<TSoundInstance> owner = mOwner.lock();
  TSoundManager* manager = TSoundManager::GetInstance();
  // Without an owner or manager these notices are dropped, not kept for later.
  if (!owner || !manager) return;
  for (const TEnded& entry : ended) {
    if (!entry.mLast) manager->NextSound(owner, entry.mNext);
    if (!mCallback) continue;
    uint32_t lengthMs = 0;
    // Only the last entry carries a length, 2.5 s giving 2500; others pass 0.
    if (entry.mLast) {
      const std::shared_ptr<TSound> sound = owner->GetSound();
      lengthMs = sound ? static_cast<uint32_t>(sound->GetSoundLength() * 1000.0f) : 0;
    }
    manager->CallOnNextUpdate({owner, mCallback, lengthMs});
  }
}

}  // namespace CV52

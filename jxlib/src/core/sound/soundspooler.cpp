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
  const double bytes = static_cast<double>(static_cast<uint64_t>(frames)) * top->GetChannels() * 2;
  mPosition = static_cast<uint32_t>(std::min(bytes, 4294967295.0));
}

bool TSoundSpooler::StreamToBuffer(int size, void* buffer, unsigned* written, bool loop) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const unsigned total = size > 0 ? static_cast<unsigned>(size) : 0;
  if (total) std::memset(out, 0, total);
  unsigned filled = 0;

  while (filled < total && !mQueue.empty()) {
    const std::shared_ptr<TSoundDataSource> source = mQueue.front().mSource;
    if (source) {
      const uint64_t length = source->GetRawLength();
      const unsigned remaining = total - filled;
      const uint32_t start = mPosition;
      unsigned toRead = remaining;
      bool atEnd = false;
      if (length <= 0xFFFFFFFFull && uint64_t{mPosition} + remaining >= length) {
        toRead = length > mPosition ? static_cast<unsigned>(length - mPosition) : 0;
        atEnd = true;
      }
      const unsigned got = toRead ? source->Read(out + filled, mPosition, toRead) : 0;
      const unsigned n = std::min(got, toRead);
      mPosition += n;
      filled += n;
      const bool ended = atEnd || got < toRead;
      if (!ended) continue;
      // A looping sound goes on from its start; one whose start yields
      // nothing at all would only rewind forever, so it ends instead.
      if (loop && !(n == 0 && start == 0)) {
        mPosition = 0;
        continue;
      }
    }

    // The front entry ended.
    mQueue.pop_front();
    mPosition = 0;
    const bool last = mQueue.empty();
    std::shared_ptr<TSoundInstance> owner = mOwner.lock();
    TSoundManager* manager = TSoundManager::GetInstance();
    if (!owner || !manager) continue;
    if (!last) manager->NextSound(owner, mQueue.front().mSound);
    if (mCallback) {
      uint32_t lengthMs = 0;
      if (last) {
        const std::shared_ptr<TSound> sound = owner->GetSound();
        lengthMs = sound ? static_cast<uint32_t>(sound->GetSoundLength() * 1000.0f) : 0;
      }
      manager->CallOnNextUpdate({owner, mCallback, lengthMs});
    }
  }
  *written = filled;
  return !mQueue.empty();
}

}  // namespace CV52

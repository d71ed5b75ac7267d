// Reads a queue of data sources into the fixed-size buffers that the OpenAL
// back end queues for playback. The back end's per-instance record derives
// from it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace CV52 {

class TSound;
class TSoundDataSource;
class TSoundInstance;

// Told on the main thread (through the sound manager's callback queue) when
// a spooler's entry ended and another follows, and when its last entry ended
// and the instance has played for the sound's length.
class TSoundDataSourceCallback {
 public:
  virtual ~TSoundDataSourceCallback() = default;
  virtual void OnNextSource(std::shared_ptr<TSoundInstance> instance) = 0;
  virtual void OnSoundFinished(std::shared_ptr<TSoundInstance> instance) = 0;
};

class TSoundSpooler {
 public:
  struct TSDSQueueEntry {
    std::shared_ptr<TSound> mSound;
    std::shared_ptr<TSoundDataSource> mSource;
  };

  // Queues exactly one entry; position 0, no callback, no owner.
  TSoundSpooler(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound);
  virtual ~TSoundSpooler();
  TSoundSpooler(const TSoundSpooler&) = delete;
  TSoundSpooler& operator=(const TSoundSpooler&) = delete;

  // Keeps a weak reference: the owner holds the spooler.
  void SetInstanceOwner(std::shared_ptr<TSoundInstance> owner);
  // Appends a further entry, played when the ones before it end.
  void QueueSource(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound);
  // The callback object (not owned), null for none.
  void SetCallback(TSoundDataSourceCallback* callback) { mCallback = callback; }

  // The front entry's source, empty when the queue is empty.
  std::shared_ptr<TSoundDataSource> GetTopDataSource() const;
  // Those of the front source, 0 when there is none.
  int32_t GetBitRate() const;
  int32_t GetNumChannels() const;
  // The sum of the queued entries' durations.
  float GetLength() const;
  // Moves to the frame nearest below `seconds` in the front source.
  virtual void SetPosition(float seconds);
  uint32_t GetPosition() const { return mPosition; }

  // Fills `buffer` (zeroed first) with up to `size` bytes from the front of
  // the queue on, wrapping to the start of a source when `loop` is set;
  // `written` receives the bytes filled. An entry that ends without looping
  // leaves the queue. Answers true while the queue still holds data.
  bool StreamToBuffer(int size, void* buffer, unsigned* written, bool loop);

 protected:
  // A place in a queue: what a fill reads from and moves on. A copy of the
  // spooler's own is only a few handles, so a fill can decode from one
  // outside every lock and hand the moved place back afterwards.
  struct TCursor {
    std::deque<TSDSQueueEntry> mQueue;
    uint32_t mPosition = 0;
  };
  // An entry that left the queue during a fill: whether it was the last, and
  // the sound of the entry that follows it.
  struct TEnded {
    bool mLast = false;
    std::shared_ptr<TSound> mNext;
  };

  // StreamToBuffer's decoding alone: moves `cursor` and lists the entries
  // that ended in `ended`, touching nothing else (the sources serialise
  // their own reads).
  static void Decode(TCursor& cursor, int size, void* buffer, unsigned* written, bool loop,
                     std::vector<TEnded>* ended);
  // Tells the owner (which sound it now plays) and the callback (through the
  // manager's queue) about entries that ended, in order.
  void HandOver(const std::vector<TEnded>& ended);

  std::deque<TSDSQueueEntry> mQueue;
  uint32_t mPosition = 0;  // byte position in the front entry's stream
  TSoundDataSourceCallback* mCallback = nullptr;
  std::weak_ptr<TSoundInstance> mOwner;
};

}  // namespace CV52

// Vertex buffer objects holding TVboVertex data.
#pragma once

#include <cstdint>

namespace CV52 {

struct TVboVertex;

// The GL side of a vertex buffer: its GL name, 0 when creation failed.
class TVboData {
 public:
  // Creates the buffer at its full size (contents undefined); static
  // contents for type 0, dynamic for any other.
  TVboData(int32_t type, uint32_t bytes);
  // Deletes the GL buffer (and tells the state cache it is gone).
  ~TVboData();
  TVboData(const TVboData&) = delete;
  TVboData& operator=(const TVboData&) = delete;

  void BindVbo() const;
  static void UnbindVbo();
  // Uploads `bytes` bytes at `offset`.
  void AssignRange(uint32_t offset, const TVboVertex* vertices, uint32_t bytes);

  uint32_t GetName() const { return mName; }

 private:
  uint32_t mName = 0;  // a GL buffer name
};

class TVbo {
 public:
  enum EVboType : int32_t { kStatic = 0, kDynamic = 1 };

  TVbo(EVboType type, uint32_t bytes);
  ~TVbo();
  TVbo(const TVbo&) = delete;
  TVbo& operator=(const TVbo&) = delete;

  // Uploads vertices; a range past the buffer's end is refused with a log
  // line.
  void AssignRange(uint32_t offset, const TVboVertex* vertices, uint32_t bytes);
  // The wanted binding of the calling thread's state cache; GL sees it at the
  // next synchronisation.
  void BindVbo() const;
  static void UnbindVbo();

  uint32_t GetSize() const { return mSize; }
  uint32_t GetName() const { return mData ? mData->GetName() : 0; }

 private:
  TVboData* mData;
  uint32_t mSize;
};

}  // namespace CV52

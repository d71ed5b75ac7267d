/*
 * Creates, fills and deletes GL vertex buffers, with all binding routed through the thread's state
 * cache. TVbo checks ranges against its size and passes them to TVboData, which owns the GL name.
 * Binding only records a wish, so each upload follows the same order: bind, synchronise, call GL,
 * unbind.
 */
#include "core/render/vbo.h"

#include "base/debug.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "base/str.h"

namespace CV52 {

TVboData::TVboData(int32_t type, uint32_t bytes) {
  const TGlApi& gl = jxGl();
  gl.GenBuffers(1, &mName);
  if (mName == 0) {
    jxWriteDbg("ERROR: Vertex buffer is invalid and will not render.");
    return;
  }
  TGlStateCache* cache = TGlStateCache::Get();
  BindVbo();
  // Without this, BufferData would act on whichever buffer GL still has bound.
  cache->SynchronizeCvAndGlStates();
  gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, type != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  UnbindVbo();
}

TVboData::~TVboData() {
  if (mName == 0) return;
  // GL unbinds a deleted buffer; the cache must not go on believing it bound,
  // or a new buffer given the same name would never be bound.
  if (TGlStateCache* cache = TGlStateCache::Peek()) cache->ForgetVertexBuffer(mName);
  jxGl().DeleteBuffers(1, &mName);
}

void TVboData::BindVbo() const { TGlStateCache::Get()->WantVertexBuffer(mName); }

void TVboData::UnbindVbo() { TGlStateCache::Get()->WantVertexBuffer(0); }

void TVboData::AssignRange(uint32_t offset, const TVboVertex* vertices, uint32_t bytes) {
  // A buffer whose creation failed ignores uploads; with name 0 there is nothing to write to.
  if (mName == 0) return;
  TGlStateCache* cache = TGlStateCache::Get();
  BindVbo();
  cache->SynchronizeCvAndGlStates();
  jxGl().BufferSubData(GL_ARRAY_BUFFER, offset, bytes, vertices);
  UnbindVbo();
}

TVbo::TVbo(EVboType type, uint32_t bytes) : mData(new TVboData(type, bytes)), mSize(bytes) {}

TVbo::~TVbo() { delete mData; }

void TVbo::AssignRange(uint32_t offset, const TVboVertex* vertices, uint32_t bytes) {
  if (!vertices || bytes == 0) return;
  // Testing offset first keeps the subtraction from wrapping, and offset + bytes, which could
  // wrap, is never formed. In a buffer of 100 bytes, offset 80 admits 20 bytes and refuses 21.
  if (offset > mSize || bytes > mSize - offset) {
    jxWriteDbg(str::getFormatted("TVbo::AssignRange: %u bytes at %u do not fit a buffer of %u bytes", bytes, offset,
                                 mSize));
    return;
  }
  mData->AssignRange(offset, vertices, bytes);
}

void TVbo::BindVbo() const { mData->BindVbo(); }

void TVbo::UnbindVbo() { TVboData::UnbindVbo(); }

}  // namespace CV52

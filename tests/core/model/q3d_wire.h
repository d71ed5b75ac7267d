// A small writer of protobuf wire bytes for the model file's tests: it
// builds by hand what the generated classes never write (unpacked fields,
// wrong wire types, truncated tags and lengths, over-long varints, group
// tags, deep nesting). Tests and fuzz seeds share it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace jxtest {

class TQ3dWire {
 public:
  enum EWireType : uint32_t { kVarint = 0, kFixed64 = 1, kLength = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

  // A varint as the standard writes it (a negative int32 sign-extended to
  // ten bytes is the caller's uint64 cast).
  static std::string VarintBytes(uint64_t value) {
    std::string out;
    while (value >= 0x80) {
      out += static_cast<char>((value & 0x7F) | 0x80);
      value >>= 7;
    }
    out += static_cast<char>(value);
    return out;
  }

  TQ3dWire& Tag(uint32_t field, EWireType type) { return Raw(VarintBytes(uint64_t{field} << 3 | type)); }
  TQ3dWire& Varint(uint32_t field, uint64_t value) { return Tag(field, kVarint).Raw(VarintBytes(value)); }
  TQ3dWire& Float(uint32_t field, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Fixed32(field, bits);
  }
  TQ3dWire& Fixed32(uint32_t field, uint32_t bits) {
    Tag(field, kFixed32);
    for (int i = 0; i < 4; ++i) mBytes += static_cast<char>(bits >> (8 * i));
    return *this;
  }
  TQ3dWire& Bytes(uint32_t field, const std::string& payload) {
    return Tag(field, kLength).Raw(VarintBytes(payload.size())).Raw(payload);
  }
  TQ3dWire& Message(uint32_t field, const TQ3dWire& inner) { return Bytes(field, inner.mBytes); }
  // Several varints back to back in one length-delimited field.
  TQ3dWire& PackedVarints(uint32_t field, const std::vector<uint64_t>& values) {
    std::string payload;
    for (uint64_t v : values) payload += VarintBytes(v);
    return Bytes(field, payload);
  }
  TQ3dWire& Raw(const std::string& bytes) {
    mBytes += bytes;
    return *this;
  }

  const std::string& Str() const { return mBytes; }

  // Vectors of floats, every component present unless cut short by `count`.
  static TQ3dWire Vec(std::vector<float> components) {
    TQ3dWire w;
    for (size_t i = 0; i < components.size(); ++i) w.Float(static_cast<uint32_t>(i + 1), components[i]);
    return w;
  }

  // `depth` messages nested through `field`, each holding only the next:
  // the tags and lengths are written outermost first, in one pass, so a
  // chain of any depth costs its own size.
  static TQ3dWire Nested(uint32_t field, size_t depth) {
    std::vector<uint64_t> lengths(depth + 1, 0);
    const std::string tag = VarintBytes(uint64_t{field} << 3 | kLength);
    for (size_t k = depth; k-- > 0;) lengths[k] = tag.size() + VarintBytes(lengths[k + 1]).size() + lengths[k + 1];
    TQ3dWire w;
    for (size_t k = 0; k < depth; ++k) w.Raw(tag).Raw(VarintBytes(lengths[k + 1]));
    return w;
  }

 private:
  std::string mBytes;
};

}  // namespace jxtest

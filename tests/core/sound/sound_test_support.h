// What the sound tests (and the sound benchmark and fuzz seeds) make their
// fixtures with: tones and their measurement, a small IMA4 encoder that also
// reports the exact samples a decoder must give back, a CAF writer that can
// write every kind of bad file, an Ogg Vorbis encoder over libvorbisenc, and
// an OpenAL loopback device that the test renders by hand.
//
// libvorbisenc is not linked into the test binaries; the encoder loads it
// (with libvorbis and libogg, which it pulls in) when first used.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/sound/openal.h"

namespace jxsoundtest {

// Builds sound fixtures in memory and measures what comes back from playing them. Sample vectors
// go either through the IMA4 encoder, whose packets are wrapped in CAF chunks, or as floats
// through the Vorbis encoder, and both paths give a whole file as a byte string. The loopback
// class hands out a device and then pulls mixed frames from it, which the tone measurement can
// check against the amplitude and frequency that went in. The helpers keep no state between calls,
// except for the Vorbis function table, loaded once per process, and the device that a loopback
// object remembers.
constexpr double kPi = 3.14159265358979323846;

// --- Tones ---------------------------------------------------------------------

// Interleaved 16-bit samples of a sine per channel (the right channel at
// `freqRight` when it is not 0).
inline std::vector<int16_t> Sine(int frames, int channels, double rate, double freq, double amplitude,
                                 double freqRight = 0) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const double f = (c == 1 && freqRight > 0) ? freqRight : freq;
      // The amplitude is a fraction of full scale and must stay within 1 for the result to fit 16
      // bits: 0.5 peaks at 16384. The phase comes from the frame number, so all channels start at
      // zero together.
      out[static_cast<size_t>(i) * channels + c] =
          static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * f * i / rate)));
    }
  return out;
}

// Same phase and layout as the 16-bit tone, but neither scaled nor rounded, so the samples can go
// straight to the Vorbis encoder.
inline std::vector<float> SineF(int frames, int channels, double rate, double freq, double amplitude) {
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<size_t>(i) * channels + c] = static_cast<float>(amplitude * std::sin(2 * kPi * freq * i / rate));
  return out;
}

// Writes the low byte first whatever the host's byte order: -2 is 0xFFFE and becomes FE FF.
inline std::string Bytes(const std::vector<int16_t>& samples) {
  std::string out(samples.size() * 2, '\0');
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint16_t v = static_cast<uint16_t>(samples[i]);
    out[2 * i] = static_cast<char>(v & 0xFF);
    out[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return out;
}

// Reverses Bytes. An odd last byte is dropped by the division.
inline std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  // The casts to uint8_t matter where char is signed: a low byte of 0x80 would otherwise extend
  // its sign and overwrite the high byte with ones.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return out;
}

// The amplitude of the component at `freq` in `count` samples taken
// `stride` apart (projection on sine and cosine).
template <class T>
double ToneAmplitude(const T* samples, size_t count, int stride, double rate, double freq, double scale = 1.0) {
  // An empty range measures as 0 instead of dividing by zero below.
  if (count == 0) return 0;
  double s = 0, c = 0;
  for (size_t i = 0; i < count; ++i) {
    // For one channel of interleaved data, pass a pointer to its first sample and the channel
    // count as stride; `count` is then in frames. A scale of 32767 brings 16-bit samples back to
    // the fractions that Sine takes.
    const double x = static_cast<double>(samples[i * stride]) / scale;
    s += x * std::sin(2 * kPi * freq * static_cast<double>(i) / rate);
    c += x * std::cos(2 * kPi * freq * static_cast<double>(i) / rate);
  }
  // Combining both projections makes the result independent of phase. It is exact when the range
  // holds whole cycles of the tone; otherwise other components and the cut-off cycle leak in a
  // little, so compare with a tolerance or use a long range.
  return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(count);
}

// --- IMA4 ------------------------------------------------------------------------

struct TIma4Encoded {
  // Packets alternate by channel: for stereo, 34 bytes of left, 34 of right, then the next packet.
  std::string packets;           // 34 bytes per channel and packet
  // Covers whole packets, so it can be longer than the input: 100 frames give 128 here.
  std::vector<int16_t> decoded;  // what a decoder must give back, interleaved
  uint32_t packetCount = 0;
};

// Encodes interleaved samples (padded with silence to whole packets). Each
// block starts from its own header, as a decoder does.
inline TIma4Encoded EncodeIma4(const std::vector<int16_t>& interleaved, int channels) {
  static const int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  TIma4Encoded out;
  const size_t frames = interleaved.size() / channels;
  // Rounds up: 64 frames make 1 packet, 65 make 2, and none make 0.
  out.packetCount = static_cast<uint32_t>((frames + 63) / 64);
  out.decoded.assign(static_cast<size_t>(out.packetCount) * 64 * channels, 0);
  // Predictor and step index are kept per channel and carried from one packet to the next.
  std::vector<int> predictor(channels, 0), index(channels, 0);
  for (uint32_t p = 0; p < out.packetCount; ++p) {
    for (int c = 0; c < channels; ++c) {
      // The header holds the top 9 bits of the predictor and the step index in the low 7, where
      // its maximum of 88 fits. A predictor of 1000 (0x03E8) with index 20 gives 0x0394.
      const uint16_t header = static_cast<uint16_t>((static_cast<uint16_t>(predictor[c]) & 0xFF80) | index[c]);
      out.packets.push_back(static_cast<char>(header >> 8));
      out.packets.push_back(static_cast<char>(header & 0xFF));
      // Goes on from the truncated predictor, 896 for the 1000 above, because that is all a
      // decoder can read. Using the full value would make `decoded` drift from real decoder
      // output.
      int pred = static_cast<int16_t>(header & 0xFF80);
      int idx = index[c];
      uint8_t byte = 0;
      for (int i = 0; i < 64; ++i) {
        const size_t frame = static_cast<size_t>(p) * 64 + i;
        // Frames past the end of the input are encoded as silence to fill the last packet.
        const int sample = frame < frames ? interleaved[frame * channels + c] : 0;
        const int step = kSteps[idx];
        int diff = sample - pred;
        int nibble = 0;
        if (diff < 0) {
          nibble = 8;
          diff = -diff;
        }
        int s = step;
        // Picks the magnitude bits by comparing with the step, its half and its quarter. With step
        // 7, predictor 0 and sample 10: 10 >= 7 sets 4 and leaves 3, 3 >= 3 sets 2 and leaves 0,
        // so the nibble is 6.
        for (int bit = 4; bit; bit >>= 1, s >>= 1)
          if (diff >= s) {
            nibble |= bit;
            diff -= s;
          }
        // Rebuilds the change from the nibble alone with the decoder's truncating shifts, not from
        // the sample, so encoder and decoder stay in step. The nibble 6 above gives 0 + 7 + 3 =
        // 10, and the index then rises by 6.
        int delta = step >> 3;
        if (nibble & 4) delta += step;
        if (nibble & 2) delta += step >> 1;
        if (nibble & 1) delta += step >> 2;
        // The clamps are part of the decoded result: the predictor saturates at the 16-bit limits,
        // and the index must stay inside the 89-entry table.
        pred = std::clamp((nibble & 8) ? pred - delta : pred + delta, -32768, 32767);
        idx = std::clamp(idx + kIndex[nibble], 0, 88);
        out.decoded[frame * channels + c] = static_cast<int16_t>(pred);
        // The earlier sample goes in the low nibble, so 64 samples fill 32 bytes, which with the
        // 2-byte header make the 34.
        if (i % 2 == 0) {
          byte = static_cast<uint8_t>(nibble);
        } else {
          out.packets.push_back(static_cast<char>(byte | (nibble << 4)));
        }
      }
      predictor[c] = pred;
      index[c] = idx;
    }
  }
  return out;
}

// --- CAF -----------------------------------------------------------------------------

inline void PutBe(std::string& s, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The default size of -2 means the body's true length. Any other value is written as it is, even
// when it disagrees with the body, which is how broken or open-ended chunks (-1) are made. The
// type must have at least four characters.
inline std::string Chunk(const char* type, const std::string& body, int64_t size = -2) {
  std::string out(type, 4);
  PutBe(out, static_cast<uint64_t>(size == -2 ? static_cast<int64_t>(body.size()) : size), 8);
  return out + body;
}

inline std::string DescBody(double rate, uint32_t channels, uint32_t bytesPerPacket = 0, uint32_t framesPerPacket = 64,
                            const char* format = "ima4") {
  std::string d;
  uint64_t bits;
  // Copies the bit pattern of the double so that it can be written in big-endian order like an
  // integer.
  std::memcpy(&bits, &rate, sizeof bits);
  PutBe(d, bits, 8);
  d.append(format, 4);
  PutBe(d, 0, 4);  // flags
  // A bytesPerPacket of 0 selects the right IMA4 size, 68 for stereo, so a file with a literal 0
  // here can't be made through this argument. The other fields are written unchecked.
  PutBe(d, bytesPerPacket ? bytesPerPacket : 34 * channels, 4);
  PutBe(d, framesPerPacket, 4);
  PutBe(d, channels, 4);
  PutBe(d, 0, 4);  // bits per channel
  return d;
}

// The valid frame count lets a reader drop the padding of the last packet: 100 frames go with 2
// packets, which decode to 128. Both values are written unchecked, so they may contradict the
// data.
inline std::string PaktBody(int64_t packets, int64_t validFrames) {
  std::string p;
  PutBe(p, static_cast<uint64_t>(packets), 8);
  PutBe(p, static_cast<uint64_t>(validFrames), 8);
  PutBe(p, 0, 4);
  PutBe(p, 0, 4);
  return p;
}

inline std::string DataBody(const std::string& packets) {
  std::string d;
  // These four bytes count towards the chunk size, so the packets begin 4 bytes into the body.
  PutBe(d, 0, 4);  // edit count
  return d + packets;
}

inline std::string CafHeader() {
  std::string h = "caff";
  PutBe(h, 1, 2);
  PutBe(h, 0, 2);
  return h;
}

// A well-formed IMA4 CAF file of the samples.
inline std::string Caf(const std::vector<int16_t>& interleaved, int channels, double rate, TIma4Encoded* encoded = nullptr) {
  TIma4Encoded e = EncodeIma4(interleaved, channels);
  const std::string file = CafHeader() + Chunk("desc", DescBody(rate, channels)) +
                           Chunk("pakt", PaktBody(e.packetCount, static_cast<int64_t>(interleaved.size() / channels))) +
                           Chunk("data", DataBody(e.packets));
  // Must come after the file is built, since the move empties the packets that it reads.
  if (encoded) *encoded = std::move(e);
  return file;
}

// --- Ogg Vorbis ---------------------------------------------------------------------

class TVorbisEncoder {
 public:
  static const TVorbisEncoder& Get() {
    // Built on the first call and then shared. A failed load is not tried again, so Ok() keeps its
    // answer for the whole process.
    static const TVorbisEncoder sEncoder;
    return sEncoder;
  }
  bool Ok() const { return mOk; }

  // An Ogg Vorbis file of interleaved float samples in [-1, 1].
  std::string Encode(const std::vector<float>& interleaved, int channels, int rate, float quality = 0.4f) const {
    std::string out;
    // An empty string means failure, either to load the library or to accept the channels, rate
    // and quality; an empty input still gives a file with headers.
    if (!mOk) return out;
    vorbis_info vi;
    info_init(&vi);
    if (encode_init_vbr(&vi, channels, rate, quality) != 0) {
      info_clear(&vi);
      return out;
    }
    vorbis_comment vc;
    comment_init(&vc);
    vorbis_dsp_state vd;
    analysis_init(&vd, &vi);
    vorbis_block vb;
    block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number keeps the stream the same from run to run.
    stream_init(&os, 20240601);
    ogg_packet header, comments, codebooks;
    analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    packetin(&os, &header);
    packetin(&os, &comments);
    packetin(&os, &codebooks);
    ogg_page og;
    while (flush(&os, &og)) Append(out, og);
    const size_t frames = interleaved.size() / channels;
    ogg_packet op;
    // Feeds up to 1024 frames at a time, then makes one last pass with none: 2500 frames go in as
    // 1024, 1024, 452 and 0.
    for (size_t at = 0;;) {
      const size_t n = std::min<size_t>(1024, frames - at);
      if (n == 0) {
        // Writing zero frames tells the encoder that the input has ended. The blocks it still
        // holds come out in the loop below, so the exit has to wait until after it.
        analysis_wrote(&vd, 0);
      } else {
        // The encoder wants one array per channel, so the samples are deinterleaved here.
        float** buffer = analysis_buffer(&vd, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
          for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[(at + i) * channels + c];
        analysis_wrote(&vd, static_cast<int>(n));
      }
      while (blockout(&vd, &vb) == 1) {
        // No packet is taken here, because the bitrate manager hands out the finished packets
        // below.
        analysis(&vb, nullptr);
        bitrate_addblock(&vb);
        while (bitrate_flushpacket(&vd, &op)) {
          packetin(&os, &op);
          while (pageout(&os, &og)) Append(out, og);
        }
      }
      if (n == 0) break;
      at += n;
    }
    while (flush(&os, &og)) Append(out, og);
    // Clears in reverse order of dependence: the block uses the DSP state, which uses the info, so
    // the info goes last.
    stream_clear(&os);
    block_clear(&vb);
    dsp_clear(&vd);
    comment_clear(&vc);
    info_clear(&vi);
    return out;
  }

 private:
  TVorbisEncoder() {
    // The handle is kept open for good, since the function pointers lead into the library. Looking
    // up a name through it also searches its dependencies, which is how the libvorbis and libogg
    // functions are found.
    void* lib = dlopen("libvorbisenc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    // Stops at the first missing name and leaves the later pointers null, so nothing may be called
    // through them unless mOk is true.
    mOk = Load(lib, info_init, "vorbis_info_init") && Load(lib, info_clear, "vorbis_info_clear") &&
          Load(lib, encode_init_vbr, "vorbis_encode_init_vbr") && Load(lib, comment_init, "vorbis_comment_init") &&
          Load(lib, comment_clear, "vorbis_comment_clear") && Load(lib, analysis_init, "vorbis_analysis_init") &&
          Load(lib, block_init, "vorbis_block_init") && Load(lib, block_clear, "vorbis_block_clear") &&
          Load(lib, dsp_clear, "vorbis_dsp_clear") && Load(lib, analysis_headerout, "vorbis_analysis_headerout") &&
          Load(lib, analysis_buffer, "vorbis_analysis_buffer") && Load(lib, analysis_wrote, "vorbis_analysis_wrote") &&
          Load(lib, blockout, "vorbis_analysis_blockout") && Load(lib, analysis, "vorbis_analysis") &&
          Load(lib, bitrate_addblock, "vorbis_bitrate_addblock") &&
          Load(lib, bitrate_flushpacket, "vorbis_bitrate_flushpacket") && Load(lib, stream_init, "ogg_stream_init") &&
          Load(lib, stream_clear, "ogg_stream_clear") && Load(lib, packetin, "ogg_stream_packetin") &&
          Load(lib, pageout, "ogg_stream_pageout") && Load(lib, flush, "ogg_stream_flush");
  }

  // F is deduced from the field, so each pointer gets the signature declared in the library's
  // header; the name string has to match that field.
  template <class F>
  static bool Load(void* lib, F*& fn, const char* name) {
    fn = reinterpret_cast<F*>(dlsym(lib, name));
    return fn != nullptr;
  }

  // Copies the page at once, because its pointers lead into the stream's own buffers, which later
  // calls reuse.
  static void Append(std::string& out, const ogg_page& og) {
    out.append(reinterpret_cast<const char*>(og.header), static_cast<size_t>(og.header_len));
    out.append(reinterpret_cast<const char*>(og.body), static_cast<size_t>(og.body_len));
  }

  bool mOk = false;
  // decltype only reads the declaration and makes no reference to the symbol, so these fields
  // don't require linking the libraries.
  decltype(vorbis_info_init)* info_init = nullptr;
  decltype(vorbis_info_clear)* info_clear = nullptr;
  decltype(vorbis_encode_init_vbr)* encode_init_vbr = nullptr;
  decltype(vorbis_comment_init)* comment_init = nullptr;
  decltype(vorbis_comment_clear)* comment_clear = nullptr;
  decltype(vorbis_analysis_init)* analysis_init = nullptr;
  decltype(vorbis_block_init)* block_init = nullptr;
  decltype(vorbis_block_clear)* block_clear = nullptr;
  decltype(vorbis_dsp_clear)* dsp_clear = nullptr;
  decltype(vorbis_analysis_headerout)* analysis_headerout = nullptr;
  decltype(vorbis_analysis_buffer)* analysis_buffer = nullptr;
  decltype(vorbis_analysis_wrote)* analysis_wrote = nullptr;
  decltype(vorbis_analysis_blockout)* blockout = nullptr;
  decltype(vorbis_analysis)* analysis = nullptr;
  decltype(vorbis_bitrate_addblock)* bitrate_addblock = nullptr;
  decltype(vorbis_bitrate_flushpacket)* bitrate_flushpacket = nullptr;
  decltype(ogg_stream_init)* stream_init = nullptr;
  decltype(ogg_stream_clear)* stream_clear = nullptr;
  decltype(ogg_stream_packetin)* packetin = nullptr;
  decltype(ogg_stream_pageout)* pageout = nullptr;
  decltype(ogg_stream_flush)* flush = nullptr;
};

inline std::string Ogg(const std::vector<float>& interleaved, int channels, int rate, float quality = 0.4f) {
  return TVorbisEncoder::Get().Encode(interleaved, channels, rate, quality);
}

// --- OpenAL loopback ---------------------------------------------------------------

// A device that mixes only when rendered, in stereo floats at the mixing
// rate, without the output limiter.
class TLoopback {
 public:
  // Taken from the sound manager's own constant, so that frame counts and tone frequencies in
  // tests follow the rate it mixes at.
  static constexpr int kRate = CV52::TSoundManagerData::kMixRate;

  TLoopback() {
    // Both are extension functions and have to be looked up at run time; either may be null, so
    // check Available() first.
    mOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    mRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  }
  bool Available() const { return mOpen && mRender; }

  // A new device for a sound manager to adopt (it closes it).
  CV52::TSoundOutput Output() {
    CV52::TSoundOutput output;
    // Remembers the device without owning it. Another call replaces it, and Render then follows
    // the newest one.
    mDevice = mOpen ? mOpen(nullptr) : nullptr;
    output.mDevice = mDevice;
    // Attribute and value pairs. Stereo float has to match the buffer that Render allocates, and
    // with the limiter off loud mixes keep their true amplitude.
    output.mAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
    return output;
  }

  // Mixes the next `frames` frames (left, right interleaved).
  std::vector<float> Render(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    // Without a device the result stays silent. Otherwise the device must still be open and
    // already have a context made with the attributes above; time on it advances only by the
    // frames rendered here.
    if (mDevice && frames > 0) mRender(mDevice, out.data(), frames);
    return out;
  }

  ALCdevice* Device() const { return mDevice; }

 private:
  LPALCLOOPBACKOPENDEVICESOFT mOpen = nullptr;
  LPALCRENDERSAMPLESSOFT mRender = nullptr;
  ALCdevice* mDevice = nullptr;
};

}  // namespace jxsoundtest

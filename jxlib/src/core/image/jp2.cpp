// JPEG 2000 through OpenJPEG, streaming from the file layer. Messages go to
// a per-call record; nothing is shared between calls.
#include <openjpeg.h>

#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"

namespace CV52 {
namespace {

// One per load, handed to the library as user data so that the callbacks can reach the file and
// leave the error text for EzJp2LoadImage.
struct TJp2Call {
  TFile* mFile = nullptr;
  bool mLogged = false;  // a size refusal has logged already
  char mError[200] = "";
};

// OpenJPEG takes a result of -1 as the end of the stream, so a read of zero bytes is turned into
// that; a short read passes as it is.
OPJ_SIZE_T jp2_read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* call = static_cast<TJp2Call*>(user);
  const unsigned long n = jx_read(call->mFile, buffer, static_cast<unsigned long>(count));
  return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}

OPJ_OFF_T jp2_skip(OPJ_OFF_T count, void* user) {
  auto* call = static_cast<TJp2Call*>(user);
  const int64_t before = call->mFile->Tell();
  const int64_t size = call->mFile->Size();
  // Refuses to go backwards or past the end of the file; a skip to exactly the end is allowed.
  if (before < 0 || count < 0 || before + count > size) return -1;
  call->mFile->Seek(count, kSeekCurrent);
  return count;
}

OPJ_BOOL jp2_seek(OPJ_OFF_T offset, void* user) {
  auto* call = static_cast<TJp2Call*>(user);
  if (offset < 0 || offset > call->mFile->Size()) return OPJ_FALSE;
  call->mFile->Seek(offset, kSeekStart);
  return call->mFile->Tell() == offset ? OPJ_TRUE : OPJ_FALSE;
}

void jp2_error(const char* message, void* user) {
  auto* call = static_cast<TJp2Call*>(user);
  if (call->mError[0]) return;  // the first error is the cause
  std::snprintf(call->mError, sizeof call->mError, "%s", message ? message : "error");
  const size_t n = std::strlen(call->mError);
  if (n > 0 && call->mError[n - 1] == '\n') call->mError[n - 1] = 0;
}

void jp2_quiet(const char*, void*) {}

// One sample scaled to 8 bits: narrower samples are shifted up, wider ones
// keep their top 8 bits.
inline uint8_t To8(const opj_image_comp_t& comp, size_t index) {
  int64_t v = comp.data[index];
  // Signed samples move up by half their range: at 8 bits -128 becomes 0 and 127 becomes 255. The
  // shifts rely on a precision of 1 to 31, which Decode checks before calling.
  if (comp.sgnd) v += int64_t{1} << (comp.prec - 1);
  // A 4-bit 15 becomes 240, a 12-bit 4095 becomes 255.
  if (comp.prec <= 8)
    v <<= (8 - comp.prec);
  else
    v >>= (comp.prec - 8);
  // A sample outside its declared range is clamped, as the cast would otherwise wrap it.
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Once the stream and codec exist, ok carries each failure down to the shared clean-up at the end;
// an early return there would leak them. A false answer leaves its reason in mError, sets mLogged,
// or does neither when the library gave no text.
bool Decode(TJp2Call& call, const char* name, TImagePixels& out) {
  unsigned char magic[12] = {};
  if (jx_read(call.mFile, magic, sizeof magic) != sizeof magic) {
    std::snprintf(call.mError, sizeof call.mError, "%s", "file too short");
    return false;
  }
  // The magic bytes were only a look ahead; the library must read from the start of the file.
  jx_seek(call.mFile, 0, kSeekStart);
  static const unsigned char kJp2Box[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  OPJ_CODEC_FORMAT format;
  // A JP2 file opens with this 12-byte signature box; a bare codestream opens with its SOC and SIZ
  // markers, FF 4F FF 51.
  if (std::memcmp(magic, kJp2Box, 12) == 0)
    format = OPJ_CODEC_JP2;
  else if (magic[0] == 0xFF && magic[1] == 0x4F && magic[2] == 0xFF && magic[3] == 0x51)
    format = OPJ_CODEC_J2K;
  else {
    std::snprintf(call.mError, sizeof call.mError, "%s", "unknown format");
    return false;
  }

  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_codec_t* codec = opj_create_decompress(format);
  opj_image_t* image = nullptr;
  bool ok = false;
  if (stream && codec) {
    opj_stream_set_user_data(stream, &call, nullptr);
    opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(call.mFile->Size()));
    opj_stream_set_read_function(stream, jp2_read);
    opj_stream_set_skip_function(stream, jp2_skip);
    opj_stream_set_seek_function(stream, jp2_seek);
    opj_set_error_handler(codec, jp2_error, &call);
    opj_set_warning_handler(codec, jp2_quiet, &call);
    opj_set_info_handler(codec, jp2_quiet, &call);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    ok = opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) && image;
    if (ok) {
      // The fields are unsigned, so a reversed extent would wrap to a huge size; it becomes 0
      // instead, which the size check refuses.
      const uint64_t width = image->x1 > image->x0 ? image->x1 - image->x0 : 0;
      const uint64_t height = image->y1 > image->y0 ? image->y1 - image->y0 : 0;
      // The library keeps a 32-bit word per sample of every component it
      // decodes: only the first four are used, and their samples together
      // stay within the pixel cap, checked before anything is decoded.
      const uint32_t used = image->numcomps < 4 ? image->numcomps : 4;
      if (!jxCheckImageSize(name, width, height)) {
        call.mLogged = true;
        ok = false;
      } else if (used == 0 || width * height * used > kMaxImagePixels) {
        // Four components leave room for 4096 x 4096 pixels: that is exactly 67108864 samples, the
        // cap.
        std::snprintf(call.mError, sizeof call.mError, "%u components of %u x %u are too many samples",
                      static_cast<unsigned>(image->numcomps), static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        ok = false;
      } else {
        static const OPJ_UINT32 kFirstFour[4] = {0, 1, 2, 3};
        // Component selection is asked for only when there are more than four. The && chain stops
        // at the first step that fails, so ok is true only after the decode has run to its end.
        ok = (image->numcomps <= 4 || opj_set_decoded_components(codec, used, kFirstFour, OPJ_FALSE)) &&
             opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
      }
    }
  }
  if (ok) {
    const uint32_t width = image->x1 - image->x0;
    const uint32_t height = image->y1 - image->y0;
    const size_t count = size_t{width} * height;
    // Every component must cover the whole picture at full resolution with
    // a usable precision; subsampled colour is not a texture format.
    for (OPJ_UINT32 i = 0; ok && i < image->numcomps && i < 4; ++i) {
      const opj_image_comp_t& c = image->comps[i];
      if (!c.data || c.w != width || c.h != height || c.dx != 1 || c.dy != 1 || c.prec < 1 || c.prec > 31) {
        std::snprintf(call.mError, sizeof call.mError, "unsupported component %u", i);
        ok = false;
      }
    }
    if (ok && image->numcomps == 0) {
      std::snprintf(call.mError, sizeof call.mError, "%s", "no components");
      ok = false;
    }
    if (ok && !out.Allocate(width, height, 4, false)) {
      std::snprintf(call.mError, sizeof call.mError, "%s", "out of memory");
      ok = false;
    }
    if (ok) {
      out.mWidth = width;
      out.mHeight = height;
      TColor32* px = out.Words();
      // The component count alone picks the layout: 1 is grey, 2 grey and alpha, 3 colour, 4 or
      // more colour and alpha.
      const bool grey = image->numcomps < 3;
      if (grey) {
        const bool alpha = image->numcomps >= 2;
        for (size_t i = 0; i < count; ++i) {
          const uint8_t g = To8(image->comps[0], i);
          px[i] = TColor32(g, g, g, alpha ? To8(image->comps[1], i) : 255);
        }
        out.mHasAlpha = alpha;
      } else {
        const bool alpha = image->numcomps >= 4;
        for (size_t i = 0; i < count; ++i)
          px[i] = TColor32(To8(image->comps[0], i), To8(image->comps[1], i), To8(image->comps[2], i),
                           alpha ? To8(image->comps[3], i) : 255);
        out.mHasAlpha = alpha;
      }
    }
  }
  // Reached on success and failure alike; on success the pixels have been copied to out, so the
  // library's image can go.
  if (image) opj_image_destroy(image);
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  return ok;
}

}  // namespace

bool EzJp2LoadImage(const char* path, TImagePixels& out) {
  out.Reset();
  const char* name = path ? path : "";
  TJp2Call call;
  call.mFile = jx_open(name, kFileRead);
  if (!call.mFile) {
    jxWriteDbg(str::getFormatted("Unable to open jpeg 2000 image %s", name));
    return false;
  }
  const bool ok = Decode(call, name, out);
  jx_close(call.mFile);
  if (!ok) {
    if (!call.mLogged)
      jxWriteDbg(str::getFormatted("Unable to load jpeg 2000 image %s: %s", name,
                                   call.mError[0] ? call.mError : "decoding failed"));
    out.Reset();
  }
  return ok;
}

}  // namespace CV52

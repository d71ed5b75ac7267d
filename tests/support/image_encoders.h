// Image files made with the libraries' own encoders, in memory, for the
// decoder tests and the benchmark.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace jxtestimg {

inline void PngWriteToString(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// rows: height rows of packed samples as the colour type and depth lay them
// out (16-bit samples big-endian).
inline std::string Png(uint32_t width, uint32_t height, int colorType, int depth, const std::vector<uint8_t>& data,
                       const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& trns = {}) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWriteToString, nullptr);
  png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  png_write_info(png, info);
  const size_t rowBytes = data.size() / height;
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, data.data() + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A w x h picture of one colour; with alpha an opaque RGBA picture, else RGB.
inline std::string SolidPng(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, bool alpha = false) {
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < w * h; ++i) {
    data.insert(data.end(), {r, g, b});
    if (alpha) data.push_back(255);
  }
  return Png(w, h, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, data);
}

// The same in RGB from a colour packed 0xRRGGBBAA (the alpha is not used).
inline std::string SolidPng(uint32_t w, uint32_t h, uint32_t rgba) {
  return SolidPng(w, h, static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                  static_cast<uint8_t>(rgba >> 8));
}

// A size x size RGBA picture whose pixel (x, y) is (4x, 4y, 0x80, 0xFF).
inline std::string GradientPng(int size = 64) {
  std::vector<uint8_t> px;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int v : {x * 4, y * 4, 0x80, 0xFF}) px.push_back(static_cast<uint8_t>(v));
  return Png(size, size, PNG_COLOR_TYPE_RGBA, 8, px);
}

// components 3 (RGB) or 1 (grey).
inline std::string Jpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& data,
                        int quality = 100) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(data.data() + c.next_scanline * width * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

// RGBA when alpha, else RGB; lossless or lossy.
inline std::string Webp(uint32_t width, uint32_t height, bool alpha, bool lossless, const std::vector<uint8_t>& data) {
  uint8_t* mem = nullptr;
  size_t size;
  const int stride = static_cast<int>(width * (alpha ? 4 : 3));
  if (lossless)
    size = alpha ? WebPEncodeLosslessRGBA(data.data(), width, height, stride, &mem)
                 : WebPEncodeLosslessRGB(data.data(), width, height, stride, &mem);
  else
    size = alpha ? WebPEncodeRGBA(data.data(), width, height, stride, 95, &mem)
                 : WebPEncodeRGB(data.data(), width, height, stride, 95, &mem);
  std::string out(reinterpret_cast<char*>(mem), size);
  WebPFree(mem);
  return out;
}

struct TMemStream {
  std::string mBytes;
  size_t mPos = 0;
};

inline OPJ_SIZE_T Jp2Write(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<TMemStream*>(user);
  if (s->mPos + n > s->mBytes.size()) s->mBytes.resize(s->mPos + n);
  std::memcpy(&s->mBytes[s->mPos], buffer, n);
  s->mPos += n;
  return n;
}
inline OPJ_OFF_T Jp2Skip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<TMemStream*>(user);
  s->mPos += n;
  if (s->mPos > s->mBytes.size()) s->mBytes.resize(s->mPos);
  return n;
}
inline OPJ_BOOL Jp2Seek(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<TMemStream*>(user);
  s->mPos = n;
  if (s->mPos > s->mBytes.size()) s->mBytes.resize(s->mPos);
  return OPJ_TRUE;
}

// Lossless JP2 of `components` planes (1 grey, 3 RGB, 4 RGBA), samples of
// `precision` bits, planar: data[c][i].
inline std::string Jp2(uint32_t width, uint32_t height, int precision, const std::vector<std::vector<int>>& planes) {
  const int n = static_cast<int>(planes.size());
  std::vector<opj_image_cmptparm_t> params(n);
  for (auto& p : params) {
    std::memset(&p, 0, sizeof p);
    p.dx = p.dy = 1;
    p.w = width;
    p.h = height;
    p.prec = precision;
    p.sgnd = 0;
  }
  opj_image_t* image = opj_image_create(n, params.data(), n >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  for (int c = 0; c < n; ++c) {
    for (size_t i = 0; i < planes[c].size(); ++i) image->comps[c].data[i] = planes[c][i];
    if ((n == 4 && c == 3) || (n == 2 && c == 1)) image->comps[c].alpha = 1;
  }
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.numresolution = 1;  // tiny test pictures have no room for more
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &cp, image);
  TMemStream mem;
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(stream, &mem, nullptr);
  opj_stream_set_write_function(stream, Jp2Write);
  opj_stream_set_skip_function(stream, Jp2Skip);
  opj_stream_set_seek_function(stream, Jp2Seek);
  opj_start_compress(codec, image, stream);
  opj_encode(codec, stream);
  opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return mem.mBytes;
}

// zlib (gzip false) or gzip stream of `data`.
inline std::string Deflate(const std::string& data, bool gzip) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  deflateInit2(&zs, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// 16-bit values, little-endian.
inline std::string Le16(std::initializer_list<uint16_t> values) {
  std::string out;
  for (uint16_t v : values) out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8);
  return out;
}

// One PVRTC block: the modulation word, then the colour word (colour B in
// the high half, colour A in the low half).
inline std::string PvrtcBlock(uint32_t modulation, uint32_t colours) {
  std::string out(8, '\0');
  Put32(out, 0, modulation);
  Put32(out, 4, colours);
  return out;
}

// A version 2 PVR: header, data, optional size trailer. dataSize 0 means
// the data's real length.
inline std::string Pvr(uint32_t width, uint32_t height, uint32_t code, const std::string& data, uint32_t alphaMask = 0,
                int trailerW = -1, int trailerH = -1, int64_t dataSize = -1) {
  std::string h(52, '\0');
  Put32(h, 0, 52);
  Put32(h, 4, height);
  Put32(h, 8, width);
  Put32(h, 16, 0x8000 | code);  // flags above the low byte are not the format
  Put32(h, 20, dataSize < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataSize));
  Put32(h, 40, alphaMask);
  h.replace(44, 4, "PVR!");
  std::string out = h + data;
  if (trailerW >= 0) {
    std::string t(16, '\0');
    t[0] = static_cast<char>(trailerW), t[1] = static_cast<char>(trailerW >> 8);
    t[2] = static_cast<char>(trailerH), t[3] = static_cast<char>(trailerH >> 8);
    t.replace(4, 11, "CV_PVR_SIZE");
    out += t;
  }
  return out;
}

// A 7z archive written by the archive library. With "store" every file gets
// a block of its own; the compressing methods put all files in one solid block.
inline std::string SevenZip(const std::vector<std::pair<std::string, std::string>>& entries,
                            const char* compression) {
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  archive_write_set_format_option(a, "7zip", "compression", compression);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& [name, bytes] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

}  // namespace jxtestimg

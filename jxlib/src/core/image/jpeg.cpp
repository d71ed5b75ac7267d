// JPEG through libjpeg, reading and writing through the file layer. Each
// call has its own error manager and jump target, so decoders share nothing
// between calls or threads. Objects with destructors stay out of the frames
// a library error jumps across.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"

namespace CV52 {
namespace {

constexpr size_t kJpegBufferSize = 4096;

// mPub must stay the first member: the library keeps a pointer to it, and the handlers cast that
// pointer back to reach the rest.
struct TJpegError {
  jpeg_error_mgr mPub;
  jmp_buf mJump;
  const char* mPath = "";
  char mMessage[JMSG_LENGTH_MAX] = "";
  // The library's first warning (it passes on only the first one). It is
  // written once the outcome is known: a decode that fails anyway writes
  // its one line about the failure instead.
  char mWarning[JMSG_LENGTH_MAX] = "";
};

void jx_output_message(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  if (!err->mWarning[0]) (*cinfo->err->format_message)(cinfo, err->mWarning);
}

// The library expects this handler not to return. It saves the text and jumps to the setjmp of the
// DecodeJpeg or EncodeJpeg call in progress, which then answers false.
void jx_error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->mMessage);
  longjmp(err->mJump, 1);
}

// ---------------------------------------------------------------------------
// Source manager over a TFile.

struct TJpegSource {
  jpeg_source_mgr mPub;
  TFile* mFile;
  JOCTET* mBuffer;
  bool mStartOfFile;
  bool mEnded;           // the file ran out and an end marker was supplied
  uint64_t mBytesRead;   // from the file so far
};

constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void init_source_tfile(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TJpegSource*>(cinfo->src);
  src->mStartOfFile = true;
  src->mEnded = false;
  src->mBytesRead = 0;
}

// It never answers FALSE, so decoding is never suspended waiting for input. At the end of the file
// it supplies an end-of-image marker, again for each further request.
boolean fill_input_buffer_tfile(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TJpegSource*>(cinfo->src);
  const unsigned long n = jx_read(src->mFile, src->mBuffer, kJpegBufferSize);
  if (n == 0) {
    if (src->mStartOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A file that ends early decodes with what it holds (the rest grey),
    // as content shipped that way has always shown: warn and end the image.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->mEnded = true;
    src->mPub.next_input_byte = kEndOfImage;
    src->mPub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  src->mPub.next_input_byte = src->mBuffer;
  src->mPub.bytes_in_buffer = n;
  src->mStartOfFile = false;
  src->mBytesRead += n;
  return TRUE;
}

// With 600 bytes buffered, a skip of 5000 leaves 4400 after them, 304 after a full refill of 4096,
// and then moves 304 into the next one. Past the end of the file each refill still brings two
// marker bytes, so the loop ends.
void skip_input_data_tfile(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<TJpegSource*>(cinfo->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->mPub.bytes_in_buffer)) {
    count -= static_cast<long>(src->mPub.bytes_in_buffer);
    fill_input_buffer_tfile(cinfo);
  }
  src->mPub.next_input_byte += count;
  src->mPub.bytes_in_buffer -= count;
}

void term_source_tfile(j_decompress_ptr) {}

void jpeg_stdio_src_tfile(j_decompress_ptr cinfo, TFile* file) {
  if (!cinfo->src) {
    // Permanent-pool memory lasts until jpeg_destroy_decompress, so neither block is freed by
    // hand, not even after an error jump.
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegSource)));
    auto* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    src->mBuffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
  }
  auto* src = reinterpret_cast<TJpegSource*>(cinfo->src);
  src->mPub.init_source = init_source_tfile;
  src->mPub.fill_input_buffer = fill_input_buffer_tfile;
  src->mPub.skip_input_data = skip_input_data_tfile;
  src->mPub.resync_to_restart = jpeg_resync_to_restart;
  src->mPub.term_source = term_source_tfile;
  src->mPub.bytes_in_buffer = 0;
  src->mPub.next_input_byte = nullptr;
  src->mFile = file;
  src->mStartOfFile = true;
  src->mEnded = false;
  src->mBytesRead = 0;
}

// ---------------------------------------------------------------------------
// Destination manager over a TFile.

struct TJpegDest {
  // First member for the same reason as in TJpegError: cinfo->dest points to it and is cast back.
  jpeg_destination_mgr mPub;
  TFile* mFile;
  JOCTET* mBuffer;
};

void init_dest_tfile(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  dest->mBuffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferSize));
  dest->mPub.next_output_byte = dest->mBuffer;
  dest->mPub.free_in_buffer = kJpegBufferSize;
}

// Writes the whole buffer whatever free_in_buffer says, as the library requires: it calls this
// when the buffer is full, and the counts may be out of date then.
boolean empty_output_buffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  // A short write fails the save instead of leaving a cut file reported as saved.
  if (jx_write(dest->mFile, dest->mBuffer, kJpegBufferSize) != kJpegBufferSize) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->mPub.next_output_byte = dest->mBuffer;
  dest->mPub.free_in_buffer = kJpegBufferSize;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  // The last, partly filled buffer: with 1000 bytes free, 3096 are written.
  const size_t n = kJpegBufferSize - dest->mPub.free_in_buffer;
  if (n > 0 && jx_write(dest->mFile, dest->mBuffer, n) != n) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void jpeg_stdio_dest_tfile(j_compress_ptr cinfo, TFile* file) {
  if (!cinfo->dest)
    cinfo->dest = static_cast<jpeg_destination_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegDest)));
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  dest->mPub.init_destination = init_dest_tfile;
  dest->mPub.empty_output_buffer = empty_output_buffer;
  dest->mPub.term_destination = term_destination;
  dest->mFile = file;
}

// The decode itself; `out` lives in the caller's frame.
bool DecodeJpeg(jpeg_decompress_struct& cinfo, TJpegError& err, TFile* file, TImagePixels& out) {
  // Set before the first library call, as creation can fail too. A library error comes back here
  // and answers false; the caller then destroys cinfo, which is why nothing is released in this
  // function.
  if (setjmp(err.mJump)) return false;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = 16777216;
  jpeg_stdio_src_tfile(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  // A file that ends with its scan header holds no picture at all: refused,
  // where one cut inside the scan shows what arrived.
  const auto* src = reinterpret_cast<const TJpegSource*>(cinfo.src);
  const int64_t fileSize = file->Size();
  // Bytes read less bytes still buffered is what the header used up: 700 read with 80 left is 620,
  // so a 700-byte file goes on; with 0 left it is refused. mEnded comes first, because after a
  // supplied marker bytes_in_buffer no longer counts file bytes.
  if (src->mEnded || (fileSize >= 0 && src->mBytesRead - src->mPub.bytes_in_buffer >= static_cast<uint64_t>(fileSize))) {
    std::snprintf(err.mMessage, sizeof err.mMessage, "%s", "the file ends before its image data");
    return false;
  }
  if (!jxCheckImageSize(err.mPath, cinfo.image_width, cinfo.image_height)) {
    // The size check has logged already; an empty message keeps EzJpegLoadImage from adding a
    // second line.
    err.mMessage[0] = 0;
    return false;
  }
  // Must stand between jpeg_read_header, which sets a default, and jpeg_start_decompress, which
  // uses it. The order matches TColor32 in memory, with alpha filled as 255.
  cinfo.out_color_space = JCS_EXT_BGRA;
  if (!out.Allocate(cinfo.image_width, cinfo.image_height, 4, false)) {
    std::snprintf(err.mMessage, sizeof err.mMessage, "%s", "out of memory");
    return false;
  }
  out.mWidth = cinfo.image_width;
  out.mHeight = cinfo.image_height;
  jpeg_start_decompress(&cinfo);
  // The buffer was sized from the header, so the real output must agree before rows are written
  // into it.
  if (cinfo.output_width != out.mWidth || cinfo.output_height != out.mHeight || cinfo.output_components != 4) {
    std::snprintf(err.mMessage, sizeof err.mMessage, "%s", "unexpected output layout");
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.Bytes() + size_t{cinfo.output_scanline} * out.RowBytes();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
      std::snprintf(err.mMessage, sizeof err.mMessage, "%s", "scanline not delivered");
      return false;
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool EncodeJpeg(jpeg_compress_struct& cinfo, TJpegError& err, TFile* file, float quality, int width, int height,
                int bytesPerRow, const unsigned char* pixels) {
  if (setjmp(err.mJump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest_tfile(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  // Needs the input layout set above, and resets the quality, so jpeg_set_quality has to follow
  // it.
  jpeg_set_defaults(&cinfo);
  // 0.75 gives 75; results outside 0 to 100 are pulled to the nearer end.
  int q = static_cast<int>(quality * 100);
  q = q < 0 ? 0 : (q > 100 ? 100 : q);
  jpeg_set_quality(&cinfo, q, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The product is taken in ptrdiff_t, since int could overflow on a large picture. The const is
    // cast away only to suit the library's type; compression just reads the rows.
    JSAMPROW row = const_cast<JSAMPROW>(pixels) + static_cast<ptrdiff_t>(cinfo.next_scanline) * bytesPerRow;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Writes the last buffer through term_destination; a failure there still jumps back and makes
  // the save fail.
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

bool EzJpegLoadImage(const char* path, TImagePixels& out) {
  out.Reset();
  TJpegError err;
  err.mPath = path ? path : "";
  TFile* file = jx_open(err.mPath, kFileRead);
  if (!file) {
    jxWriteDbg(str::getFormatted("Unable to open jpeg image %s", err.mPath));
    return false;
  }
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  // The error manager must be in place before creation, which already reports through it; the two
  // handlers replace defaults that exit the program and print to stderr.
  cinfo.err = jpeg_std_error(&err.mPub);
  err.mPub.error_exit = jx_error_exit;
  err.mPub.output_message = jx_output_message;
  const bool ok = DecodeJpeg(cinfo, err, file, out);
  jpeg_destroy_decompress(&cinfo);
  jx_close(file);
  if (!ok) {
    if (err.mMessage[0]) jxWriteDbg(str::getFormatted("Unable to load jpeg image %s: %s", err.mPath, err.mMessage));
    // An error partway leaves rows undecoded, so the whole picture is dropped.
    out.Reset();
  } else if (err.mWarning[0]) {
    jxWriteDbg(str::getFormatted("jpeg image %s: %s", err.mPath, err.mWarning));
  }
  return ok;
}

// Arguments are checked before the file is opened for writing, so a refused call creates no file.
// bytesPerRow may be larger than width x 4 for padded rows.
bool EzJpegSaveImage(const char* path, float quality, int width, int height, int bytesPerRow,
                     const unsigned char* pixels) {
  TJpegError err;
  err.mPath = path ? path : "";
  if (!pixels || width <= 0 || height <= 0 || bytesPerRow < width * 4 ||
      !jxCheckImageSize(err.mPath, static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return false;
  TFile* file = jx_open(err.mPath, kFileWrite);
  if (!file) {
    jxWriteDbg(str::getFormatted("Unable to create jpeg image %s", err.mPath));
    return false;
  }
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.mPub);
  err.mPub.error_exit = jx_error_exit;
  err.mPub.output_message = jx_output_message;
  const bool ok = EncodeJpeg(cinfo, err, file, quality, width, height, bytesPerRow, pixels);
  jpeg_destroy_compress(&cinfo);
  jx_close(file);
  if (!ok)
    jxWriteDbg(str::getFormatted("Unable to save jpeg image %s: %s", err.mPath, err.mMessage));
  else if (err.mWarning[0])
    jxWriteDbg(str::getFormatted("jpeg image %s: %s", err.mPath, err.mWarning));
  return ok;
}

}  // namespace CV52

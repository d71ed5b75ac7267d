// Writes the seed files of the image and Ogg fuzz targets with the test
// encoders: small, valid pictures and sounds of each kind a loader meets,
// and a few cut ones. Run from the repository's top folder after building
// the target make_fuzz_seeds (a fuzzing build):
//   build/san/fuzz/make_fuzz_seeds fuzz/seeds
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/sound/sound_test_support.h"
#include "seed_file.h"
#include "support/image_encoders.h"

namespace {

namespace img = jxtestimg;

using jxfuzz::WriteSeedFile;

std::vector<uint8_t> Ramp(size_t n, int step) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * step);
  return out;
}

std::vector<int> Plane(size_t n, int step, int max) {
  std::vector<int> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int>((i * step) % (max + 1));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  bool ok = true;

  const std::string png = root + "/png";
  ok &= WriteSeedFile(png, "rgb.png", img::Png(4, 3, PNG_COLOR_TYPE_RGB, 8, Ramp(4 * 3 * 3, 23)));
  ok &= WriteSeedFile(png, "rgba16.png", img::Png(3, 2, PNG_COLOR_TYPE_RGBA, 16, Ramp(3 * 2 * 8, 31)));
  ok &= WriteSeedFile(png, "palette-trns.png",
                      img::Png(4, 2, PNG_COLOR_TYPE_PALETTE, 2, {0x1B, 0xE4},
                               {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}, {255, 128, 0}));
  ok &= WriteSeedFile(png, "grey1.png", img::Png(8, 2, PNG_COLOR_TYPE_GRAY, 1, {0xA5, 0x3C}));
  ok &= WriteSeedFile(png, "grey-alpha.png", img::Png(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Ramp(2 * 2 * 2, 40)));

  const std::string jpeg = root + "/jpeg";
  const std::string colour = img::Jpeg(16, 16, 3, Ramp(16 * 16 * 3, 7), 75);
  ok &= WriteSeedFile(jpeg, "colour.jpg", colour);
  ok &= WriteSeedFile(jpeg, "grey.jpg", img::Jpeg(8, 8, 1, Ramp(64, 3), 90));
  ok &= WriteSeedFile(jpeg, "cut.jpg", colour.substr(0, colour.size() - colour.size() / 4));

  const std::string jp2 = root + "/jp2";
  ok &= WriteSeedFile(jp2, "rgb8.jp2", img::Jp2(4, 4, 8, {Plane(16, 17, 255), Plane(16, 5, 255), Plane(16, 60, 255)}));
  ok &= WriteSeedFile(jp2, "rgba8.jp2",
                      img::Jp2(2, 2, 8, {Plane(4, 70, 255), Plane(4, 9, 255), Plane(4, 90, 255), Plane(4, 85, 255)}));
  ok &= WriteSeedFile(jp2, "grey12.jp2", img::Jp2(3, 2, 12, {Plane(6, 700, 4095)}));
  ok &= WriteSeedFile(jp2, "grey-alpha.jp2", img::Jp2(2, 1, 8, {{5, 250}, {255, 0}}));

  // The first byte: bit 0 pads to powers of two, bit 1 a GPU limit of 16384
  // instead of 8 (beyond it the picture comes back as words).
  const std::string webp = root + "/webp";
  ok &= WriteSeedFile(webp, "lossy-rgb.wbp", "\x03" + img::Webp(5, 3, false, false, Ramp(5 * 3 * 3, 13)));
  ok &= WriteSeedFile(webp, "lossless-rgba.wbp", "\x01" + img::Webp(3, 3, true, true, Ramp(3 * 3 * 4, 29)));
  ok &= WriteSeedFile(webp, "beyond-limit.wbp", "\x00" + img::Webp(12, 2, true, false, Ramp(12 * 2 * 4, 11)));

  // The first byte: 0 streams from the file, 1 decodes from its image in
  // memory, 2 goes through the builder that keeps short sounds decoded.
  const std::string ogg = root + "/ogg";
  const std::string mono = jxsoundtest::Ogg(jxsoundtest::SineF(800, 1, 8000, 440, 0.5), 1, 8000);
  const std::string stereo = jxsoundtest::Ogg(jxsoundtest::SineF(600, 2, 8000, 660, 0.4), 2, 8000);
  ok &= !mono.empty() && !stereo.empty();
  ok &= WriteSeedFile(ogg, "mono-stream.ogg", std::string(1, '\0') + mono);
  ok &= WriteSeedFile(ogg, "stereo-image.ogg", std::string(1, '\1') + stereo);
  ok &= WriteSeedFile(ogg, "mono-decoded.ogg", std::string(1, '\2') + mono);
  ok &= WriteSeedFile(ogg, "cut-decoded.ogg", std::string(1, '\2') + stereo.substr(0, stereo.size() - 40));

  if (!ok) std::fprintf(stderr, "could not write every seed\n");
  return ok ? 0 : 1;
}

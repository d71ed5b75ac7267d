/*
 * Picks the launch image from the bundle, uploads it as a texture and draws it over the whole GL
 * surface. PresentSplash finds the image, sets its orientation and hands a new controller to the
 * root, whose presentation calls viewWillAppear and so draws the picture at once. The texture is
 * made on the first draw and kept for later ones until the controller is destroyed. GL work runs
 * between making the shared context current and releasing it, so each path that acquires the
 * context must also release it.
 */
#include "shell/splashviewcontroller.h"

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "core/display.h"
#include "core/platform.h"
#include "core/render/glapi.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/gles/rendererimpl.h"
#include "host/bundle.h"
#include "host/hostgl.h"
#include "shell/appdelegate.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"
#include "shell/iphonedisplay.h"
#include "shell/keyboardcontroller.h"

#include "shell/window.h"

namespace CV52 {

namespace {

// Gives the smallest power of two not below v: 640 becomes 1024, 1024 stays, and 0 gives 1. The
// sides passed in come from bitmaps that jxReadPng limits to 8192, so the shift cannot overflow.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Launch image

float TUIImage::width() const {
  // A scale of zero or less counts as 1, which avoids a division by zero.
  const float w = static_cast<float>(mBitmap.width) / (mScale > 0 ? mScale : 1.0f);
  const float h = static_cast<float>(mBitmap.height) / (mScale > 0 ? mScale : 1.0f);
  // A quarter turn swaps the sides: a 320 x 480 bitmap at scale 1 shown as kLeft is 480 wide and
  // 320 high.
  return mOrientation == kLeft ? h : w;
}

float TUIImage::height() const {
  const float w = static_cast<float>(mBitmap.width) / (mScale > 0 ? mScale : 1.0f);
  const float h = static_cast<float>(mBitmap.height) / (mScale > 0 ? mScale : 1.0f);
  return mOrientation == kLeft ? w : h;
}

// On a screen 568 points high, "Default.png" becomes "Default-568h.png", unless the name already
// contains that suffix in some letter case. On other screens a pad gets "Default-Portrait.png" or
// "Default-Landscape.png", and the rest keep the name as it is. An unset orientation counts as
// landscape on a pad.
str jxSplashImageName(const str& plistName, double screenHeightPoints, bool isPad, int plistOrientation) {
  str name = plistName.empty() ? str("Default.png") : plistName;
  if (std::fabs(screenHeightPoints - 568.0) >= DBL_EPSILON) {
    if (isPad) {
      const bool portrait = plistOrientation == kOrientationPortrait || plistOrientation == kOrientationPortraitUpsideDown;
      name.replace("Default", portrait ? "Default-Portrait" : "Default-Landscape");
    }
  } else if (name.find("-568h", str::kIgnoreCase) < 0) {
    name.replace("Default", "Default-568h");
  }
  return name;
}

namespace {

std::shared_ptr<TUIImage> LoadBundleImage(const str& name) {
  const str& folder = TBundle::Main().GetResourceDir();
  // An absolute name or one containing ".." is refused, so a name from the Info.plist stays below
  // the resource folder. find returns a negative value when there is no match.
  if (folder.empty() || name.empty() || name.find("..") >= 0 || name[0] == '/') return nullptr;
  const str path = folder + "/" + name;
  // A missing name is the normal case of the first choice; only a file that
  // exists and cannot be read is worth a log line.
  if (access(path.get_utf8(), F_OK) != 0) return nullptr;
  TRgbaImage bitmap;
  if (!jxReadPng(path, &bitmap)) return nullptr;
  return std::make_shared<TUIImage>(std::move(bitmap), 1.0f, TUIImage::kUp);
}

}  // namespace

std::shared_ptr<TUIImage> GetSplashFromPlist() {
  const str plistName = TBundle::Main().GetInfoPlistString("UILaunchImageFile", "Default.png");
  // Device type 3 is treated as the pad, here and in PresentSplash.
  const str name = jxSplashImageName(plistName, jxMainScreen().heightPoints, TPlatform::GetDeviceType() == 3,
                                     GetOrientationFromInfoPlist());
  // The name made for this screen is tried first; if it is missing or unreadable, the plain
  // "Default.png" is the last resort.
  if (std::shared_ptr<TUIImage> image = LoadBundleImage(name)) return image;
  return LoadBundleImage("Default.png");
}

void PresentSplash(RootViewController* root) {
  std::shared_ptr<TUIImage> image = GetSplashFromPlist();
  // Off the pad the bitmap is taken to be drawn upright in portrait, so a landscape or unset
  // Info.plist orientation shows it turned as kLeft. On the pad the file chosen already fits the
  // orientation and stays kUp.
  if (image && TPlatform::GetDeviceType() != 3) {
    const int plist = GetOrientationFromInfoPlist();
    const bool portrait = plist == kOrientationPortrait || plist == kOrientationPortraitUpsideDown;
    image = image->withScale(1.0f, portrait ? TUIImage::kUp : TUIImage::kLeft);
  }
  if (!image || !root) {
    jxWriteDbg("### ERROR ### Default.png (or Default@2x.png) is missing and is expected.");
    // With no controller presented, viewDidDisappear will not run to end the ignoring of
    // interaction, so it must end here or touches would stay blocked.
    if (THostApp* host = THostApp::Shared()) host->EndIgnoringInteractionEvents();
    return;
  }
  // The root takes ownership and deletes the controller when it is dismissed or when the root
  // itself is destroyed.
  auto* controller = new SplashViewController(image);
  controller->contentScaleFactor = TIPhoneDisplay::GetDeviceScale();
  root->presentViewController(controller, false);
}

SplashViewController::SplashViewController(std::shared_ptr<TUIImage> image) : mImage(std::move(image)) {}

SplashViewController::~SplashViewController() { releaseTexture(); }

void SplashViewController::viewWillAppear() { drawImageView(); }

void SplashViewController::viewDidDisappear() {
  // The root calls this on dismissal, just before deleting the controller; touches reach the game
  // again from here.
  if (THostApp* host = THostApp::Shared()) host->EndIgnoringInteractionEvents();
  if (TAppDelegate* delegate = TAppDelegate::getInstance()) delegate->setShouldProcessAppMessageQueue(false);
}

// The three rotation queries forward to the key window's root controller, so the splash follows
// the same policy as the game. Without a key window they refuse rotation.
bool SplashViewController::shouldAutorotate() {
  RootViewController* root = RootViewController::ofKeyWindow();
  return root ? root->shouldAutorotate() : false;
}

bool SplashViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  RootViewController* root = RootViewController::ofKeyWindow();
  return root ? root->shouldAutorotateToInterfaceOrientation(orientation) : false;
}

int SplashViewController::supportedInterfaceOrientations() {
  RootViewController* root = RootViewController::ofKeyWindow();
  return root ? root->supportedInterfaceOrientations() : 0;
}

void SplashViewController::releaseTexture() {
  if (!mTexture) return;
  TGLView* view = TGLView::getInstance();
  if (view && view->eaglContext()) {
    // GL deletes a texture in whichever context is current, so the right one must be current while
    // the texture object is destroyed.
    TIPhoneDisplay::MakeGLContextCurrent();
    mTexture.reset();
    TIPhoneDisplay::ReleaseCurrentGLContext();
  } else {
    // The context went first, and its textures with it.
    mTexture->AbandonGlTexture();
    mTexture.reset();
  }
}

// Needs the GL context current, which drawImageView ensures, and a bitmap with non-zero sides. A
// 640 x 960 image, for example, is stored in a 1024 x 1024 texture.
bool SplashViewController::makeTexture() {
  const TRgbaImage& bitmap = mImage->bitmap();
  // GL ES 1.1 textures have power-of-two sides: the bitmap sits in the
  // top-left corner of one.
  const int32_t maxSize = TGLESTextureData::QueryMaxTextureSize();
  const int textureWidth = NextPowerOfTwo(bitmap.width);
  const int textureHeight = NextPowerOfTwo(bitmap.height);
  if (textureWidth > maxSize || textureHeight > maxSize) {
    jxWriteDbg(str::getFormatted("The launch image of %d x %d pixels is larger than a texture", bitmap.width,
                                 bitmap.height));
    return false;
  }
  // The last column and row repeat into the unused part, so filtering at
  // the image's edges blends with the edge and not with emptiness.
  std::vector<uint8_t> padded(static_cast<size_t>(textureWidth) * textureHeight * 4);
  const size_t srcRow = static_cast<size_t>(bitmap.width) * 4;
  for (int y = 0; y < textureHeight; ++y) {
    // Rows past the bitmap's end are clamped to its last one: with 960 rows, rows 960 to 1023 all
    // copy row 959.
    const uint8_t* src = bitmap.rgba.data() + srcRow * static_cast<size_t>(std::min(y, bitmap.height - 1));
    uint8_t* dst = padded.data() + static_cast<size_t>(textureWidth) * 4 * y;
    std::memcpy(dst, src, srcRow);
    // The source is the last pixel of the row: for 640 pixels it starts at byte 2560 - 4 = 2556.
    for (int x = bitmap.width; x < textureWidth; ++x) std::memcpy(dst + x * 4, src + srcRow - 4, 4);
  }
  mTexture = std::make_unique<TGLESTextureData>();
  if (mTexture->CreateFromRgba(static_cast<uint32_t>(bitmap.width), static_cast<uint32_t>(bitmap.height),
                               static_cast<uint32_t>(textureWidth), static_cast<uint32_t>(textureHeight),
                               padded.data()))
    return true;
  // Leaves no half-made texture behind, so the next draw tries again.
  mTexture.reset();
  return false;
}

void SplashViewController::drawImageView() {
  TGLView* view = TGLView::getInstance();
  THostGLContext* context = view ? view->eaglContext() : nullptr;
  if (!context || !mImage) return;
  const TRgbaImage& bitmap = mImage->bitmap();
  // An empty bitmap would make the fill factor below divide by zero and leave makeTexture no last
  // row to repeat.
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  TIPhoneDisplay::MakeGLContextCurrent();
  // Covers the case where the call above did not make this view's own context current.
  if (!context->IsCurrent()) context->MakeCurrent();
  if (!mTexture && !makeTexture()) {
    TIPhoneDisplay::ReleaseCurrentGLContext();
    return;
  }
  const float width = static_cast<float>(context->Width());
  const float height = static_cast<float>(context->Height());
  // Fill keeping the aspect ratio: the image covers the view and is centred.
  const float fill = std::max(width / mImage->width(), height / mImage->height());
  // A 320 x 480 image on a 640 x 1136 surface: fill is the larger of 2 and 2.367, so the quad is
  // about 757 x 1136, x0 is about -58.7, and that much is cut off at each side.
  const float quadW = mImage->width() * fill;
  const float quadH = mImage->height() * fill;
  const float x0 = (width - quadW) * 0.5f, x1 = x0 + quadW;
  const float y0 = (height - quadH) * 0.5f, y1 = y0 + quadH;
  // Limits the texture coordinates to the part holding the image, leaving the padding out: 640 /
  // 1024 = 0.625 across and 960 / 1024 = 0.9375 down.
  const float s = static_cast<float>(mTexture->mWidth) / static_cast<float>(mTexture->mStorageWidth);
  const float t = static_cast<float>(mTexture->mHeight) / static_cast<float>(mTexture->mStorageHeight);
  // Corners top-left, top-right, bottom-left, bottom-right of the view; the
  // texture coordinates of the bitmap point shown there ("left": the bitmap
  // turned a quarter anticlockwise, so its top edge runs down the left side).
  const TVec2 corners[4] = {TVec2(x0, y0), TVec2(x1, y0), TVec2(x0, y1), TVec2(x1, y1)};
  const TVec2 up[4] = {TVec2(0, 0), TVec2(s, 0), TVec2(0, t), TVec2(s, t)};
  const TVec2 left[4] = {TVec2(s, 0), TVec2(s, t), TVec2(0, 0), TVec2(0, t)};
  TGlStateCache* cache = TGlStateCache::Get();
  {
    // The picture replaces every pixel of the screen, whatever was wanted
    // before; all of it is put back afterwards.
    TGlStateCache::TEnablesScope enables(cache);
    for (uint32_t off : {TGlStateCache::kBlend, TGlStateCache::kAlphaTest, TGlStateCache::kDepthTest,
                         TGlStateCache::kScissorTest, TGlStateCache::kCullFace, TGlStateCache::kLighting})
      cache->Want(off, false);
    TGlStateCache::TColorWriteScope writeAll(cache, true, true);
    TGlStateCache::TRenderTargetScope screen(cache, nullptr);
    const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    TGlStateCache::TViewportScope viewport(cache, TRect(0, 0, w, h));
    // Maps one unit to one pixel with y growing downwards from the top, as the corners above are
    // given.
    TGlStateCache::TProjectionScope projection(cache, TGlStateCache::OrthoMatrix(0, width, height, 0, -1, 1));
    TGlStateCache::TModelViewScope modelView(cache, TMat4::IDENTITY);
    TGlStateCache::TTextureScope image(cache, mTexture.get());
    // The wanted state must reach GL before the direct calls below, because a clear obeys the
    // colour mask and the scissor test.
    cache->SynchronizeCvAndGlStates();
    const TGlApi& gl = jxGl();
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.ClearColor(0, 0, 0, 0);  // GL's default
    GL::DrawTexturedQuad(corners, mImage->imageOrientation() == TUIImage::kLeft ? left : up);
  }
  // The scopes have ended and restored the wanted state; this passes it on to GL while the context
  // is still current.
  cache->SynchronizeCvAndGlStates();
  context->Present();
  TIPhoneDisplay::ReleaseCurrentGLContext();
}

}  // namespace CV52

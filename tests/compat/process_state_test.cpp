// The older interfaces' process-wide state lives in the services context: a
// reset finds each piece as a new process has it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "compat/cv35/lua_particle_system.h"
#include "compat/cv35/particle_processes.h"
#include "compat/cv40/paletted_texture.h"
#include "base/random.h"
#include "core/services.h"

using namespace CV52;

namespace {

// Each object is changed and left alive, and the context reset; then it is
// found as a new process has it. Each case checks first that its change
// shows.
TEST(CompatServicesReset, PutsTheOlderInterfacesStateBackAsANewProcessHasIt) {
  struct SCase {
    const char* name;
    std::function<void()> change;
    std::function<bool()> isFresh;
  };
  std::shared_ptr<CV40::TPalettedTexture> paletted;
  std::unique_ptr<CV35::TLuaParticleSystem> particles;
  const std::vector<SCase> cases = {
      {"live paletted textures", [&] { paletted = std::make_shared<CV40::TPalettedTexture>(); },
       [] { return CV40::jxLivePalettedTextures().empty(); }},
      {"particle systems' shared generator", [&] { particles = std::make_unique<CV35::TLuaParticleSystem>(); },
       [] { return CV35::jxParticleRandom() == nullptr && CV35::jxParticleRandomCount() == 0; }},
      // Without a system, processes draw from a private generator, which
      // starts where a new one does.
      {"particle processes' private generator",
       [] {
         for (int i = 0; i < 3; ++i) CV35::jxParticleDrawRandom().Rand32();
       },
       [] { return CV35::jxParticleDrawRandom().Rand32() == TRandom().Rand32(); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineServices::Reset();
    EXPECT_TRUE(c.isFresh()) << "fresh before the change";
    c.change();
    EXPECT_FALSE(c.isFresh()) << "the change shows";
    TEngineServices::Reset();
    EXPECT_TRUE(c.isFresh()) << "fresh after a reset";
  }
  // What outlived the resets goes now, leaving no state behind.
  TEngineServices::Reset();
  paletted.reset();
  particles.reset();
  EXPECT_EQ(CV35::jxParticleRandomCount(), 0);
  TEngineServices::Reset();
}

}  // namespace

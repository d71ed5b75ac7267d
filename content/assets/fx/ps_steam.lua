-- Steam rising over the couple's heads: for 1.5 s puffs leave a band over
-- both heads, each rising, growing and fading over 1.2 s; the system is done
-- when the last has faded.
local u = kDeviceScale
local emitting = 1500
local left = 1500 + 1200
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(32)
  SetTexture("steam")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(24 * u, -60 * u, 0), Vec3(122 * u, -48 * u, 0))
  InitVelocity("vRange", Vec3(-25 * u, -35 * u, 0), Vec3(25 * u, -15 * u, 0))
  InitScale(0.4 * u)
  InitColor(Color(1, 1, 1, 0.9))
end
function Update(ms)
  if emitting > 0 then
    CreateParticles(rate(16, ms))
    emitting = emitting - ms
  end
  Do("move")
  DoScale("fScale", 0.4 * u, 400, 1.0 * u, 800, 1.5 * u)
  DoColor("cFade", Color(1, 1, 1, 0.9), 1200, Color(0.85, 0.85, 0.9, 0))
  Do("expire", 1200)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- Smoke over the chef's table's fire: puffs leave the top of the flames,
-- 5 a second, rise and spread, growing and fading over 1.6 s; like the
-- flames, it never ends by itself.
local u = kDeviceScale
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(12)
  SetTexture("steam")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(-20 * u, -56 * u, 0), Vec3(20 * u, -44 * u, 0))
  InitVelocity("vRange", Vec3(-15 * u, -50 * u, 0), Vec3(15 * u, -30 * u, 0))
  InitScale(0.5 * u)
end
function Update(ms)
  CreateParticles(rate(5, ms))
  Do("move")
  DoScale("fScale", 0.5 * u, 1600, 1.4 * u)
  DoColor("cFade", Color(0.45, 0.42, 0.4, 0.8), 1600, Color(0.6, 0.6, 0.6, 0))
  Do("expire", 1600)
  DoAge("iAge")
end

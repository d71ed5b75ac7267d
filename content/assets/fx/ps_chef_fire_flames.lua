-- Flames on the chef's table: tongues of flame leave a band 56 units wide
-- at the point, 30 a second, rise, shrink and redden as they burn out over
-- 0.7 s. The fire never ends by itself: the level fades it out when the
-- planner has put it out.
local u = kDeviceScale
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(40)
  SetTexture("flame")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(-28 * u, -6 * u, 0), Vec3(28 * u, 0, 0))
  InitVelocity("vRange", Vec3(-10 * u, -90 * u, 0), Vec3(10 * u, -60 * u, 0))
  InitScale(1.4 * u)
  CreateParticles(8)
end
function Update(ms)
  CreateParticles(rate(30, ms))
  Do("move")
  DoScale("fScale", 1.4 * u, 400, 1.0 * u, 300, 0.3 * u)
  DoColor("cFade", Color(1, 0.95, 0.6, 1), 300, Color(1, 0.55, 0.1, 0.95), 400, Color(0.85, 0.15, 0.05, 0))
  Do("expire", 700)
  DoAge("iAge")
end

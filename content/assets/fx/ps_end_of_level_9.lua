-- A firework: 24 sparks thrown out in a ring at 170 units a second and 12
-- in an inner ring at 90, of the colours below, falling a little and
-- shrinking away over 1.1 s; the system is done when the last is gone.
local u = kDeviceScale
local left = 1100
function Init()
  SetNumParticles(36)
  SetTexture("spark")
  SetBlendMode(kBlendNormal)
  InitColor("cSelect", Color(0.18, 0.04, 0.59, 1.00), Color(1.00, 0.82, 0.29, 1.00), Color(1.00, 1.00, 1.00, 1.00))
  InitScale("fRange", 1.2 * u, 2.0 * u)
  InitVelocity("vRadius", 170 * u, Vec3(0, 0, 0))
  CreateParticles(24)
  InitVelocity("vRadius", 90 * u, Vec3(0, 0, 0))
  CreateParticles(12)
end
function Update(ms)
  Do("move")
  Gravity(60 * u)
  DoScale("fScale", 1.8 * u, 700, 1.3 * u, 400, 0)
  Do("expire", 1100)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- Hearts thrown out in a ring at 120 units a second, rising a little and
-- fading over 1.2 s.
local u = kDeviceScale
local left = 1200
function Init()
  SetNumParticles(12)
  SetTexture("heart")
  SetBlendMode(kBlendNormal)
  InitScale("fRange", 0.8 * u, 1.2 * u)
  InitVelocity("vRadius", 120 * u, Vec3(0, 0, 0))
  CreateParticles(12)
end
function Update(ms)
  Do("move")
  Gravity(-30 * u)
  DoColor("cFade", Color(1, 1, 1, 1), 800, Color(1, 1, 1, 1), 400, Color(1, 1, 1, 0))
  Do("expire", 1200)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- A burst of 10 "star" particles thrown out from the effect's point at up to
-- 160 px/s, pulled by gravity 0, each living 700 ms; the system is done when
-- the last has expired.
local left = 700
function Init()
  SetNumParticles(10)
  SetTexture("star")
  InitVelocity("vRadius", 160 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(10)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 700)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

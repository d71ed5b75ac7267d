-- A burst of 6 "star" particles thrown out from the effect's point at up to
-- 120 px/s, pulled by gravity 0, each living 500 ms; the system is done when
-- the last has expired.
local left = 500
function Init()
  SetNumParticles(6)
  SetTexture("star")
  InitVelocity("vRadius", 120 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(6)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 500)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- A burst of 8 "heart" particles thrown out from the effect's point at up to
-- 100 px/s, pulled by gravity -40, each living 800 ms; the system is done when
-- the last has expired.
local left = 800
function Init()
  SetNumParticles(8)
  SetTexture("heart")
  InitVelocity("vRadius", 100 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(8)
end
function Update(ms)
  Do("move")
  if -40 ~= 0 then Gravity(-40 * kDeviceScale) end
  Do("expire", 800)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- A burst of 16 "star" particles thrown out from the effect's point at up to
-- 220 px/s, pulled by gravity 0, each living 900 ms; the system is done when
-- the last has expired.
local left = 900
function Init()
  SetNumParticles(16)
  SetTexture("star")
  InitVelocity("vRadius", 220 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(16)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 900)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

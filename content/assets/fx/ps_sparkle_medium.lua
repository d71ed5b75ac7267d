-- A burst of 10 "flash" particles thrown out from the effect's point at up to
-- 90 px/s, pulled by gravity 0, each living 600 ms; the system is done when
-- the last has expired.
local left = 600
function Init()
  SetNumParticles(10)
  SetTexture("flash")
  InitVelocity("vRadius", 90 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(10)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 600)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- A burst of 1 "flash" particles thrown out from the effect's point at up to
-- 0 px/s, pulled by gravity 0, each living 250 ms; the system is done when
-- the last has expired.
local left = 250
function Init()
  SetNumParticles(1)
  SetTexture("flash")
  InitVelocity("vRadius", 0 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(1)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 250)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- A burst of 3 "flash" particles thrown out from the effect's point at up to
-- 20 px/s, pulled by gravity 0, each living 350 ms; the system is done when
-- the last has expired.
local left = 350
function Init()
  SetNumParticles(3)
  SetTexture("flash")
  InitVelocity("vRadius", 20 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(3)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 350)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

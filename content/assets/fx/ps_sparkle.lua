-- A burst of 6 "flash" particles thrown out from the effect's point at up to
-- 60 px/s, pulled by gravity 0, each living 400 ms; the system is done when
-- the last has expired.
local left = 400
function Init()
  SetNumParticles(6)
  SetTexture("flash")
  InitVelocity("vRadius", 60 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(6)
end
function Update(ms)
  Do("move")
  if 0 ~= 0 then Gravity(0 * kDeviceScale) end
  Do("expire", 400)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

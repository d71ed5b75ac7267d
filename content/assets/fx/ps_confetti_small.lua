-- A burst of 12 "pedal" particles thrown out from the effect's point at up to
-- 140 px/s, pulled by gravity 200, each living 1000 ms; the system is done when
-- the last has expired.
local left = 1000
function Init()
  SetNumParticles(12)
  SetTexture("pedal")
  InitVelocity("vRadius", 140 * kDeviceScale, Vec3(0, 0, 0))
  InitScale("fRange", 0.5, 1)
  CreateParticles(12)
end
function Update(ms)
  Do("move")
  if 200 ~= 0 then Gravity(200 * kDeviceScale) end
  Do("expire", 1000)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

-- The sign of a temper over the bride's head: it pops up, pulses four
-- times and fades at the end of 3 s.
local u = kDeviceScale
local left = 3000
function Init()
  SetNumParticles(1)
  SetTexture("anger")
  SetBlendMode(kBlendNormal)
  InitPosition(Vec3(40 * u, -80 * u, 0))
  InitScale(0.2 * u)
  CreateParticles(1)
end
function Update(ms)
  DoScale("fScale", 0.2 * u, 200, 1.4 * u, 200, 1.0 * u, 300, 1.4 * u, 300, 1.0 * u, 300, 1.4 * u, 300, 1.0 * u,
          300, 1.4 * u, 300, 1.0 * u)
  DoColor("cFade", Color(1, 1, 1, 1), 2500, Color(1, 1, 1, 1), 500, Color(1, 1, 1, 0))
  Do("expire", 3000)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

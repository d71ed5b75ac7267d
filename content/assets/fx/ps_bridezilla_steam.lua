-- Red-hot puffs bursting from the bride's head: three bursts of 8, 0.5 s
-- apart, thrown up and out, each puff growing and fading over 0.9 s.
local u = kDeviceScale
local bursts = 3
local wait = 0
local left = 1000 + 900
function Init()
  SetNumParticles(24)
  SetTexture("steam")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(30 * u, -56 * u, 0), Vec3(50 * u, -46 * u, 0))
  InitVelocity("vRange", Vec3(-120 * u, -80 * u, 0), Vec3(120 * u, -10 * u, 0))
  InitScale(0.25 * u)
  InitColor(Color(1, 0.35, 0.2, 0.8))
end
function Update(ms)
  wait = wait - ms
  if bursts > 0 and wait <= 0 then
    CreateParticles(8)
    bursts = bursts - 1
    wait = 500
  end
  Do("move")
  Gravity(-40 * u)
  DoScale("fScale", 0.25 * u, 300, 0.7 * u, 600, 1.0 * u)
  DoColor("cFade", Color(1, 0.35, 0.2, 0.8), 900, Color(0.9, 0.2, 0.1, 0))
  Do("expire", 900)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

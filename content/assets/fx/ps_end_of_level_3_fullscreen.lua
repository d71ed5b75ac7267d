-- Confetti over the whole screen: for 2 s scraps of the colours below
-- leave a band above the screen, as wide as the widest device, and fall,
-- swaying and turning, below the screen's foot within 4 s; the system is
-- done when the last has fallen.
local u = kDeviceScale
local emitting = 2000
local left = 2000 + 4000
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(200)
  SetTexture("confetti")
  SetBlendMode(kBlendNormal)
  InitColor("cSelect", Color(0.12, 0.12, 0.78, 1.00), Color(1.00, 0.82, 0.29, 1.00), Color(1.00, 1.00, 1.00, 1.00))
  InitPosition("vRange", Vec3(-88 * u, -60 * u, 0), Vec3(1136 * u, -40 * u, 0))
  InitVelocity("vRange", Vec3(-40 * u, 120 * u, 0), Vec3(40 * u, 220 * u, 0))
  InitScale("fRange", 0.8 * u, 1.4 * u)
  InitExtra1("fRange", 0, 1)
end
function Update(ms)
  if emitting > 0 then
    CreateParticles(rate(60, ms))
    emitting = emitting - ms
  end
  Do("move")
  Gravity(40 * u)
  DoUp("vRotate", -1.5, 1.5)
  Do("expire", 4000)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

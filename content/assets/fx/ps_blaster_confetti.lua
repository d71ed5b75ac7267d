-- The confetti blaster's shot: for 0.3 s scraps of the colours below
-- leave the popper's mouth, thrown up and to the right at 250 to 450 units
-- a second, as high as 200 units; they turn as they fly, fall back under
-- gravity and are gone below the screen's foot within 2.2 s; the system is
-- done when the last is.
local u = kDeviceScale
local emitting = 300
local left = 300 + 2200
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(90)
  SetTexture("confetti")
  SetBlendMode(kBlendNormal)
  InitColor("cSelect", Color(1.00, 0.35, 0.55, 1.00), Color(1.00, 0.82, 0.29, 1.00), Color(0.35, 0.78, 1.00, 1.00), Color(0.55, 0.90, 0.35, 1.00), Color(0.78, 0.55, 1.00, 1.00), Color(1.00, 1.00, 1.00, 1.00))
  InitPosition("vRange", Vec3(-6 * u, -6 * u, 0), Vec3(6 * u, 6 * u, 0))
  InitVelocity("vRange", Vec3(-60 * u, -450 * u, 0), Vec3(300 * u, -250 * u, 0))
  InitScale("fRange", 0.6 * u, 1.0 * u)
  InitExtra1("fRange", 0, 1)
  CreateParticles(30)
end
function Update(ms)
  if emitting > 0 then
    CreateParticles(rate(200, ms))
    emitting = emitting - ms
  end
  Do("move")
  Gravity(500 * u)
  DoUp("vRotate", -3, 3)
  Do("expire", 2200)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end

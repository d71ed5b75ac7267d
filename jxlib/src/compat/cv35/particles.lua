-- The particle scripts' API, run in every particle system's own Lua state
-- before its script. It builds on the system's native functions (_InitAge,
-- _DoVelocity, _SetTexture ...) and sets the creation defaults.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditive = 2
kBlendAdditiveAlpha = 3
kBlendSubtractive = 4
kBlendCopy = 5
kBlendLit = kBlendNormal

function Vec3(x, y, z)
  return { x, y, z }
end

function Color(r, g, b, a)
  return { r, g, b, a }
end

-- A creation wrapper: a first argument that is a string names the process
-- kind, otherwise the field's default kind is used; the kind is kept in the
-- global op.
local function MakeInit(native, default)
  return function(...)
    local params = { ... }
    op = default
    if type(params[1]) == "string" then
      op = table.remove(params, 1)
    end
    native(op, params)
  end
end

InitAge = MakeInit(_InitAge, "iConstant")
InitFrame = MakeInit(_InitFrame, "iConstant")
InitUp = MakeInit(_InitUp, "vConstant")
InitVelocity = MakeInit(_InitVelocity, "vConstant")
InitPosition = MakeInit(_InitPosition, "vConstant")
InitScale = MakeInit(_InitScale, "fConstant")
InitExtra1 = MakeInit(_InitExtra1, "fConstant")
InitColor = MakeInit(_InitColor, "cConstant")
InitSpecular = MakeInit(_InitSpecular, "cConstant")

-- Do, DoAge, DoUp, DoVelocity, DoPosition, DoFrame, DoScale, DoColor and
-- DoSpecular (kind, parameters...) are native: each queues what _Do ...
-- _DoSpecular queue given (kind, { parameters... }), without the table.

function Gravity(amount)
  DoVelocity("vAdd", Vec3(0, amount, 0))
end

function SetBlendMode(mode, layer)
  _SetBlendMode(mode, layer or 0)
end

function SetTexture(texture, add)
  _SetTexture(texture, add or false)
end

function Spawn(num)
  CreateParticles(num)
  Create()
end

-- Particles to emit now at `rate` a second after `ms` more milliseconds; the
-- remainder carries over to the next call. A rate that is not positive
-- emits nothing.
function NewParticleGenerator()
  local elapsed = 0
  local generator = function(rate, ms)
    if not (rate > 0) then
      return 0
    end
    elapsed = elapsed + ms
    local n = math.floor(elapsed / 1000 * rate)
    elapsed = elapsed - math.floor(n * 1000 / rate)
    return n
  end
  ParticlesPerSecond = generator
  return generator
end

-- True once `ms` milliseconds have run out (fed the elapsed time per call).
function NewTimeout(ms)
  local remaining = ms
  return function(elapsed)
    if remaining < 0 then
      return true
    end
    remaining = remaining - elapsed
    return false
  end
end

function Update()
end

InitAge(0)
InitUp(Vec3(0, -1, 0))
InitVelocity(Vec3(0, 0, 0))
InitPosition(Vec3(0, 0, 0))
InitFrame(0)
InitScale(1)
InitColor(Color(1, 1, 1, 1))
InitSpecular(Color(0, 0, 0, 1))

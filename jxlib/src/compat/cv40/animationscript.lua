-- The animation library of the legacy animated sprite, loaded into every
-- sprite's own Lua state before the texture's script. A texture's script
-- defines functions (DoAnim by default) made of calls of delay and frames;
-- playing one runs it as a coroutine that shows frames and waits between
-- them. The sprite supplies SetCurrentFrame, WaitLuaNextFrame, Die, Pause,
-- IsPlaying, Load, GetScript, SetAlpha, SetLayer, RemoveSprite and Random;
-- the host supplies toparams.

alpha = 1
alphadelta = 0
alphacount = 0

local frameDelay = 16

function delay(ms)
  frameDelay = ms
end

function pause(ms)
  WaitLuaNextFrame(ms)
end

function showFrame()
  WaitLuaNextFrame(frameDelay)
end

function fadeout(n)
  alphadelta = -alpha / n
  alphacount = n
end

function fadein(n)
  alphadelta = (1 - alpha) / n
  alphacount = n
end

function setAlpha(a)
  alpha = a
  SetAlpha(a)
end

-- Shows each entry (a 1-based frame number) for one frame delay; a fade
-- started by fadeout or fadein takes one step per entry.
function frames(list)
  count = table.getn(list)
  for i = 1, count do
    frame = list[i]
    if alphacount ~= 0 then
      alpha = alpha + alphadelta
      SetAlpha(alpha)
      alphacount = alphacount - 1
      if alphacount == 0 then
        alphadelta = 0
      end
    end
    SetCurrentFrame(frame - 1)
    WaitLuaNextFrame(frameDelay)
  end
end

function loop(times, list)
  for i = 1, times do
    frames(list)
  end
end

-- run{"name", image = "...", mask = "...", anim = "..."}: loads another
-- texture and plays one of its script's functions in this coroutine.
function run(t)
  local name = t[1]
  local image = t.image or ""
  local mask = t.mask or ""
  local anim = t.anim or "DoAnim"
  if Load(name, image, mask) then
    local chunk = loadstring(GetScript() .. "; " .. anim .. "()")
    if chunk then
      chunk()
    end
  end
end

function die()
  Die()
end

function halt()
  Pause(true, -1)
end

function stop(depth)
  Pause(true, depth or -1)
end

function isPlaying(depth)
  return IsPlaying(depth or -1)
end

function random(min, max)
  return Random(min, max)
end

function endReferences()
end

-- A function that calls f with the extra arguments given here. Each closure
-- keeps its own arguments; the global args shows the latest, as scripts may
-- read it.
function GetClosure(f, ...)
  local captured = {...}
  args = captured
  return function()
    return f(toparams(captured))
  end
end

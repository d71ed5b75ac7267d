-- The screen-flow chunk: the vocabulary every screen and dialog script is
-- written in. The window script runs it once, as "gScreenInit", when it is
-- made; scripts and native code may redefine any of its globals later.
--
-- Window descriptions are tables: the named fields are the window's style,
-- the array part a list of commands (functions without arguments) run in
-- order while the window is the current window. Modal dialogs block inside
-- the screen-flow coroutine. A dialog's file runs under a protected call that
-- lets it wait for messages (Lua 5.1's pcall cannot be yielded across): an
-- error in it is logged with its traceback, input is switched back on, the
-- half-built dialog is popped and the flow goes on.

-- Constants ------------------------------------------------------------------

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16
kAutoShrink = 32
kDeviceRelative = 32768

kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1

kCenter = 80000
kMax = 160000
kDefault = 128

kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kLowMemoryWarning = 13
kUserMessageBase = 1000

kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kNoMoreContent = "nomorecontent"
kDownloadButton = "downloadbutton"
kUpsellFrequency = "upsellfrequency"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kMaxLevel = "maxlevel"

-- Configuration names. GetConfig and IsEnabled do not answer the secret
-- ones (the install and encryption keys, the computer id).
kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

kTimePause = -1
kTimeDefault = -2

-- State ----------------------------------------------------------------------

gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
gAnimData = {}
gCurID = 100
gBeginGroup = 0

local delayedUnloads = {}

-- Helpers ----------------------------------------------------------------------

local function pack(...)
  return { n = select("#", ...), ... }
end

-- Runs f(...) in a coroutine of its own and passes every yield out to the
-- flow's resumer and the answer back in, so that f may wait for messages.
-- Answers true and f's results, or false, the error and the dead coroutine
-- (whose frames give the traceback).
local function RunProtected(f, ...)
  local co = coroutine.create(f)
  local r = pack(coroutine.resume(co, ...))
  while true do
    if not r[1] then
      return false, r[2], co
    end
    if coroutine.status(co) == "dead" then
      return true, unpack(r, 2, r.n)
    end
    r = pack(coroutine.resume(co, coroutine.yield(unpack(r, 2, r.n))))
  end
end

-- Runs a command of the flow; an error is logged and the flow goes on.
local function RunCommand(command)
  local r = pack(RunProtected(command))
  if r[1] then
    return r[2]
  end
  _ReportError(r[3], r[2])
  return nil
end

-- Runs a dialog's file (or text, with a name) protected; false after an
-- error, which is logged with its traceback.
local function RunDialog(file, text)
  local chunk, err
  if text then
    chunk, err = loadstring(text, file)
  else
    chunk, err = loadfile(file)
  end
  if not chunk then
    _ReportError(nil, err)
    return false
  end
  local ok, message, co = RunProtected(chunk)
  if not ok then
    _ReportError(co, message)
    return false
  end
  return true
end

-- After an error in a dialog: input on, the half-built dialog gone.
local function AbandonDialog(id)
  IgnoreInputEvents(false)
  if id and id ~= "" then
    DoPopModal(id)
  end
end

-- Descriptions and styles --------------------------------------------------------

function Color(r, g, b, a)
  return { r / 255, g / 255, b / 255, (a or 255) / 255 }
end

function FColor(r, g, b, a)
  return { r, g, b, a or 1 }
end

function Push(window)
  table.insert(gParent, 1, window)
end

function Pop()
  table.remove(gParent, 1)
end

function Creating(type, table)
end

function DoWindow(window)
  window.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate(window)
  MakeDialog(window)
  PopWindow()
end

function MakeDialog(commands)
  local style = gCurrentDefaultStyle
  if commands.coordframe == kDeviceRelative then
    SetWindowDeviceRelative()
  end
  if type(commands.name) == "string" and commands.name ~= "" then
    SetWindowName(commands.name)
  end
  for _, command in ipairs(commands) do
    command()
  end
  gCurrentDefaultStyle = style
  if commands.typename then
    PostCreate(commands, commands.typename)
  end
end

function DoSprite(table)
  CreateSprite(table)
  for _, command in ipairs(table) do
    command()
  end
  PostCreateSprite(table)
end

function MakeSpriteLibrary(table)
  InitSpriteLibrary()
  for _, command in ipairs(table) do
    command()
  end
end

function SetBeginGroup(style)
  gBeginGroup = 1
end

function BeginGroup()
  return function()
    SetBeginGroup()
  end
end

-- The Lua form of the native style lookup; a "parent" chain that loops is
-- cut after as many steps as the native lookup takes.
function GetTag(tab, tag, traverseParents)
  local steps = 0
  while tab ~= nil and steps < 64 do
    steps = steps + 1
    local value = tab[tag]
    if value ~= nil then
      return value
    end
    if not traverseParents then
      tab = gCurrentDefaultStyle
      traverseParents = true
    else
      tab = tab.parent
    end
  end
  return nil
end

function SetDefaultStyle(style)
  gCurrentDefaultStyle = style
end

function SetStyle(style)
  return function()
    gCurrentDefaultStyle = style
  end
end

function AppendStyle(style)
  return function()
    style.parent = gCurrentDefaultStyle
    gCurrentDefaultStyle = style
  end
end

function ModifyStyle(style)
  return function()
    for key, value in pairs(style) do
      gCurrentDefaultStyle[key] = value
    end
  end
end

function PopStyle()
  return function()
    if gCurrentDefaultStyle.parent then
      gCurrentDefaultStyle = gCurrentDefaultStyle.parent
    end
  end
end

function SetDefault(default)
  return function()
  end
end

function SelectLayer(layer)
  return function()
    DoSelectLayer(layer)
  end
end

function Group(t)
  return function()
    MakeDialog(t)
  end
end

function FitToChildren()
  return function()
    DoFitToChildren()
  end
end

function SetFocus(name)
  RealSetFocus(name)
end

local function Distribute(n, extent)
  local positions = {}
  for i = 1, n do
    positions[i] = i / (n + 1) * extent
  end
  return positions
end

function DistributeX(n)
  return Distribute(n, gDialogWidth or 0)
end

function DistributeY(n)
  return Distribute(n, gDialogHeight or 0)
end

-- Messages -----------------------------------------------------------------------

-- What WaitForMessage does when a wait brought a command, or a command waits
-- in gCommandQueue: the command runs, its result becomes gYieldResult, and a
-- message that came with a queued command is queued for later.
local function RunWaitingCommand(message, command)
  if command then
    gYieldResult = RunCommand(command)
    return
  end
  local queued = table.remove(gCommandQueue, #gCommandQueue)
  gYieldResult = RunCommand(queued)
  if message ~= nil then
    table.insert(gMessageQueue, message)
  end
end

-- Queued messages are taken newest first; a command runs between messages and
-- its result becomes gYieldResult, the value the flow yields next. A loop,
-- so that many commands do not grow the stack. The two waits differ only in
-- the time-out given to HandleGetMessage: declared at the call, the message
-- and the command stay where the call leaves them, with no copy per message.
-- Outside the screen flow there is nothing to wait in: HandleGetMessage says
-- so in one line and answers a third value, and the wait gives up at once,
-- answering nil and true, so that no loop around it asks again.
function WaitForMessage(delay, deferQueue)
  while true do
    if deferQueue ~= true then
      local count = #gMessageQueue
      if count > 0 then
        return table.remove(gMessageQueue, count)
      end
    end
    if delay then
      local message, command, gaveUp = HandleGetMessage(delay)
      if gaveUp then
        return nil, true
      end
      if not command and #gCommandQueue == 0 then
        return message
      end
      RunWaitingCommand(message, command)
    else
      local message, command, gaveUp = HandleGetMessage()
      if gaveUp then
        return nil, true
      end
      if not command and #gCommandQueue == 0 then
        return message
      end
      RunWaitingCommand(message, command)
    end
  end
end

function FlushMessages()
  while HandleGetMessage(1) ~= nil do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

function Yield(...)
  return coroutine.yield(...)
end

function Pause(time, waitForKey)
  local finish = GetTimer() + (time or 0)
  while true do
    local now = GetTimer()
    if now >= finish then
      return
    end
    local message, gaveUp = WaitForMessage(finish - now, true)
    if gaveUp then
      return
    end
    if message ~= nil then
      if waitForKey and message.type == kPressAnyKey then
        return
      end
      table.insert(gMessageQueue, message)
    end
  end
end

-- Modal flow ------------------------------------------------------------------------

function ReadFile(file)
  return dofile(file)
end

-- A nil message (a time-out, a resume without a message) is skipped. Answers
-- true when the wait gave up (outside the screen flow).
function WaitForCloseMessage(id)
  while true do
    local message, gaveUp = WaitForMessage()
    if gaveUp then
      return true
    end
    if message ~= nil then
      gLastMessage = message
      if message.type == kModalClosed then
        if message.name == id then
          return
        end
        gClosedWindows[message.name] = true
      end
    end
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
  end
end

local function TakeReturnValue()
  local value = gReturnValue
  gReturnValue = nil
  return value
end

function DoModal(file)
  IgnoreInputEvents(true)
  local id = PushModal(file)
  if not RunDialog(file) then
    AbandonDialog(id)
    return nil
  end
  DoFitToChildren()
  IgnoreInputEvents(false)
  if WaitForCloseMessage(id) then
    AbandonDialog(id)
    return nil
  end
  return TakeReturnValue()
end

function DoModalString(script, name)
  if type(script) ~= "string" or script == "" then
    return nil
  end
  IgnoreInputEvents(true)
  local id = PushModal(name or "default")
  if not RunDialog(name or "default", script) then
    AbandonDialog(id)
    return nil
  end
  DoFitToChildren()
  IgnoreInputEvents(false)
  if WaitForCloseMessage(id) then
    AbandonDialog(id)
    return nil
  end
  return TakeReturnValue()
end

function DoMainWindow(file)
  local id = PushModal(file)
  local depth = GetWindowDepth()
  if not RunDialog(file) then
    AbandonDialog(id)
    return
  end
  DoFitToChildren()
  while GetWindowDepth() >= depth do
    local message, gaveUp = WaitForMessage()
    if gaveUp then
      AbandonDialog(id)
      return
    end
    if message ~= nil then
      gLastMessage = message
    end
  end
end

function DisplayDialog(t)
  local script = t and t[1]
  if script == nil or script == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(script)
  gDialogTable = t
  if not RunDialog(script) then
    AbandonDialog(id)
    return nil
  end
  if WaitForCloseMessage(id) then
    AbandonDialog(id)
    return nil
  end
  return TakeReturnValue()
end

function ModalReturn(value)
  gReturnValue = value
end

function CloseWindow(param)
  PostMessage(CreateCloseMessage())
  if param ~= nil then
    ModalReturn(param)
  end
end

function PopModal(name)
  DoPopModal(name)
end

function SwapToModal(file)
  IgnoreInputEvents(true)
  ClearModalChildren()
  if not RunDialog(file) then
    -- The half-built content goes; the modal stays for whoever waits on it.
    ClearModalChildren()
    IgnoreInputEvents(false)
    return
  end
  DoFitToChildren()
  IgnoreInputEvents(false)
end

function DisplaySplash(movie, graphic, time)
  local id = PushModal("DisplaySplash")
  local defaults = {}
  local translate = GetTag(defaults, "translate") or false
  local allowInput = GetTag(defaults, "allowInput") or false
  local disableAbort = GetTag(defaults, "disableAbort") or false
  inMovie = StartMovie(movie, translate, allowInput)
  local finish = GetTimer() + (time or 0)
  if not inMovie then
    local overlay = GetTag(defaults, "splashoverlay") or Group({})
    if not graphic then
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = graphic, autoscale = true, overlay }) })
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
  end
  if inMovie or ImageLoaded("splashimage") then
    while true do
      local message, gaveUp = WaitForMessage(1)
      if gaveUp then
        break
      end
      if not inMovie and GetTimer() > finish then
        DebugOut("timeout!")
        break
      end
      if message ~= nil then
        if message.type == kCloseWindow then
          DebugOut("message == kCloseWindow")
          break
        elseif message.type == kModalClosed then
          if message.name == id then
            DebugOut("message == kModalClosed")
            break
          end
          gClosedWindows[message.name] = true
        elseif message.type == kPressAnyKey and not disableAbort then
          break
        end
      end
      if inMovie and not IsMoviePlaying() then
        break
      end
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
end

-- Movies (native calls run outside the coroutine, through gDeferredCommand) ----

function StartMovie(movie, translate, allowinput)
  DebugOut("StartMovie: Movie:" .. tostring(movie) .. " Translate:" .. tostring(translate) .. "  AllowInput:" ..
    tostring(allowinput))
  gDeferredCommand = function()
    return _StartMovie(movie, translate, allowinput)
  end
  local result = coroutine.yield()
  DebugOut("StartMovie xResult = " .. tostring(result))
  return result
end

function IsMoviePlaying()
  gDeferredCommand = function()
    return _IsMoviePlaying()
  end
  return coroutine.yield()
end

function SetMovieVariable(name, value)
  gDeferredCommand = function()
    return _SetMovieVariable(name, value)
  end
  return coroutine.yield()
end

function GetMovieVariable(name, default)
  gDeferredCommand = function()
    return _GetMovieVariable(name, default)
  end
  return coroutine.yield()
end

-- Other wrappers ----------------------------------------------------------------------

function GetString(id, p1, p2, p3, p4, p5)
  local function text(p)
    if p == nil then
      return ""
    end
    return tostring(p)
  end
  return _GetString(id, text(p1), text(p2), text(p3), text(p4), text(p5))
end

function SetBitmap(name, image, scale)
  _SetBitmap(name, image, scale or 1)
end

function SetState(key, value)
  if type(value) == "boolean" then
    value = value and 1 or 0
  end
  _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(hotkey, buttonName)
  if hotkey ~= nil and buttonName ~= nil then
    _RegisterHotkey(hotkey, buttonName)
  end
end

function Load(spec, group)
  _Load(spec, group or "")
end

function Unload(spec, group)
  _Unload(spec, group or "")
end

function DelayedUnload(spec, group)
  table.insert(delayedUnloads, { spec, group })
end

function Flush()
  local pending = delayedUnloads
  delayedUnloads = {}
  for _, entry in ipairs(pending) do
    Unload(entry[1], entry[2])
  end
end

function CustomCreator(s)
end

-- Animation timelines (thisAnim is the running animation's record) -----------------

function Gosub(timeline, keyframe)
  thisAnim.stack = thisAnim.stack or {}
  table.insert(thisAnim.stack, thisAnim.current)
  thisAnim.switchtotimeline = timeline
  if keyframe ~= nil then
    thisAnim.jumpto = keyframe
  end
end

function Returnsub()
  local stack = thisAnim.stack
  local count = stack and #stack or 0
  if count == 0 then
    _ALERT("Error! Animation stack empty, but Returnsub() was called!")
    return
  end
  local entry = table.remove(stack, count)
  thisAnim.switchtotimeline = entry.a
  thisAnim.jumpto = entry.kf + 1
end

function GotoFrame(keyframe)
  thisAnim.jumpto = keyframe
end

function GotoTimeline(timeline, keyframe)
  thisAnim.timeline = timeline
  if keyframe ~= nil then
    thisAnim.jumpto = keyframe
  end
end

-- Placeholders for optional platform features ----------------------------------------

local function Nothing()
end

for _, name in ipairs({ "FB_SetState", "Facebook_PostNewsStream", "Facebook_PostPhoto", "Facebook_FriendList",
  "FBPauseAudio", "Facebook_TriggerMedalPopup", "Facebook_StartLogin", "Facebook_UpdateLogin",
  "Facebook_StopLogin", "Facebook_StartLogout", "Facebook_UpdateLogout", "Facebook_StopLogout",
  "Facebook_IsLoggedIn", "Facebook_SaveCurrentUser", "Facebook_LogoutCurrentUser", "Facebook_RemoveRequest",
  "SetGlobalIntPreference", "CommitQueuedSaves" }) do
  _G[name] = Nothing
end

for _, name in ipairs({ "FB_GetScreenWidth", "FB_GetScreenHeight", "GetModalWindowTime", "GetGlobalIntPreference" }) do
  _G[name] = function()
    return 0
  end
end

function FB_GetTopModalWindow()
  return ""
end

function IsModalWindowOpen()
  return false
end

function Facebook_IsVersionTwo()
  return false
end

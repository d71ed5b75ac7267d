-- The asset loader's support functions, run in every loader's Lua state
-- before the asset list. They turn file masks into resource names through the
-- loader's globals _AddFiles and GetNextFile.

-- Hands every resource key that begins with `files` to _AddFiles, one key at
-- a time.
function DoAddFiles(files, exclude, recurse)
  file = ""
  while true do
    file = GetNextFile(files, file, recurse)
    if file == "" then break end
    _AddFiles(file, exclude, false)
  end
end

-- The mask without one final "*".
function CleanFiles(files)
  if string.sub(files, -1) == "*" then return string.sub(files, 1, -2) end
  return files
end

function Add(files) DoAddFiles(CleanFiles(files), false, false) end
function AddTree(files) DoAddFiles(CleanFiles(files), false, true) end
function Exclude(files) DoAddFiles(CleanFiles(files), true, false) end
function ExcludeTree(files) DoAddFiles(CleanFiles(files), true, true) end

-- A mask of an asset-list table: "-" in front excludes, sub-folders are included.
function HandleMask(mask)
  exclude = false
  if string.sub(mask, 1, 1) == "-" then
    mask = string.sub(mask, 2)
    exclude = true
  end
  mask = CleanFiles(mask)
  DoAddFiles(mask, exclude, true)
end

-- Walks an asset-list table in order: tables are walked too, functions are called,
-- anything else is a mask.
function Load(t)
  for _, item in ipairs(t) do
    if type(item) == "table" then
      Load(item)
    elseif type(item) == "function" then
      item()
    else
      HandleMask(item)
    end
  end
end

-- An asset-list entry that loads its masks between _StartAtlas and _EndAtlas, which
-- the asset list must define.
function AsAtlas(t)
  local name = t.name or ""
  return function()
    _StartAtlas(name)
    Load(t)
    _EndAtlas()
  end
end

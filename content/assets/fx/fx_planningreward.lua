-- The planning bonus: a sound and a shower of sparkles over the head table
-- (its text is shown as a notification by the level).
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/wedding_planning_bonus.caf" },
  { type = "particles", position = { x = 620, y = 130 }, particles_script = "fx/ps_sparkle.lua" },
}

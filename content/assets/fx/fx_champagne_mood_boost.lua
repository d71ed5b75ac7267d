-- Champagne poured from the planner's table: a flash and sparkles over the
-- table, with the confetti sound.
sfx_list = {
  { type = "sprite", position = { x = 60 * kDeviceScale, y = 560 * kDeviceScale }, texture_name = "fx/flash",
    start_scale = 0.5, end_scale = 2, duration = 0.8, fadeout_point = 0.5 },
  { type = "particles", position = { x = 60, y = 560 }, particles_script = "fx/ps_sparkle.lua" },
}

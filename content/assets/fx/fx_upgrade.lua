-- An upgrade taken: a flash over the screen's centre, a chime and sparkles.
sfx_list = {
  { type = "sprite", position = { x = 480 * kDeviceScale, y = 320 * kDeviceScale }, texture_name = "fx/flash",
    start_scale = 1, end_scale = 6, duration = 0.8, fadeout_point = 0.5 },
  { type = "sound", sound_name = "audio/sfx/bonus_points.caf" },
  { type = "particles", position = { x = 480, y = 320 }, particles_script = "fx/ps_sparkle_medium.lua" },
}

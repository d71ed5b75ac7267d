-- The goal score reached: its text over the status panel, a sound and stars.
sfx_list = {
  { type = "text", position = { x = 480 * kDeviceScale, y = 200 * kDeviceScale }, text = "goalReached",
    font = "fonts/vagrounded.mvec", font_size = 40 * kDeviceScale, color = { r = 0.2, g = 1, b = 0.3 },
    outline = 2 * kDeviceScale, duration = 2, fadeout_point = 0.75 },
  { type = "sound", sound_name = "audio/sfx/bonus_points.caf" },
  { type = "particles", position = { x = 480, y = 200 }, particles_script = "fx/ps_stars_large.lua" },
}

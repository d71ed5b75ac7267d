-- The expert score reached: as the goal, in gold, with its own sound.
sfx_list = {
  { type = "text", position = { x = 480 * kDeviceScale, y = 200 * kDeviceScale }, text = "expertReached",
    font = "fonts/vagrounded.mvec", font_size = 40 * kDeviceScale, color = { r = 1, g = 0.8, b = 0.1 },
    outline = 2 * kDeviceScale, duration = 2, fadeout_point = 0.75 },
  { type = "sound", sound_name = "audio/sfx/expert_score.caf" },
  { type = "particles", position = { x = 480, y = 200 }, particles_script = "fx/ps_stars_large.lua" },
}

-- More points: the caller's text moving up at the caller's velocity toward
-- its destination, with a small star burst.
sfx_list = {
  { type = "text", position = "fromgame", velocity = "fromgame", font = "fonts/vagrounded.mvec",
    font_size = 28 * kDeviceScale, color = { r = 1, g = 0.6, b = 0.9 }, outline = 2 * kDeviceScale,
    duration = 1.2, fadeout_point = 0.7 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_stars_small.lua" },
}

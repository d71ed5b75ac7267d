-- A few points: the caller's text, small, over a flash.
sfx_list = {
  { type = "text", position = "fromgame", font = "fonts/vagrounded.mvec", font_size = 24 * kDeviceScale,
    color = { r = 1, g = 1, b = 1 }, outline = "fromgame", duration = 0.8, fadeout_point = 0.5 },
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.5, end_scale = 1,
    duration = 0.3, fadeout_point = 0.2 },
}

-- The points a guest earns: the caller's text (the points) rising out of a
-- spinning star, with a burst of stars, all at the caller's point.
sfx_list = {
  { type = "text", position = "fromgame", font = "fonts/vagrounded.mvec", font_size = 32 * kDeviceScale,
    color = { r = 1, g = 0.85, b = 0.1 }, outline = 2 * kDeviceScale, outlineColor = { r = 0.35, g = 0.1, b = 0 },
    start_scale = 0.6, end_scale = 1.2, duration = 1.0, fadeout_point = 0.6 },
  { type = "sprite", position = "fromgame", texture_name = "fx/star", start_scale = 0.5, end_scale = 2,
    rotation_speed = 180, randomize_rotation_speed = true, duration = 0.6, fadeout_point = 0.5 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_stars_medium.lua" },
}

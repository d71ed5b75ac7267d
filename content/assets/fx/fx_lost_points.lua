-- Points lost: a red flash and a puff of stars at the caller's point.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.4, end_scale = 1.4,
    duration = 0.5, fadeout_point = 0.3 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_stars_small.lua" },
}

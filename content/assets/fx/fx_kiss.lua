-- A kiss between two guests: a pulsing heart at the caller's point, then hearts.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/heart", start_scale = 0.8, end_scale = 1.3,
    pulse_interval = 0.1, duration = 1.5, fadeout_point = 0.8 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_kisses.lua" },
}

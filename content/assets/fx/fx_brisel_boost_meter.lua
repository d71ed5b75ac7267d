-- The confetti blaster fired (written by tools/make-sample-level.py), at
-- the caller's point, the popper's mouth: a flash there and confetti thrown
-- up and out over the floor, falling out of sight below the screen.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.6, end_scale = 3,
    duration = 0.4, fadeout_point = 0.4 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_blaster_confetti.lua" },
}

-- A firework of venue 9's won level (written by
-- tools/make-sample-level.py), at the caller's point: a flash and a ring of
-- sparks in the venue's colour, gold and white. The level starts three.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.5, end_scale = 3,
    duration = 0.4, fadeout_point = 0.3 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_end_of_level_9.lua" },
}

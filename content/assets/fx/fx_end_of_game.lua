-- A firework of the last wedding (written by tools/make-sample-level.py),
-- at the caller's point: a flash, a ring of sparks of many colours and a
-- ring of hearts. The level starts three.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.5, end_scale = 4,
    duration = 0.5, fadeout_point = 0.3 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_end_of_game.lua" },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_end_of_game_hearts.lua" },
}

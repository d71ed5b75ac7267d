-- Steam over the couple when they grow cross (written by
-- tools/make-sample-level.py): puffs rising over both heads.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_steam.lua" },
}

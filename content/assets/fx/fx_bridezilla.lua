-- The bride's outburst (written by tools/make-sample-level.py): red puffs
-- bursting from her head and, over them, the sign of a temper pulsing.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_bridezilla_steam.lua" },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_bridezilla_anger.lua" },
}

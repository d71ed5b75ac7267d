-- One particle system (fx/ps_kisses.lua) at the caller's point.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_kisses.lua" },
}

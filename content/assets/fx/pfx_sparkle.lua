-- One particle system (fx/ps_sparkle.lua) at the caller's point.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_sparkle.lua" },
}

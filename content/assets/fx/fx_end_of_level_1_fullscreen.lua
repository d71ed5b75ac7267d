-- The celebration of venue 1's won level over the whole screen
-- (written by tools/make-sample-level.py): confetti in the venue's colour,
-- gold and white, and the fireworks' sound.
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/fireworks.caf" },
  { type = "particles", position = { x = 0, y = 0 }, particles_script = "fx/ps_end_of_level_1_fullscreen.lua" },
}

-- The celebration of the last wedding over the whole screen (written by
-- tools/make-sample-level.py): confetti of many colours and falling hearts,
-- the fireworks' sound and the guests' cheer.
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/fireworks.caf" },
  { type = "sound", sound_name = "audio/sfx/crowd_cheer.caf" },
  { type = "particles", position = { x = 0, y = 0 }, particles_script = "fx/ps_end_of_game_fullscreen.lua" },
  { type = "particles", position = { x = 0, y = 0 }, particles_script = "fx/ps_end_of_game_hearts_fullscreen.lua" },
}

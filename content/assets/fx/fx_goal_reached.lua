-- The goal score reached: a sound and stars. The words are the level's
-- notice, which rises over the floor at the same moment; a second text here
-- would stand over it.
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/bonus_points.caf" },
  { type = "particles", position = { x = 480, y = 200 }, particles_script = "fx/ps_stars_large.lua" },
}

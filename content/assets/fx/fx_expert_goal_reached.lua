-- The expert score reached: as the goal, with its own sound. The words are
-- the level's notice, which replaces the goal's.
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/expert_score.caf" },
  { type = "particles", position = { x = 480, y = 200 }, particles_script = "fx/ps_stars_large.lua" },
}

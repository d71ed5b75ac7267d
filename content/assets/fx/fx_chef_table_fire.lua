-- A fire on the chef's table (written by tools/make-sample-level.py), at
-- the caller's point, the foot of the fire: flames licking up from it and
-- smoke rising above them, until the planner puts it out.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_chef_fire_smoke.lua" },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_chef_fire_flames.lua" },
}

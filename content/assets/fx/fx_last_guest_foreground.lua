-- The last guest has left the floor: a sparkle over the middle of the room.
sfx_list = {
  { type = "particles", position = { x = 480, y = 320 }, particles_script = "fx/ps_sparkle_medium.lua" },
}

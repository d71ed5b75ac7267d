-- A guest ready to dance: a petal that turns above the caller's point while
-- the caller's position moves.
sfx_list = {
  { type = "sprite", position = "fromgame", position_offset = { x = 0, y = -60 * kDeviceScale },
    texture_name = "fx/pedal", rotation_speed = 90, duration = 2, fadeout_point = 0.75 },
}

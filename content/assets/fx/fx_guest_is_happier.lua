-- A guest cheered up by the mood boost: a heart rising over the caller's
-- point.
sfx_list = {
  { type = "sprite", position = "fromgame", position_offset = { x = 0, y = -20 * kDeviceScale },
    texture_name = "fx/heart", start_scale = 0.6, end_scale = 1.2, duration = 1.2, fadeout_point = 0.6 },
}

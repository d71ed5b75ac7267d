-- The main menu's sparkle, written by tools/make-sample-level.py: a star
-- growing and turning as it fades, at the caller's point.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/star", start_scale = 0.5, end_scale = 2,
    rotation_speed = 90, duration = 0.6, fadeout_point = 0.4 },
}

-- A venue revealed on the map: a flash at the venue, stars and a spark.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 1, end_scale = 4,
    duration = 0.6, fadeout_point = 0.3 },
  { type = "sprite", position = "fromgame", texture_name = "fx/star", start_scale = 1, end_scale = 3,
    duration = 0.8, fadeout_point = 0.4 },
  { type = "sprite", position = "fromgame", texture_name = "fx/pedal", start_scale = 2, end_scale = 1,
    duration = 1.0, fadeout_point = 0.5 },
}

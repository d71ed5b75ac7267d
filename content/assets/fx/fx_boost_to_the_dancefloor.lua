-- The dance-floor boost: its name across the screen, a cheer and confetti.
sfx_list = {
  { type = "text", position = { x = 480 * kDeviceScale, y = 300 * kDeviceScale }, text = "boostDanceFloor",
    font = "fonts/vagrounded.mvec", font_size = 48 * kDeviceScale, color = { r = 1, g = 1, b = 0 },
    outline = 3 * kDeviceScale, outlineColor = { r = 0.72, g = 0.17, b = 0.87 },
    start_scale = 0.5, end_scale = 1, duration = 3, fadeout_point = 0.8 },
  { type = "sound", sound_name = "audio/sfx/crowd_cheer.caf" },
  { type = "particles", position = { x = 480, y = 120 }, particles_script = "fx/ps_confetti_small.lua" },
}

#!/usr/bin/python3
"""Writes the sample content into <content folder>/assets: the pictures,
animation descriptions and sounds of the levels and the screens (drawn so
that tests find each object by its colour); the level files of 1.4 (the
tutorial), 1.5 (the wedding crashers) and 1.6 to 15.10 (from one table of
how hard a level is) beside the hand-written 1.1 to 1.3, the arcade's
endless receptions, and the scripts
the designed levels share (their tuning, the guest types' and the
crashers' tables of pictures); every level's
planning script; the scripts of the main menu, the comics and the effects;
and the texts of all of them in strings.xml, each level's clues and notes
written from the level's own picks and level file.

    tools/make-sample-level.py [content folder]   (default: content/ beside tools/)

Pictures are drawn by tools/sample_pictures.py (with Pillow, Debian's
python3-pil, hence the interpreter above): people, tables, courses, screens
and icons that show what they stand for. Each keeps its colour below as a
large solid area over its middle (a figure's dress or jacket, a table's
cloth, a panel's face), so tests find each object by its colour; a picture
with no drawing of its own is a plain panel ("box") or disc ("disc") of its
colour. Every name below is under assets/ and gets ".png"; an animation gets
"<name>.xml" beside a horizontal strip "<name>.png" of its frames, each
frame drawn on its own, and each frame's rectangle in the strip is its
bounding box, with the registration point at the frame's bottom centre.

Textures (name, size w x h, key colour RGB, kind, short name; names are not drawn):
    fx/flash                        32 x 32   ffffc8 disc  FL
    fx/star                         16 x 16   ffe000 disc  ST
    fx/heart                        24 x 24   ff3c78 disc  HT
    fx/heart2                       24 x 24   d2006e disc  H2
    fx/pedal                        16 x 16   ffa0c8 disc  PD
    ui/cross                        24 x 24   c80000 box   X
    ui/hintbg                      400 x 224  f0e6c8 box   HINT
    ui/tutorial_box_1              664 x 170  e6dcbe box   TALK
    ui/chair1Icon                   32 x 32   3c8cff box   C1
    ui/chair2Icon                   32 x 32   ff8c3c box   C2
    ui/iconAlone                    32 x 32   a0a0a0 disc  AL
    ui/headicon_0 .. ui/headicon_3  32 x 32   the guest type's colour, box, H0..H3
    objects/lastguest              240 x 60   8c5a28 box   LAST
    objects/champagneglass          16 x 32   fff0a0 box   CG
    images/lovepotion               32 x 48   b400ff box   LP
    tables/table_blue              240 x 120  2850c8 disc  BLUE  (a table of four seats; its
    tables/table_blue_2            140 x 120  2850c8 disc  BLUE   width makes the row of chairs even)
    tables/table_red               240 x 120  c82828 disc  RED
    tables/mark_blue                32 x 32   5078ff disc  MB
    tables/mark_red                 32 x 32   ff5050 disc  MR
    tables/chair                    36 x 40   8c6e50 box   CH
    tables/chair_upgrade            36 x 40   dcb43c box   CU
    tables/dishbin                  80 x 60   646464 box   BIN
    tables/winetable                80 x 100  781e3c box   WINE
    tables/briseltable              92 x 60   b4a08c box   PT
    tables/champagnetable           92 x 60   e6d28c box   CT
    tables/table_cards             100 x 64   c8b4dc box   (the planner's table when guests get favours)
    objects/card_box                56 x 40   46a0a0 box   (the wrapping station on it, centred at 54, 538)
    objects/card                    32 x 28   f5b4c8 box   (a guest's favour, on the station, carried, on a chair)
    images/boost_extratime          64 x 64   3ca0dc disc  (the boosts' icons: a clock and a plus,
    images/boost_calmguests         64 x 64   8cc8a0 disc   a calm smiling face,
    images/boost_seatingtip         64 x 64   e6a03c disc   a chair under a light bulb)
    ui/wedding_planning/flowers_lillies      48 x 48  ffffff disc FLW
    (the white cake, ui/wedding_planning/cake_whitetower, is a planning tile's picture: write_wedding_preparation)
    ui/ui_scorebkgd                216 x 100  faf0dc box   (the status panel: a plum band under the goal)
    ui/hud_pause                    64 x 64   505078 box   II    (the level screen's buttons)
    ui/hud_boosts                   64 x 64   c83c96 box   BST   (the boost button: a mirror ball and a note)
    ui/hud_boostcount               32 x 32   ffffff disc  (no label: the count is drawn over it)
    ui/hud_boostglow                76 x 76   fff078 disc  (no label)
    ui/hud_boostarrow               40 x 24   ff6400 box   AR    (right of the button, pointing at it)
    images/character/selectCircle   64 x 24   00ff64 disc  (no label)
    images/floor                  1136 x 640  e8cda6 box   (the ballroom under every level)
    ui/pointleft                    48 x 32   ff2850 box   ARW   (the tutorial's arrow)
    ui/tutorial_box_2              400 x 160  ffffff box   SAY   (the tutorial's speech bubble)
    characters/guests/type0_highlight ..
    characters/guests/type3_highlight        64 x 112 the type's colour lightened, box, L0..L3
    characters/guests/type0_highlight_sit ..
    characters/guests/type3_highlight_sit    64 x 80  the same, S0..S3 (the highlight of a seated guest)
    ui/guestbk                     400 x 220  f5e6c8 box   BOOK  (the guest book and its icons)
    ui/item_appetizer               48 x 48   ffc864 disc  AP
    ui/item_dinner                  48 x 48   c86432 disc  DI
    ui/item_cake                    48 x 48   fff0f5 disc  CK
    ui/greenSpread                  48 x 48   50dc50 disc  (no label)

Animations (name, frames, frame size, key colour(s), frame numbers):
    images/heartburst                      3  64 x 64  ff5a8c disc  1..3
    characters/chef/cheftolvar_idle        1  64 x 112 f0f0f0 box   1
    characters/chef/cheftolvar_cooking     2  64 x 112 dcdcdc box   1..2
    problems/fire/fire                     3  88 x 112 ff7800 disc  1..3
    objects/boostmeter                     7 112 x 32  00b4b4 box   1..7  (the confetti blaster: a gauge
                                                                       of seven cells and a party popper)
    ui/tutorialhand                        3  48 x 48  ffd2aa/f0be96 box 1..3
    characters/guests/type0 (guest type 0) 2  56 x 104 e63232 box   1..2
    characters/guests/type1 (guest type 1) 2  56 x 104 32b432 box   1..2
    characters/guests/type2 (guest type 2) 2  56 x 104 3232e6 box   1..2
    characters/guests/type3 (guest type 3) 2  56 x 104 e6c832 box   1..2
        (and each type's still picture, characters/guests/typeN_still, 32 x 32: the first frame's head)
    tables/cake_table                      1  96 x 64  f0c8dc box   1
    problems/cake/table_tipped             1 160 x 72  c896aa box   1
    characters/pemma/pemma_<state>         2  48 x 120 e070b0 box   1..2  (the server's 15 states:
        idle, 1trayidle, 2trayidle, left, 1trayleft, 2trayleft, forward, 1trayforward,
        2trayforward, back, 1trayback, 2trayback, right, 1trayright, 2trayright)
    characters/brisel/brisel_<state>       2  48 x 120 40c0a0 box   1..2  (the planner's 15 states:
        idle, standplate, walkleft, walkplate_left, walkforward, walkplate_front, walkback,
        walkplate_back, walkright, walkplate_right, hair, scratch, yawn, wavinghands, happy)

Sounds: every file is IMA4 in CAF, mono, 8000 frames a second, a sine tone
of 0.1 s (music: 0.5 s) whose pitch differs per file (220 Hz plus 20 Hz per
file in the order below), so each is told apart in a recording:
    audio/sfx/<the level's 34 effect names>.caf
    audio/music/big_band_1.caf, big_band_2.caf, wedding_march_sting.caf
    audio/sfx/brisel_fixing_problem.caf (the planner's; after the music)
    audio/sfx/guest_happy.caf, guest_done_eating.caf, cake_teetering.caf: made to be
        told apart by ear, not by pitch (notes, clinks, a swaying creak: HEARD_SOUNDS)

The disc jockey's table (write_dj_table), larger than its DJ on purpose:
    characters/dj/dj_idle          animation, 2  64 x 120 6e3cb4 and b69dd9 box  1..2
    characters/dj/djconsole         80 x 40   282828 box   CON
    ui/down                        140 x 90   503c28 box   DOWN

The level's boxes (write_boxes): the loading screen and the picture of the
planner's talk bubble in level 1.2 (its string "specialIntroImage1.2"):
    ui/bkgd_submenu                752 x 480  dc78b4 box   LOAD
    ui/loading                     animation, 8  64 x 64  3cb4dc disc  1..8
    ui/loading_brisel              animation, 2  48 x 120 40c0a0 box   1..2
    ui/intro_picture                96 x 96   ffb43c box   PIC

The planner's problems and the love match (write_problems):
    problems/dog/dog_intro, dog_loop, dog_outtro                animations, 2  80 x 64  8c5a3c box  1..2
    problems/pigeons/pigeons_intro, pigeons_loop, pigeons_outtro animations, 2  96 x 48  b4b4c8 box  1..2
    ui/requestbubble_briselalert    64 x 64   ff2828 disc  AL
    ui/requestbubble_briselcheck    64 x 64   28c828 disc  OK
    ui/Brisel_ThoughtBalloon       140 x 90   f0f0ff box   (no label: the pair's pictures sit on it)
    ui/heart                        32 x 32   ff1e64 disc  HT
    audio/sfx/birds_idle.caf, audio/sfx/dog_bark.caf (after the planner's sound)

The food counter (write_food_counter): the counter, the plates the server
carries (the planning's picks: cheese, chicken, cake bites, the white,
pink and chocolate cakes, and the planning screen's own defaults for a
course it has no row for: asparagus and steak), each
course's stack as an animation whose frame is the number of plates ready,
its registration point at the frame's top-left corner, and the check mark
of a claimed plate:
    tables/tables_chef             200 x 250  a0785a box   CHEF
    food/food_cheese                40 x 28   ffdc50 disc  CS
    food/food_chicken               40 x 28   c88c3c disc  CN
    food/food_cakebites             40 x 28   e6b478 disc  CB
    food/food_cakewhite             40 x 28   faf0f0 disc  CA
    food/food_cakepink              40 x 28   ffa0c8 disc  CP
    food/food_cakechoco             40 x 28   784628 disc  CC
    food/food_asparagus             40 x 28   5aa03c disc  AS
    food/food_steak                 40 x 28   8c3c28 disc  ST
    food/serving_cheese, food/serving_chicken, food/serving_cakebites,
    food/serving_cakewhite, food/serving_cakepink, food/serving_cakechoco,
    food/serving_asparagus, food/serving_steak
                                   animations, 4  64 x 48 box, frames 0..3:
                                   c8c8c8, 50b450, 5050d2, d25050  0..3
    ui/checkmark                   animation, 1  24 x 24  00c800 disc  1
    ui/flute                       animation, 14 24 x 96  box, frame 0 505050, frames 1..13
                                   from 5d4a30 to f9c230 (the score meter)

A guest's request (write_requests): the balloon over its head per course
(appetizer, entree, dessert), per other wish (special) or with no wish of
its own (bubble), in three mood bands (01 content, rim green; 02 waiting,
amber; 03 about to give up, red), and what goes in or comes of it:
    ui/request_bubble_01 .. _03       88 x 88   ffffff disc
    ui/request_appetizer01 .. 03      88 x 88   fff8dc disc
    ui/request_entree01 .. 03         88 x 88   ffeee4 disc
    ui/request_dessert01 .. 03        88 x 88   fff0fa disc
    ui/request_special01 .. 03        88 x 88   ecf2ff disc
    food/icon_cheese, icon_chicken, icon_cakebites, icon_cake (the white
    cake), icon_cakepink, icon_cakechoco, icon_asparagus, icon_steak
                                      84 x 84   the course's plate colour, disc (the food
                                      in its middle half)
    objects/item_list               36 x 40   f5f0dc disc  (the song list)
    objects/item_gift               32 x 32   e63c64 disc  (the gift)
    objects/item_gift_glow          48 x 48   fff0a0 disc  (its glow)
    food/wineglass, food/wineglass_icon  20 x 32  8c1e3c disc  (the drink)
    food/item_tray                  40 x 14   c8cdd7 disc  (under a carried item)

The head table and its couple (write_head_table):
    tables/tables_head             160 x 120  f5dcb4 box   HEAD  (the planning's default head table:
                                      the table drawn 130 x 78 in its top rows, see write_head_table)
    tables/bridaltable_03_x4       300 x 100  f0c8a0 box   HEAD4 (its four-seat form)
    tables/bridaltable_03_x4_chair 120 x 40   be8c64 box   CC    (the couple's chair)
    tables/gift_table               96 x 64   c8a0dc box   GIFT
    ui/thoughtballoon              192 x 140  ffffff box   THINK (the couple's comments: see
                                      COUPLE_BUBBLE_SIZE)
    characters/couples/bride00/bride00_1 .. _4   animations, 2  48 x 112 f8f0ff box  1..2
    characters/couples/groom00/groom00_1 .. _4   animations, 2  48 x 112 303040 box  1..2
    characters/couples/bridezilla/bridezilla     animation,  2  48 x 112 b4ff3c box  1..2
    characters/couples/couple_dance/couple_dance animation,  2  96 x 112 ffb4dc box  1..2
    The couple's frames at the head table (the bride's, her outburst's and
    the groom's, of every couple) show the figure down to the far edge of
    the table's top, 14 rows down its picture, and their registration point
    is the frame's top centre (write_couple_animation); their
    strips keep the whole figures.
    audio/sfx/bridezilla.caf, bride_groom_sad.caf, kissing.caf (tones after the planner's)

The wedding crashers and the exit sign, and the crasher level game1.5.lua
itself (write_crasher_level):
    characters/guests/type19, type20   animations, 2  56 x 104 5a5a5a, 784614 box  1..2
        (and their still pictures, type19_still and type20_still)
    characters/guests/type19_highlight, type20_highlight
                                      64 x 112 the type's colour lightened, box, L19, L20
    characters/guests/type19_highlight_sit, type20_highlight_sit
                                      64 x 80  the same, S19, S20
    objects/exit_sign/sign_idle       animation, 2  96 x 48  1e6e32 box  1..2
    objects/exit_sign/sign_moving     animation, 2  96 x 48  32c85a and 96e6aa box  1..2
    objects/exit_sign/sign_highlight  animation, 2  96 x 48  ffe650 box  1..2
    (the sign's registration point is its frames' top centre)

The level-end dialog (write_outro): its panel, pictures and badge, the
star the dialog fills (an animation whose first frame is the empty star,
dark grey, and whose last is the filled star, gold; the animation file
names no timeline, so its timeline "main" plays the frames in order, and
its source is named with its folder, where the engine looks for the strip),
the
wheel of rays behind a star, the burst particles, the three fill sounds and
the texts the dialog reads (winText, loseText for levels 1.1 to 1.5, and the
server's line winTextPemma for level 1.2 only, so that level shows both
speakers; the others show one, and a level without the line is no missing
text):
    ui/outro/panel                 640 x 600  f0e0c0 box   END
    ui/outro/brisel_fail           120 x 200  8c8ca0 box   F
    ui/outro/brisel_goal           120 x 200  40c0a0 box   G
    ui/outro/brisel_expert         120 x 200  20a080 box   E
    ui/outro/brisel_talk           120 x 200  60d0b0 box   BT
    ui/outro/pemma_talk            120 x 200  e070b0 box   PT
    ui/outro/expert_badge           96 x 48   c0a0ff box   EX
    ui/outro/speech                340 x 200  ffffff box   (no label)
    ui/outro/starfill              animation, 2  64 x 64  505050, ffd700 disc  1..2
    ui/outro/wheel_of_rays         160 x 160  fff0a0 disc  (no label)
    ui/outro/star_particle_1        16 x 16   ffffff disc  (no label)
    ui/outro/star_particle_2        16 x 16   ffb4ff disc  (no label)
    audio/sfx/bonus_points_2.caf, bonus_points_3.caf, bonus_points_4.caf

The main menu (write_main_menu): its screen script scripts/mainmenu.lua,
the screen flow scripts/mainloop.lua that opens it (the engine's own shell,
which has no main menu, gets the earlier first screen), its blink
animation, the sparkle effect, the two music tracks and its texts:
    mainmenu/mainmenu_blink        animation, 4  40 x 14  e8b898 and e0ac8a box  1..4  (the map
                                   heroine's eyelids, registered on her eyes: write_map_blink)
    images/mainmenu_background    1136 x 640  b9dea0 box   (a garden with a rose arch)
    fx/fx_ui_sparkle.lua           the star sprite growing and fading at the caller's point
    audio/music/cannon_in_d.caf, uptempo_2.caf   1.0 s loops (tones after the couple's)

The arcade (write_arcade): the endless reception of each venue of
ENDLESS_VENUES, scripts/endless<venue>.lua (the main menu's "Arcade" leads
to it through its card, which scripts/invitation.lua shows while
gEndlessReception is set), its note (arcadeNoteText<venue>) and the texts
of the card, of the level's "Upgrade" button and of the night's end in
scripts/outro.lua; no pictures of its own.

The upgrade dialog (write_upgrades): its button slots, the selected and
hover pictures drawn under a button, an icon and a pressed icon per
upgrade of "UpgradeItem" (assets/scripts/upgradeswindow.lua), the font its
descriptions name (a copy of fonts/default.mvec) and the description texts:
    ui/upgrades/slot               140 x 120  dcd2be box   (no label)
    ui/upgrades/upgrade_rollover   200 x 160  78c8ff box   (no label)
    ui/upgrades/upgrade_down       200 x 160  ff9628 box   (no label)
    ui/upgrades/icon_<id>,         140 x 120  the upgrade's colour, box, its id
    ui/upgrades/icon_<id>_down     140 x 120  the colour darkened, box, its id

The comics (write_comics): per comic of the comic window's table a strip of
full-height panels of distinct colours (labelled with the comic and the
panel number), its window script scripts/comicflow<n>.lua with a caption
per panel and the buttons "previous", "next" and "continue", and the
caption texts (one with accented letters):
    comics/comic1/comic1_0 .. comic1_10    480 x 640 box   (11 panels)
    comics/comic2/comic2_0 .. comic2_5     560 x 640 box   (6 panels)
    comics/comic3/comic3_0 .. comic3_3     640 x 640 box   (4 panels)
    comics/comic<n>/comic<n>_0            1136 x 640 box   (n = 4 to 8, 11 to 15; the phone's whole width)
    comics/button_previous, button_next, button_continue   100 x 60 box  PRV, NXT, GO
The wedding's preparation (write_wedding_preparation): the planning screen
every level shares, scripts/selection_scripts/planning.lua (an appetizer
row, a cake row and a flowers row), and the planning scripts of levels 1.1
to 1.5, scripts/selection_scripts/selection1.1.lua to 1.5.lua, which name
the right entry of each row (it differs per level) and run it, its button pictures (80 x 80, a colour each), the
heroine of the invitation and the planning with her frown and blink, the
scoring hearts, the invitation's card and bullet, the couples 1 to 10 (the
head table's four states of one 48 x 112 frame, brides and grooms each of a
colour of their own), the four planning sounds not made before and the
texts (couples' names, clues, the heroine's lines, the captions):
    ui/wedding_planning/brisel_weddingplanning   200 x 440  30b090 box  BR
    ui/wedding_planning/brisel_frown              60 x 24   604040 box
    ui/wedding_planning/scoringheart              48 x 48   ff1e5a box
    ui/wedding_planning/scoringheart_dim          48 x 48   8c7882 box
    ui/wedding_planning/wp_blink                  animation, 3  64 x 24  e8b898 and e0ac8a box  1..3  (her
                                                  eyelids, registered on her eyes: planning_blink_registration)
    characters/couples/bride<NN>/bride<NN>_<k>    f0 (NN x 20) c0, box
    characters/couples/groom<NN>/groom<NN>_<k>    20 (NN x 20) f0, box
    audio/sfx/lets_plan_a_wedding_button.caf, planning_right_choice.caf, planning_lose.caf, planning_win.caf

The effects the play starts (write_effects): steam over the couple when
they grow cross, the bride's outburst, the fireworks and the full-screen
celebration of a won level (per venue, in the venue's colour) and of the
last wedding, and their pictures (pale, so that a particle's colour tints
them). Their places are counted from the caller's point (the head table's
corner, a firework's spot) in design units of the sample's layout:
    fx/steam                        48 x 40   f4f4f8 disc  (a puff of steam)
    fx/anger                        40 x 40   e02030 disc  (the sign of a temper)
    fx/spark                        16 x 16   fffff0 disc  (a twinkle)
    fx/confetti                     12 x 8    ffffff box   (a scrap of ribbon)
    fx/flame                        24 x 32   fff0c8 disc  (a tongue of flame)
    fx/fx_steam.lua                 puffs rising over both heads
    fx/fx_bridezilla.lua            the sign of a temper pulsing over the bride, red puffs bursting from her
    fx/fx_end_of_level_<v>.lua      a flash and a ring of sparks in venue v's colour, gold and white
    fx/fx_end_of_level_<v>_fullscreen.lua   confetti over the whole screen and the fireworks' sound
    fx/fx_end_of_game.lua           a flash, sparks and hearts
    fx/fx_end_of_game_fullscreen.lua        confetti and hearts over the whole screen, fireworks and a cheer
    fx/fx_brisel_boost_meter.lua    the confetti blaster fired: a flash at the popper's mouth and confetti
                                    thrown up from it, falling over the floor
    fx/fx_chef_table_fire.lua       a fire at the planner's event on the chef's table: flames and smoke
                                    until the planner puts it out
    fx/ps_*.lua                     their particle systems

The boost menu (write_boosts_menu), which scripts/gameplayboostsmenu.lua
builds over the level: its panel, the dance-floor boost's picture and the
menu's texts:
    ui/boosts/panel                600 x 400  f0e4d0 box   (a dialog's panel with a ribbon)
    ui/boosts/dancefloor           120 x 120  b43c8c disc  (a couple dancing under a mirror ball)

The levels past the designed ones (write_derived_levels): venue 1's levels
6 to 10 and every level of venues 2 to 15, each from one table of how hard a
level is along the story (DERIVED_CURVE) and what each venue adds
(DERIVED_VENUES): scripts/game<v>.<l>.lua, its planning screen
scripts/selection_scripts/selection<v>.<l>.lua and its texts (the couple's
names, the clues, the planner's note, the level-end texts). They use the
pictures above, and a third table's look of their own:
    tables/table_green             240 x 120  28a050 disc  GREEN (four seats; table_green_2 140 x 120, two)
    tables/mark_green               32 x 32   50d078 disc  MG

Besides the drawings' Pillow only the standard library is used, and the
output is the same on every run.
"""
import math
import os
import re
import shutil
import struct
import sys
import zlib

# The drawings live beside this file; no compiled copy is left in tools/.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sample_pictures  # noqa: E402

TEXTURES = [
    ("fx/flash", 32, 32, 0xFFFFC8, "disc", "FL"),
    ("fx/star", 16, 16, 0xFFE000, "disc", "ST"),
    ("fx/heart", 24, 24, 0xFF3C78, "disc", "HT"),
    ("fx/heart2", 24, 24, 0xD2006E, "disc", "H2"),
    ("fx/pedal", 16, 16, 0xFFA0C8, "disc", "PD"),
    ("ui/cross", 24, 24, 0xC80000, "box", "X"),
    ("ui/hintbg", 400, 224, 0xF0E6C8, "box", "HINT"),
    # Wide enough that the level's talk bubble, which lays its text 40 to 520
    # across and its picture 37 in from its right edge, keeps a 96-wide
    # picture clear of its text; tall enough for four lines of its text (32
    # each between the 18 above and the 20 below), which the notes that
    # teach a wedding's new things take. Laid at 470 down, it ends at the
    # layout's foot.
    ("ui/tutorial_box_1", 664, 170, 0xE6DCBE, "box", "TALK"),
    ("ui/chair1Icon", 32, 32, 0x3C8CFF, "box", "C1"),
    ("ui/chair2Icon", 32, 32, 0xFF8C3C, "box", "C2"),
    ("ui/iconAlone", 32, 32, 0xA0A0A0, "disc", "AL"),
    ("objects/lastguest", 240, 60, 0x8C5A28, "box", "LAST"),
    ("objects/champagneglass", 16, 32, 0xFFF0A0, "box", "CG"),
    ("images/lovepotion", 32, 48, 0xB400FF, "box", "LP"),
    ("tables/table_blue", sample_pictures.table_width(4), sample_pictures.TABLE_HEIGHT, 0x2850C8, "disc", "BLUE"),
    ("tables/table_blue_2", sample_pictures.table_width(2), sample_pictures.TABLE_HEIGHT, 0x2850C8, "disc", "BLUE"),
    ("tables/table_red", sample_pictures.table_width(4), sample_pictures.TABLE_HEIGHT, 0xC82828, "disc", "RED"),
    ("tables/mark_blue", 32, 32, 0x5078FF, "disc", "MB"),
    ("tables/mark_red", 32, 32, 0xFF5050, "disc", "MR"),
    ("tables/chair", sample_pictures.TABLE_CHAIR_W, sample_pictures.TABLE_CHAIR_H, 0x8C6E50, "box", "CH"),
    ("tables/chair_upgrade", sample_pictures.TABLE_CHAIR_W, sample_pictures.TABLE_CHAIR_H, 0xDCB43C, "box", "CU"),
    ("tables/dishbin", 80, 60, 0x646464, "box", "BIN"),
    ("tables/winetable", 80, 100, 0x781E3C, "box", "WINE"),
    # The planner stands at 124 across, just right of her table (laid at 8):
    # her table ends short of her, so that a tap on her is hers, not the
    # table's, which the level asks first.
    ("tables/briseltable", 92, 60, 0xB4A08C, "box", "PT"),
    ("tables/champagnetable", 92, 60, 0xE6D28C, "box", "CT"),
    # When guests get favours it stands in for the planner's table at (0,
    # 518), ending short of her as hers does; the wrapping station's box is
    # laid centred at (54, 538), over its left part, and a favour card sits
    # on the box.
    ("tables/table_cards", 100, 64, 0xC8B4DC, "box", "TC"),
    ("objects/card_box", 56, 40, 0x46A0A0, "box", "CB"),
    ("objects/card", 32, 28, 0xF5B4C8, "box", "FC"),
    # The boosts' icons that gameplayboosts.json names, 64 across as the
    # boost button.
    ("images/boost_extratime", 64, 64, 0x3CA0DC, "disc", ""),
    ("images/boost_calmguests", 64, 64, 0x8CC8A0, "disc", ""),
    ("images/boost_seatingtip", 64, 64, 0xE6A03C, "disc", ""),
    ("ui/wedding_planning/flowers_lillies", 48, 48, 0xFFFFFF, "disc", "FLW"),
    ("ui/ui_scorebkgd", 216, 100, 0xFAF0DC, "box", ""),
    ("ui/hud_pause", 64, 64, 0x505078, "box", "II"),
    ("ui/hud_boosts", 64, 64, 0xC83C96, "box", "BST"),
    ("ui/hud_boostcount", 32, 32, 0xFFFFFF, "disc", ""),
    ("ui/hud_boostglow", 76, 76, 0xFFF078, "disc", ""),
    ("ui/hud_boostarrow", 40, 24, 0xFF6400, "box", "AR"),
    ("images/character/selectCircle", 64, 24, 0x00FF64, "disc", ""),
    ("images/floor", 1136, 640, 0xE8CDA6, "box", ""),
    ("ui/guestbk", 400, 220, 0xF5E6C8, "box", "BOOK"),
    ("ui/item_appetizer", 48, 48, 0xFFC864, "disc", "AP"),
    ("ui/item_dinner", 48, 48, 0xC86432, "disc", "DI"),
    ("ui/item_cake", 48, 48, 0xFFF0F5, "disc", "CK"),
    ("ui/greenSpread", 48, 48, 0x50DC50, "disc", ""),
]

GUEST_COLOURS = [0xE63232, 0x32B432, 0x3232E6, 0xE6C832]

ANIMATIONS = [
    ("images/heartburst", 3, 64, 64, [0xFF5A8C], "disc"),
    ("characters/chef/cheftolvar_idle", 1, 64, 112, [0xF0F0F0], "box"),
    ("characters/chef/cheftolvar_cooking", 2, 64, 112, [0xDCDCDC], "box"),
    # The burning speaker's flames, tall enough to rise over the disc
    # jockey's console and the speaker beside them.
    ("problems/fire/fire", 3, 88, 112, [0xFF7800], "disc"),
    # The confetti blaster, laid with its top left corner at (150, 470): its
    # popper's mouth is the top right corner, where the level starts the
    # blaster's confetti.
    ("objects/boostmeter", 7, 112, 32, [0x00B4B4], "box"),
    ("tables/cake_table", 1, 96, 64, [0xF0C8DC], "box"),
    # Wider than the standing table: the mess shows beside the cake the
    # level keeps drawn over the table's middle.
    ("problems/cake/table_tipped", 1, 160, 72, [0xC896AA], "box"),
]

SERVER_STATES = ["idle", "1trayidle", "2trayidle", "left", "1trayleft", "2trayleft", "forward", "1trayforward",
                 "2trayforward", "back", "1trayback", "2trayback", "right", "1trayright", "2trayright"]
PLANNER_STATES = ["idle", "standplate", "walkleft", "walkplate_left", "walkforward", "walkplate_front",
                  "walkback", "walkplate_back", "walkright", "walkplate_right", "hair", "scratch", "yawn",
                  "wavinghands", "happy"]
SERVER_COLOUR = 0xE070B0
PLANNER_COLOUR = 0x40C0A0

SOUNDS = [
    "bonus_points", "deliver_food", "seat_guest", "switch_waitress", "brisel_problem", "main_click",
    "bring_drink", "deliver_gift", "aunt_sobs", "sleepyhead", "expert_score", "pickup_food",
    "pickup_up_gift", "pickup_guest", "preparing_food", "ready_to_be_seated", "ready_to_switch_seats",
    "speakerwire_flap", "special_request", "guest_elated", "seating_puzzel_ok", "seating_puzzel_perfect",
    "bride_groom_to_dancefloor", "dancing_guest_01", "dancing_guest_02", "crowd_cheer",
    "planning_wrong_choice", "wasted_item", "confetti_blaster", "lost_points", "champagne_mood_boost",
    "wedding_planning_bonus", "game_click", "food_ready",
]
MUSIC = ["big_band_1", "big_band_2", "wedding_march_sting"]
CHARACTER_SOUNDS = ["brisel_fixing_problem"]


def lighten(rgb):
    r, g, b = (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255
    return ((r + 255) // 2 << 16) | ((g + 255) // 2 << 8) | (b + 255) // 2


def shape(w, h, rgb, kind, label):
    """The picture of w x h pixels whose key colour is rgb, drawn when it is
    written: write_png draws it by the asset's name. The label is no longer
    drawn; the argument stays for the callers."""
    return sample_pictures.Sketch(w, h, rgb, kind)


def asset_name(path):
    """The asset name of a picture file: its path under assets/ without
    ".png"."""
    tail = path.replace(os.sep, "/").rsplit("/assets/", 1)[-1]
    return tail[:-4] if tail.endswith(".png") else tail


def render(name, picture, frame=0):
    """A Pillow RGBA image of the picture: a sketch drawn as asset `name`,
    or rows of (r, g, b, a) tuples as they are."""
    if isinstance(picture, sample_pictures.Sketch):
        return sample_pictures.draw(name, picture, frame)
    if isinstance(picture, sample_pictures.Image.Image):
        return picture
    image = sample_pictures.Image.new("RGBA", (len(picture[0]), len(picture)))
    image.putdata([px for row in picture for px in row])
    return image


def write_png(path, rows):
    image = render(asset_name(path), rows)
    width, height = image.size
    # A backdrop as wide as a screen with no see-through pixel is written
    # without alpha: the engine counts only such a picture as covering the
    # screens below it, and then leaves them undrawn.
    colour_type, channels = 6, 4
    if width >= 1024 and image.getchannel("A").getextrema()[0] == 255:
        image = image.convert("RGB")
        colour_type, channels = 2, 3
    pixels = image.tobytes()
    raw = bytearray()
    row = width * channels
    for y in range(height):
        raw.append(0)
        raw.extend(pixels[y * row:(y + 1) * row])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


STILL_SIDE = 32


def write_animation(root, name, frames, fw, fh, colours, kind, top=False, shown=None, reg=None, still=False):
    """The strip of `frames` pictures of fw x fh and its description (and,
    with `still`, the head of its first frame as name + "_still.png",
    STILL_SIDE square). Each
    frame shows its picture's top `shown` rows (all by default); `reg` is
    the registration point (x, y) in the frame, by default its bottom centre
    (its top centre with `top`)."""
    strip = sample_pictures.Image.new("RGBA", (fw * frames, fh))
    for i in range(frames):
        strip.paste(render(name, shape(fw, fh, colours[i % len(colours)], kind, str(i + 1)), i), (i * fw, 0))
    base = os.path.basename(name)
    write_png(os.path.join(root, name + ".png"), strip)
    if still:
        # The head and shoulders of the first frame, at the size of the
        # icons a wish balloon holds (ui/iconAlone).
        head = strip.crop((0, 0, fw, fw)).resize((STILL_SIDE, STILL_SIDE), sample_pictures.Image.LANCZOS)
        write_png(os.path.join(root, name + "_still.png"), head)
    shown = fh if shown is None else shown
    regx, regy = reg if reg is not None else (fw // 2, 0 if top else fh)
    frame_list = "".join(
        '<frame x="%d" y="0" w="%d" h="%d" regx="%d" regy="%d"/>' % (i * fw, fw, shown, regx, regy)
        for i in range(frames))
    xml = ('<sequence name="%s" source="%s.psd"><img name="%s.png" w="%d" h="%d"/><framelist>%s</framelist>'
           '</sequence>\n' % (base, base, base, fw * frames, fh, frame_list))
    with open(os.path.join(root, name + ".xml"), "w") as f:
        f.write(xml)


STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73,
         80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494,
         544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499,
         2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487,
         12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
INDEX = [-1, -1, -1, -1, 2, 4, 6, 8]


def ima4_packet(samples, state):
    """One 34-byte mono packet of 64 samples; state is [predictor, index]."""
    predictor, index = state
    header = ((predictor & 0xFF80) | index) & 0xFFFF
    codes = []
    for s in samples:
        step = STEPS[index]
        diff = s - predictor
        code = 8 if diff < 0 else 0
        diff = abs(diff)
        delta = step >> 3
        if diff >= step:
            code |= 4
            diff -= step
            delta += step
        if diff >= step >> 1:
            code |= 2
            diff -= step >> 1
            delta += step >> 1
        if diff >= step >> 2:
            code |= 1
            delta += step >> 2
        predictor = max(-32768, min(32767, predictor - delta if code & 8 else predictor + delta))
        index = max(0, min(88, index + INDEX[code & 7]))
        codes.append(code)
    state[0], state[1] = predictor, index
    body = bytes((codes[i] | (codes[i + 1] << 4)) for i in range(0, 64, 2))
    return struct.pack(">H", header) + body


CAF_RATE = 8000


def write_caf(path, hz, seconds):
    count = int(CAF_RATE * seconds) // 64 * 64
    write_caf_samples(path, [int(8000 * math.sin(2 * math.pi * hz * i / CAF_RATE)) for i in range(count)])


def tone_samples(notes, wobble=(0.0, 0.0)):
    """Notes (start hz, end hz, seconds, loudness 0..1) one after another,
    each gliding from its start to its end pitch with a quick rise and a
    fading tail, so that a sequence is heard as separate notes; `wobble`
    (rate in hz, depth 0..1) swings the pitch and loudness together, a sway."""
    samples = []
    phase = 0.0
    rate, depth = wobble
    for start, end, seconds, loud in notes:
        count = int(CAF_RATE * seconds)
        for i in range(count):
            t = i / count
            sway = math.sin(2 * math.pi * rate * len(samples) / CAF_RATE) if rate else 0.0
            hz = (start + (end - start) * t) * (1.0 + depth * 0.15 * sway)
            phase += 2 * math.pi * hz / CAF_RATE
            envelope = min(1.0, i / (0.01 * CAF_RATE)) * (1.0 - t) ** 1.5 * (1.0 - depth * 0.4 * (1 - sway) / 2)
            samples.append(int(12000 * loud * envelope * math.sin(phase)))
    return samples + [0] * (-len(samples) % 64)


def write_caf_samples(path, samples):
    """An IMA4 CAF of 8000 Hz mono samples (cut to whole packets of 64)."""
    rate = CAF_RATE
    count = len(samples) // 64 * 64
    # The packet header keeps the predictor's top 9 bits only; the decoder
    # starts from that, so the encoder does too.
    state = [0, 0]
    data = bytearray()
    for p in range(0, count, 64):
        state[0] &= 0xFF80
        if state[0] >= 0x8000:
            state[0] -= 0x10000
        data += ima4_packet(samples[p:p + 64], state)
    desc = struct.pack(">dIIIIII", float(rate), 0x696D6134, 0, 34, 64, 1, 0)
    caf = b"caff" + struct.pack(">HH", 1, 0)
    caf += b"desc" + struct.pack(">q", len(desc)) + desc
    caf += b"data" + struct.pack(">q", len(data) + 4) + struct.pack(">I", 0) + bytes(data)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(caf)


# The disc jockey's table: the DJ, his console and the table's own picture,
# which is larger than the DJ so that the table's size is seen to be his.
DJ_COLOUR = 0x6E3CB4


def write_dj_table(root):
    write_animation(root, "characters/dj/dj_idle", 2, 64, 120, [DJ_COLOUR, lighten(DJ_COLOUR)], "box")
    write_png(os.path.join(root, "characters/dj/djconsole.png"), shape(80, 40, 0x282828, "box", "CON"))
    write_png(os.path.join(root, "ui/down.png"), shape(140, 90, 0x503C28, "box", "DOWN"))


# The loading screen's panel is a colour no other picture has, so a test
# finds it on a loading frame.
LOADING_PANEL_COLOUR = 0xDC78B4


def write_boxes(root):
    write_png(os.path.join(root, "ui/bkgd_submenu.png"), shape(752, 480, LOADING_PANEL_COLOUR, "box", "LOAD"))
    write_animation(root, "ui/loading", 8, 64, 64, [0x3CB4DC], "disc")
    write_animation(root, "ui/loading_brisel", 2, 48, 120, [PLANNER_COLOUR], "box")
    write_png(os.path.join(root, "ui/intro_picture.png"), shape(96, 96, 0xFFB43C, "box", "PIC"))


# The planner's problems (the dog, the pigeons, her alert and check bubbles)
# and the love match's balloon and heart, each told apart by its colour.
PROBLEM_ANIMATIONS = [
    ("problems/dog/dog_intro", 80, 64, 0x8C5A3C), ("problems/dog/dog_loop", 80, 64, 0x8C5A3C),
    ("problems/dog/dog_outtro", 80, 64, 0x8C5A3C), ("problems/pigeons/pigeons_intro", 96, 48, 0xB4B4C8),
    ("problems/pigeons/pigeons_loop", 96, 48, 0xB4B4C8), ("problems/pigeons/pigeons_outtro", 96, 48, 0xB4B4C8),
]
PROBLEM_TEXTURES = [
    ("ui/requestbubble_briselalert", 64, 64, 0xFF2828, "disc", "AL"),
    ("ui/requestbubble_briselcheck", 64, 64, 0x28C828, "disc", "OK"),
    ("ui/Brisel_ThoughtBalloon", 140, 90, 0xF0F0FF, "box", ""),
    ("ui/heart", 32, 32, 0xFF1E64, "disc", "HT"),
]
PROBLEM_SOUNDS = ["birds_idle", "dog_bark"]
# The sounds told apart by ear: a guest turning happy rises in three bright
# notes; a course eaten is a fork's two clinks on the plate; the tipping
# cake creaks, a low tone swaying as the cake does.
HEARD_SOUNDS = [
    ("guest_happy", [(784, 784, 0.09, 0.8), (988, 988, 0.09, 0.8), (1175, 1319, 0.22, 0.9)], (0.0, 0.0)),
    ("guest_done_eating", [(2093, 2093, 0.07, 0.7), (1568, 1568, 0.16, 0.8)], (0.0, 0.0)),
    ("cake_teetering", [(180, 150, 0.4, 1.0), (150, 190, 0.4, 1.0)], (3.5, 1.0)),
]


def write_heard_sounds(root):
    for name, notes, wobble in HEARD_SOUNDS:
        write_caf_samples(os.path.join(root, "audio/sfx/%s.caf" % name), tone_samples(notes, wobble))


def write_problems(root):
    for name, w, h, rgb in PROBLEM_ANIMATIONS:
        write_animation(root, name, 2, w, h, [rgb, lighten(rgb)], "box")
    for name, w, h, rgb, kind, label in PROBLEM_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    first = len(SOUNDS) + len(MUSIC) + len(CHARACTER_SOUNDS)
    for i, name in enumerate(PROBLEM_SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 220 + 20 * (first + i), 0.1)


# The food counter: the counter's picture, the carried plates, the stacks
# (frame n shows n plates, each frame its own colour so a test reads the
# count back) and the check mark of a claimed plate.
# The planning screen starts from asparagus and steak, which stay served
# where a level's planning has no row for that course.
# Each pick of the planning has pictures of its own (a plate, a stack, a
# wish icon), so that the cake bites and the three cakes, which a level may
# serve side by side, never look alike: the bites are small pieces on a
# plate, each cake is of its own colour.
FOOD_PLATES = [("food/food_cheese", 0xFFDC50, "CS"), ("food/food_chicken", 0xC88C3C, "CN"),
               ("food/food_cakebites", 0xE6B478, "CB"), ("food/food_cakewhite", 0xFAF0F0, "CA"),
               ("food/food_cakepink", 0xFFA0C8, "CP"), ("food/food_cakechoco", 0x784628, "CC"),
               ("food/food_asparagus", 0x5AA03C, "AS"), ("food/food_steak", 0x8C3C28, "ST")]
FOOD_STACKS = ["food/serving_cheese", "food/serving_chicken", "food/serving_cakebites", "food/serving_cakewhite",
               "food/serving_cakepink", "food/serving_cakechoco", "food/serving_asparagus", "food/serving_steak"]
STACK_FRAME_COLOURS = [0xC8C8C8, 0x50B450, 0x5050D2, 0xD25050]


def write_food_counter(root):
    write_png(os.path.join(root, "tables/tables_chef.png"), shape(200, 250, 0xA0785A, "box", "CHEF"))
    for name, rgb, label in FOOD_PLATES:
        write_png(os.path.join(root, name + ".png"), shape(40, 28, rgb, "disc", label))
    fw, fh = 64, 48
    for name in FOOD_STACKS:
        frames = len(STACK_FRAME_COLOURS)
        strip = sample_pictures.Image.new("RGBA", (fw * frames, fh))
        for i, rgb in enumerate(STACK_FRAME_COLOURS):
            strip.paste(render(name, shape(fw, fh, rgb, "box", str(i)), i), (i * fw, 0))
        base = os.path.basename(name)
        write_png(os.path.join(root, name + ".png"), strip)
        frame_list = "".join('<frame x="%d" y="0" w="%d" h="%d" regx="0" regy="0"/>' % (i * fw, fw, fh)
                             for i in range(frames))
        with open(os.path.join(root, name + ".xml"), "w") as f:
            f.write('<sequence name="%s" source="%s.psd"><img name="%s.png" w="%d" h="%d"/><framelist>%s'
                    '</framelist></sequence>\n' % (base, base, base, fw * frames, fh, frame_list))
    write_animation(root, "ui/checkmark", 1, 24, 24, [0x00C800], "disc")
    # The score meter: frame 0 empty, frames 1 to 13 filling up to the
    # level's pass score.
    write_animation(root, "ui/flute", 14, 24, 96,
                    [0x505050] + [0x50 + i * 13 << 16 | 0x40 + i * 10 << 8 | 0x30 for i in range(1, 14)], "box")


# A guest's request: its balloon per course (or any other wish) and mood
# band, each kind a faint tint of its own so tests tell them apart, the
# course icons drawn in it, and the items a guest asks for or is handed.
# The balloon is the square the level takes its taps in, floating just
# over its guest's head without hiding its body; a course icon is laid over
# it from near its top-left corner and has its food in the middle.
REQUEST_BALLOONS = [("ui/request_bubble_0%d", 0xFFFFFF), ("ui/request_appetizer0%d", 0xFFF8DC),
                    ("ui/request_entree0%d", 0xFFEEE4), ("ui/request_dessert0%d", 0xFFF0FA),
                    ("ui/request_special0%d", 0xECF2FF)]
REQUEST_ICONS = [("food/icon_cheese", 84, 84, 0xFFDC50), ("food/icon_chicken", 84, 84, 0xC88C3C),
                 ("food/icon_cakebites", 84, 84, 0xE6B478), ("food/icon_cake", 84, 84, 0xFAF0F0),
                 ("food/icon_cakepink", 84, 84, 0xFFA0C8), ("food/icon_cakechoco", 84, 84, 0x784628),
                 ("food/icon_asparagus", 84, 84, 0x5AA03C),
                 ("food/icon_steak", 84, 84, 0x8C3C28), ("objects/item_list", 36, 40, 0xF5F0DC),
                 ("objects/item_gift", 32, 32, 0xE63C64), ("objects/item_gift_glow", 48, 48, 0xFFF0A0),
                 ("food/wineglass", 20, 32, 0x8C1E3C), ("food/wineglass_icon", 20, 32, 0x8C1E3C),
                 ("food/item_tray", 40, 14, 0xC8CDD7)]


def write_requests(root):
    for pattern, rgb in REQUEST_BALLOONS:
        for band in (1, 2, 3):
            write_png(os.path.join(root, pattern % band + ".png"), shape(88, 88, rgb, "disc", ""))
    for name, w, h, rgb in REQUEST_ICONS:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, "disc", ""))


# The tutorial level (venue 1 level 4): the first sample level's floor with a
# tutorial written as TutorialSteps. Its main path is what a scripted run
# plays: the welcome box times out, a guest is picked up, held over the
# allowed chair and seated, the planner and then the server are selected,
# and the last state releases every switch. The side state "extras" (entered
# on a mood boost, which the paused champagne keeps from happening on the
# main path) carries the remaining triggers and controls, so the level names
# every event and every switch the tutorial knows.
# The difficulty of levels 1.4 and 1.5 for a person playing with a mouse,
# a little harder each than the level before (1.1 to 1.3 are hand-written
# and name the same numbers in their "tuning" table). Times are milliseconds
# of play. Each level lays its numbers over the level it builds on with the
# script every designed level runs for it (LEVEL_TUNING, which says what
# each number means). Along the story no goal asks fewer points a guest who
# gives points (a wedding crasher gives none) than the one before, from 90
# at level 1.1, whose goal is the first above a planning's largest bonus
# (every pick right: 300); and no expert goal is lower than the one before.
TUTORIAL_TUNING = {
    "patience": 95000, "patienceRefill": 22000, "firstArrival": 2000, "arrivalGap": 4000,
    "waitBeforeGift": 2500, "waitBeforeCourse": 6500, "lastCourse": 4,
    "passScore": 630, "expertScore": 1200,
}
# Level 1.5 has seven guests, as many as the tutorial level, and its two
# crashers besides: its goal counts the guests alone, 90 points each.
CRASHER_TUNING = {
    "patience": 90000, "patienceRefill": 20000, "firstArrival": 2000, "arrivalGap": 4000,
    "waitBeforeGift": 2500, "waitBeforeCourse": 6000, "lastCourse": 4,
    "passScore": 630, "expertScore": 1200,
}
TUNING_KEYS = ["patience", "patienceRefill", "firstArrival", "arrivalGap", "waitBeforeGift",
               "waitBeforeCourse", "lastCourse", "passScore", "expertScore"]


def apply_tuning_lua(tuning):
    """Lua that lays `tuning` over the level file run before it."""
    fields = "".join("  %s = %d,\n" % (key, tuning[key]) for key in TUNING_KEYS)
    return "local tuning = {\n" + fields + "}\n" + 'dofile("scripts/level_tuning.lua")(tuning)\n'


# The scripts the designed levels share (1.1 to 1.5, and the tests' quick
# copies of them), each kept once here: the tuning laid over a level's
# guests and settings, and the guest types' and the crashers' tables of
# pictures, named from the pictures this script draws for them.
LEVEL_TUNING = r'''-- A designed level's difficulty laid over its guests and its settings,
-- written by tools/make-sample-level.py. A level file runs
--   dofile("scripts/level_tuning.lua")(tuning)
-- once its guest list is whole; a level built on another's file runs it
-- again over the whole list. The numbers of `tuning`, times in milliseconds
-- of play:
--   patience          a guest's patience, full at the start; it runs only
--                     while the guest waits (in the line, for its gift to be
--                     fetched, for a course), and at none left the guest
--                     costs points every few seconds
--   patienceRefill    given back for each course or gift served
--   firstArrival      the first guest of the list comes forward after this
--   arrivalGap        and each next one this much later
--   waitBeforeGift    seated, the guest holds out its gift after this
--   waitBeforeCourse  the rest before each course is wanted, so that wishes
--                     come one after another rather than all at once
--   lastCourse        2 appetizer, 3 dinner, 4 cake
--   passScore         the goal
--   expertScore       the expert goal
return function(tuning)
  for i, guest in ipairs(gameObject.guestList) do
    guest.tolerance = tuning.patience
    guest.waitBeforeSit = tuning.firstArrival + (i - 1) * tuning.arrivalGap
    guest.waitBeforeGift = tuning.waitBeforeGift
    guest.waitBeforeAppetizer = tuning.waitBeforeCourse
    guest.waitBeforeDinner = tuning.waitBeforeCourse
    guest.waitBeforeCake = tuning.waitBeforeCourse
  end
  levelSetting.patienceBonusTime = tuning.patienceRefill
  levelSetting.lastRequest = tuning.lastCourse
  levelSetting.passScore = tuning.passScore
  levelSetting.highScore = tuning.expertScore
end
'''

# A guest's picture is an animation of GUEST_FRAMES frames of GUEST_SIZE;
# a row of charImg holds the type's still picture as a file name (the game
# cuts its four-letter extension off for the love match's balloon and shows
# it whole in a match wish), then its animation states (standing,
# impatient, eating, not seated, happy, idle, angry and the special state),
# CHAR_ROW_NAMES names in all.
GUEST_FRAMES = 2
GUEST_SIZE = (56, 104)
CHAR_ROW_NAMES = 9
GUEST_COLOUR_NAMES = ["red", "green", "blue", "yellow"]


def guest_types_lua():
    """The character tables of the guest types drawn by main()."""
    types = range(len(GUEST_COLOURS))
    return ("-- The guest types' pictures, written by tools/make-sample-level.py with\n"
            "-- the pictures: types %s,\n"
            "-- each a %s-frame animation. Every designed level's file runs this for\n"
            "-- its character tables.\n"
            "--\n"
            "-- A row of charImg is the guest's still picture (a file name: its\n"
            "-- extension is cut off where the game shows it), then its animation\n"
            "-- states (standing, impatient, eating, not seated, happy, idle, angry\n"
            "-- and the special state): here every state is the type's one animation.\n"
            "local function CharRow(name)\n"
            "  local row = { name .. \"_still.png\" }\n"
            "  for i = 2, %d do row[i] = name end\n"
            "  return row\n"
            "end\n"
            % (", ".join("%d %s" % (t, GUEST_COLOUR_NAMES[t]) for t in types), number_word(GUEST_FRAMES),
               CHAR_ROW_NAMES) +
            "charImg = {\n%s}\n" % "".join('  CharRow("characters/guests/type%d"),\n' % t for t in types) +
            "charImgFrameNum = { %s }\n" % ", ".join("%d" % GUEST_FRAMES for t in types) +
            "charImgClickArea = {\n%s}\n" % "".join("  { 0, 0, %d, %d },\n" % GUEST_SIZE for t in types) +
            "guestHighlightImages = {\n%s}\n" % "".join('  "characters/guests/type%d_highlight",\n' % t
                                                       for t in types) +
            "headIcon = { %s }\n" % ", ".join('"ui/headicon_%d"' % t for t in types))


def crasher_types_lua():
    """The crashers' rows (CRASHER_COLOURS) laid after the guest types'."""
    first, last = min(CRASHER_COLOURS), max(CRASHER_COLOURS)
    return ("-- The wedding crashers' pictures (guest types %(first)d and %(last)d), written\n"
            "-- by tools/make-sample-level.py with the pictures: a level with crashers\n"
            "-- runs this after scripts/guest_types.lua. The rows of the types between\n"
            "-- stay empty and their highlights repeat the first type's: no guest of\n"
            "-- them comes to the level, and the lists are read up to their first gap.\n"
            "for row = #charImg + 1, %(first)d do charImg[row] = {} end\n"
            "for row = #guestHighlightImages + 1, %(first)d do\n"
            "  guestHighlightImages[row] = guestHighlightImages[1]\n"
            "end\n"
            "for type = %(first)d, %(last)d do\n"
            "  local name = \"characters/guests/type\" .. type\n"
            "  local row = { name .. \"_still.png\" }\n"
            "  for i = 2, %(names)d do row[i] = name end\n"
            "  charImg[type + 1] = row\n"
            "  guestHighlightImages[type + 1] = name .. \"_highlight\"\n"
            "end\n" % {"first": first, "last": last, "names": CHAR_ROW_NAMES})


def write_level_scripts(root):
    """The scripts the designed levels share."""
    for name, text in [("level_tuning", LEVEL_TUNING), ("guest_types", guest_types_lua()),
                       ("crasher_types", crasher_types_lua())]:
        with open(os.path.join(root, "scripts/%s.lua" % name), "w") as f:
            f.write(text)


TUTORIAL_LEVEL = r'''-- The tutorial level, venue 1 level 4, written by tools/make-sample-level.py:
-- the first sample level's floor and guests, three guests more and the cake
-- as a third course, with the tutorial of scripts/tutorial1.4.lua, which
-- pauses the game and lets it go step by step.

dofile("scripts/game1.1.lua")

table.insert(gameObject.guestList, { type = 1, comment = "plain" })
table.insert(gameObject.guestList, { type = 2, comment = "plain" })
table.insert(gameObject.guestList, { type = 0, comment = "plain" })

-- Once the tutorial lets go, a little harder than level 1.3.
''' + apply_tuning_lua(TUTORIAL_TUNING) + r'''
dofile("scripts/tutorial1.4.lua")
'''

# The tutorial itself, run by the tutorial level's file after its floor and
# guests. The first guest may only go to one chair (counted from 0) of one
# table (its id), which the text that asks for the drag names.
TUTORIAL_SEAT = {"chair": 0, "table": 1}
TUTORIAL_STEPS = r'''-- The tutorial of level 1.4, written by tools/make-sample-level.py and run by
-- the level's file (scripts/game1.4.lua) after its floor and guests. The
-- start action runs twice (when the level is made and when it loads), so it
-- only sets switches and shows the welcome box again.

local function Note(name) gTutorialPath = (gTutorialPath or "") .. name .. ";" end

-- The one chair the first guest may take, which "tutorialDrag" names.
''' + "local SEAT_CHAIR, SEAT_TABLE = %(chair)d, %(table)d\n" % TUTORIAL_SEAT + r'''
-- Where the tutorial's boxes stand. The welcome shows beside the planner's
-- opening talk, which takes the bottom of the screen, so it stands at the
-- top for its few seconds; the others stand at the bottom, where the talk
-- was, so that the couple behind the head table stay in sight, and the
-- speech bubble a little to the right, clear of the guest the hand shows.
local TOP_X, TOP_Y = 180, 20
local BOTTOM_X, BOTTOM_Y = 190, 470
local BUBBLE_X, BUBBLE_Y = 300, 460

local function HoldEverything()
  PauseRequests()
  PauseWaitress()
  PauseCook()
  PauseDishBin()
  PauseWine()
  PauseChampagne()
  PauseCoupleRequest()
  PauseGuestTolerance()
  PauseServerPickup()
  LockDroppingInChairs()
  DisableTouchDown()
  RestrictSeatingToSpecificChairAndTableNumbers(SEAT_CHAIR, SEAT_TABLE)
end

local function ReleaseEverything()
  UnpauseRequests()
  UnpauseSeating()
  UnpauseWaitress()
  UnpauseCook()
  UnpauseDishBin()
  UnpauseWine()
  UnpauseChampagne()
  UnpauseCoupleRequest()
  UnpauseGuestTolerance()
  UnpauseServerPickup()
  ServerCanPickUpAnything()
  UnlockDroppingInChairs()
  EnableTouchDown()
  TurnOffRestrictedSeating()
  SetShowGiftBoxHighlight(false)
  HideArrows()
  HideTutorialHand()
end

TutorialSteps = {
  start = {
    action = function()
      Note("start")
      HoldEverything()
      HideArrows()
      SetTextBoxType("textBox")
      TextBox(TOP_X, TOP_Y, "tutorialWelcome", 3000)
      PlaceArrowDirection(200, 430, "right")
    end,
    triggers = {
      { condition = "TEXTBOX_TIMEUP", next = "pickGuest" },
      { condition = "CLOSE_BRISEL_TALK_BUBBLE", next = "pickGuest" },
    },
  },
  pickGuest = {
    action = function()
      Note("pickGuest")
      HideArrows()
      EnableTouchDown()
      SetTextBoxType("speechBubble")
      TextBoxWithDelay(BUBBLE_X, BUBBLE_Y, "tutorialPickGuest", 600000, 500)
      PlaceTutorialHand(140, 520, 300, 330)
    end,
    triggers = {
      { condition = "GUEST_CLICKED", next = "overChair" },
    },
  },
  overChair = {
    action = function()
      Note("overChair")
      HideTutorialHand()
      UnlockDroppingInChairs()
      SetTextBoxType("textBox")
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialDrag", 0)
    end,
    triggers = {
      { condition = "GUEST_OVER_CHAIR", next = "dropGuest" },
      { condition = "IS_KICKEDOUT", next = "pickGuest" },
    },
  },
  dropGuest = {
    action = function()
      Note("dropGuest")
    end,
    triggers = {
      { condition = "IS_SEATED_CORRECTLY", next = "seated" },
      { condition = "IS_SEATED_INCORRECTLY", next = "seated" },
      { condition = "IS_SEATED", next = "seated" },
    },
  },
  seated = {
    action = function()
      Note("seated")
      TurnOffRestrictedSeating()
      PauseSeatingAfterDelay(500)
      SetShowGiftBoxHighlight(true)
      RestrictServerPickUpToGiftsOnly()
      PlaceArrowEntity("GUEST")
      PlaceArrowEntity("BRISEL")
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialPlanner", 0)
    end,
    triggers = {
      { condition = "WAITRESS_SELECTED", parameter = "PLANNER", next = "server" },
      { condition = "MOOD_BOOST", next = "extras" },
    },
  },
  server = {
    action = function()
      Note("server")
      HideArrows()
      UnpauseWaitress()
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialServer", 0)
    end,
    triggers = {
      { condition = "WAITRESS_SELECTED", parameter = "SERVER", next = "finish" },
    },
  },
  finish = {
    action = function()
      Note("finish")
      ReleaseEverything()
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialDone", 3000)
    end,
    triggers = {
      { condition = "TEXTBOX_TIMEUP", next = "finished" },
    },
  },
  finished = {
    action = function()
      Note("finished")
      HideTextBox()
    end,
  },
  extras = {
    action = function()
      Note("extras")
      RestrictServerPickUpToAppetizersOnly()
      RestrictServerPickUpToDinnersOnly()
      RestrictServerPickUpToCakeOnly()
      RestrictSeatingToSpecificChairNumber(1)
      PauseSeating()
      PlaceArrow(480, 300)
      PlaceArrowEntity("ITEM")
      PlaceArrowEntity("GIFT")
      PlaceArrowEntity("MUSIC")
      PlaceArrowEntity("LOVESICK_MAN")
      PlaceArrowEntity("LOVESICK_WOMAN")
      StartCoupleRequest(0, 5)
      StartDisasterEvent()
    end,
    triggers = {
      { condition = "REQUEST_DESIRE", parameter = "WANT_GIFT", next = "server" },
      { condition = "ITEM_CREATED", parameter = "BONUS_MUSIC", next = "server" },
      { condition = "ITEM_PICKEDUP", parameter = "BONUS_GIFT", next = "server" },
      { condition = "ITEM_DELIVERED", parameter = "BONUS_GIFT", next = "server" },
      { condition = "IS_RESEATED", next = "server" },
      { condition = "IS_RESEATED_CORRECTLY", next = "server" },
      { condition = "IS_RESEATED_INCORRECTLY", next = "server" },
      { condition = "FAVOR_COLLECTED", next = "server" },
      { condition = "FAVOR_LOCATED", next = "server" },
      { condition = "WRAPPING_STATION", next = "server" },
      { condition = "BRISEL_EVENT_STARTED", parameter = "DISASTER", next = "server" },
      { condition = "BRISEL_EVENT_SOLVED", parameter = "LOVESICK_PAIR", next = "server" },
    },
  },
}
'''

TUTORIAL_TEXTS = [
    ("tutorialWelcome", "Welcome to the wedding! Your guests are arriving."),
    ("tutorialPickGuest", "Tap a guest in the line to pick them up."),
    ("tutorialPlanner", "Well done! Now tap the planner."),
    ("tutorialServer", "Now tap the server: she brings what the guests ask for."),
    ("tutorialDone", "You are ready. Have a lovely wedding!"),
]


def write_tutorial_level(content):
    """The tutorial level's file, its pictures and sound, and its texts added
    to the string table (rows already there are kept as they are)."""
    root = os.path.join(content, "assets")
    write_png(os.path.join(root, "ui/pointleft.png"), shape(48, 32, 0xFF2850, "box", "ARW"))
    write_png(os.path.join(root, "ui/tutorial_box_2.png"), shape(400, 160, 0xFFFFFF, "box", "SAY"))
    write_animation(root, "ui/tutorialhand", 3, 48, 48, [0xFFD2AA, 0xF0BE96], "box")
    write_caf(os.path.join(root, "audio/sfx/tutorial_window.caf"), 880, 0.1)
    with open(os.path.join(root, "scripts/game1.4.lua"), "w") as f:
        f.write(TUTORIAL_LEVEL)
    with open(os.path.join(root, "scripts/tutorial1.4.lua"), "w") as f:
        f.write(TUTORIAL_STEPS)
    add_strings(root, TUTORIAL_TEXTS)
    # Level 1.1's first table, which the tutorial's level builds on, is blue.
    set_strings(root, [("tutorialDrag", "Drag the guest over the %s chair of the blue table."
                        % number_word(TUTORIAL_SEAT["chair"] + 1, ORDINAL_WORDS))])


# The head table and its couple: the planning's default head table and its
# four-seat form, the couple's characters (number 0, the profile's default),
# the thought bubble, the gift table and the couple's sounds.
#
# The level stands the head table with its bottom centre at (620, 170), near
# the back wall, and places the couple from the picture's top-left corner:
# the bride 40 units right and 38 up, the groom 106 right and 40 up. Their
# figures are 112 high: standing there on their feet they would be drawn
# above the screen. So the couple stand behind the table instead: each
# frame of theirs shows the figure only down to the far edge of the table's
# top (HEAD_TABLE_EDGE rows down its picture), the table hiding the rest,
# and is hung from a point COUPLE_REG_Y rows below its top: from its top,
# which keeps a band of the wall above their heads (the bride's top 12
# units down the screen, the groom's 10). The strips keep the whole figures (the
# invitation's photo shows them whole).
# The level takes a tap on the head table in a fixed zone, 536 to 680
# across and 0 to 128 down, smaller than the picture the level places: so
# the table is drawn in the picture's top left (HEAD_TABLE_DRAWN at
# HEAD_TABLE_AT), its front ending above the zone's bottom and its right end
# inside it, the rest of the picture left clear. The picture's size puts its
# top-left corner at (540, 50): the couple then stand from 556 to 670 across
# and from 0 down, inside the zone too, and the table, as wide as the couple
# side by side with a candle at each end, from 548 to 678 across and from 50
# to 128 down.
# The level hangs the couple's thought bubble from (234, 0) and stands the
# cake table, 96 wide, with its bottom centre at (480, 122), the cake on it
# no wider: a bubble wider than 198 would cover the cake, so it is narrower
# and taller instead, its text wrapping to three lines, and still ends above
# the first guests' wishes in the line (from 150 down).
COUPLE_BUBBLE_SIZE = (192, 140)
COUPLE_SOUNDS = ["bridezilla", "bride_groom_sad", "kissing"]
HEAD_TABLE_SIZE = (160, 120)
HEAD_TABLE_AT = (8, 0)
HEAD_TABLE_DRAWN = (130, 78)
HEAD_TABLE_EDGE = HEAD_TABLE_AT[1] + round(HEAD_TABLE_DRAWN[1] * sample_pictures.HEAD_TABLE_EDGE)
COUPLE_FRAME = (48, 112)
COUPLE_REG_Y = 0
# How far above the table's top edge the level places each of them.
COUPLE_RAISE = {"bride": 38, "groom": 40}


def write_couple_animation(root, who, name, frames, rgb):
    """One state of the bride (her outburst included) or the groom as the
    head table shows it: the figure down to the table's far edge."""
    fw, fh = COUPLE_FRAME
    write_animation(root, name, frames, fw, fh, [rgb], "box",
                    shown=COUPLE_RAISE[who] + COUPLE_REG_Y + HEAD_TABLE_EDGE, reg=(fw // 2, COUPLE_REG_Y))


def write_head_table(root):
    w, h = HEAD_TABLE_SIZE
    table = render("tables/tables_head", shape(HEAD_TABLE_DRAWN[0], HEAD_TABLE_DRAWN[1], 0xF5DCB4, "box", "HEAD"))
    picture = sample_pictures.Image.new("RGBA", (w, h))
    picture.paste(table, HEAD_TABLE_AT)
    write_png(os.path.join(root, "tables/tables_head.png"), picture)
    write_png(os.path.join(root, "tables/bridaltable_03_x4.png"), shape(300, 100, 0xF0C8A0, "box", "HEAD4"))
    write_png(os.path.join(root, "tables/bridaltable_03_x4_chair.png"), shape(120, 40, 0xBE8C64, "box", "CC"))
    write_png(os.path.join(root, "tables/gift_table.png"), shape(96, 64, 0xC8A0DC, "box", "GIFT"))
    write_png(os.path.join(root, "ui/thoughtballoon.png"), shape(*COUPLE_BUBBLE_SIZE, 0xFFFFFF, "box", "THINK"))
    for who, rgb in (("bride", 0xF8F0FF), ("groom", 0x303040)):
        for k in range(1, 5):
            write_couple_animation(root, who, "characters/couples/%s00/%s00_%d" % (who, who, k), 2, rgb)
    write_couple_animation(root, "bride", "characters/couples/bridezilla/bridezilla", 2, 0xB4FF3C)
    write_animation(root, "characters/couples/couple_dance/couple_dance", 2, 96, 112, [0xFFB4DC], "box")
    first = len(SOUNDS) + len(MUSIC) + len(CHARACTER_SOUNDS)
    for i, name in enumerate(COUPLE_SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 220 + 20 * (first + i), 0.1)


# The texts the level shows as it scores and announces: the seating
# pop-ups and the expert goal's notification.
SCORING_TEXTS = [
    ("expertGoalReached", "Expert goal reached!"),
    ("scoreSeating", "Seated "),
    ("seatingCombo", "Seatings x %1%"),
]


def add_strings(root, texts):
    """Adds the (key, text) rows to the string table; rows already there are
    kept as they are."""
    strings = os.path.join(root, "strings.xml")
    with open(strings, encoding="utf-8") as f:
        text = f.read()
    rows = "".join(
        '   <Row>\n    <Cell><Data ss:Type="String">%s</Data></Cell>\n'
        '    <Cell><Data ss:Type="String">%s</Data></Cell>\n   </Row>\n' % (key, value)
        for key, value in texts if ">%s<" % key not in text)
    if rows:
        text = text.replace("  </Table>\n", rows + "  </Table>\n", 1)
        with open(strings, "w", encoding="utf-8") as f:
            f.write(text)


def set_strings(root, texts):
    """Adds the (key, text) rows to the string table, or gives a row that is
    already there the text: rows the generator owns follow its tables."""
    strings = os.path.join(root, "strings.xml")
    with open(strings, encoding="utf-8") as f:
        text = f.read()
    changed = text
    for key, value in texts:
        cell = '<Cell><Data ss:Type="String">%s</Data></Cell>\n    <Cell><Data ss:Type="String">' % key
        at = changed.find(cell)
        if at < 0:
            continue
        start = at + len(cell)
        end = changed.index("</Data>", start)
        changed = changed[:start] + value + changed[end:]
    if changed != text:
        with open(strings, "w", encoding="utf-8") as f:
            f.write(changed)
    add_strings(root, texts)


def write_scoring_texts(root):
    """The scoring texts added to the string table."""
    add_strings(root, SCORING_TEXTS)

# The wedding crashers (guest types 19 and 20) and the exit sign they are
# thrown out at, and the level that has them (venue 1 level 5): level 2's
# floor and guests with a crasher in the middle of the line and one at its
# end. The sign's three states (idle, moving while a crasher is in, lit
# while one is held over it) each have a colour of their own, so a test
# reads the state off a frame; the sign hangs from its position (the
# registration point at the top centre), so at the level's (925, 30) it
# stands inside the screen.
CRASHER_COLOURS = {19: 0x5A5A5A, 20: 0x784614}
CRASHER_TYPES = sorted(CRASHER_COLOURS)
EXIT_SIGN_STATES = [("objects/exit_sign/sign_idle", [0x1E6E32]),
                    ("objects/exit_sign/sign_moving", [0x32C85A, 0x96E6AA]),
                    ("objects/exit_sign/sign_highlight", [0xFFE650])]

CRASHER_LEVEL = r'''-- The crasher level, venue 1 level 5, written by tools/make-sample-level.py:
-- the second sample level's floor and guests with two wedding crashers in
-- the line (guest types 19 and 20), one in the middle and one at its end,
-- two guests more and the cake as a third course. A crasher asks for a seat like a guest,
-- costs points while it waits or sits, and is thrown out by dragging it
-- onto the exit sign at the top right.

dofile("scripts/game1.2.lua")

local function Crasher(type)
  return {
    type = type, comment = "a wedding crasher",
    percentRequestMusic = 0, percentRequestDrink = 0, percentRequestResit = 0,
    percentRequestCoffee = 0, percentRequestTissue = 0, percentRequestRowdy = 0,
  }
end
table.insert(gameObject.guestList, { type = 2, comment = "plain" })
table.insert(gameObject.guestList, { type = 1, comment = "plain" })
table.insert(gameObject.guestList, 3, Crasher(19))
table.insert(gameObject.guestList, Crasher(20))

-- A little harder than the tutorial's wedding: the crashers to throw out
-- besides the guests, who have less patience.
''' + apply_tuning_lua(CRASHER_TUNING) + r'''
-- The crashers' rows of the character tables.
dofile("scripts/crasher_types.lua")
'''


REQUEST_GUEST_TYPES_LUA = r'''-- The guest types with a problem only the planner fixes, written by
-- tools/make-sample-level.py with their pictures: %(types)s.
-- A row of charImg is the type's still picture, its seven plain states
-- (its one animation) and its special state, which shows the problem. The
-- rows of the types between stay empty and their highlights repeat the
-- first type's: no guest of them comes, and the lists are read up to their
-- first gap.
local kTypes = { %(list)s }
local last = 0
for _, type in ipairs(kTypes) do if type > last then last = type end end
for row = #charImg + 1, last + 1 do charImg[row] = {} end
for row = #guestHighlightImages + 1, last + 1 do guestHighlightImages[row] = guestHighlightImages[1] end
for _, type in ipairs(kTypes) do
  local name = "characters/guests/type" .. type
  local row = { name .. "_still.png" }
  for i = 2, %(names)d - 1 do row[i] = name end
  row[%(names)d] = name .. "_special"
  charImg[type + 1] = row
  guestHighlightImages[type + 1] = name .. "_highlight"
end
'''


def request_sound(pieces, rate=8000):
    """Samples of (seconds, start Hz, end Hz, loudness) pieces: each a tone
    gliding from its start to its end pitch, faded in and out; loudness 0
    is a rest."""
    samples, phase = [], 0.0
    for seconds, start, end, loud in pieces:
        n = int(rate * seconds)
        for i in range(n):
            t = i / float(max(1, n - 1))
            phase += 2 * math.pi * (start + (end - start) * t) / rate
            fade = min(1.0, i / (0.02 * rate), (n - i) / (0.03 * rate))
            samples.append(int(9000 * loud * fade * math.sin(phase)))
    return samples


# The sounds of the guests' problems, each shaped like what it stands for
# rather than a plain tone: the aunt's sobs (three short falling wails and a
# breath, played over and over while she weeps), the uncle's yawn (a long
# slide down) and the chime of a guest who wants to move (a step up).
REQUEST_SOUNDS = {
    "aunt_sobs": [(0.18, 620, 470, 1.0), (0.06, 0, 0, 0), (0.18, 600, 450, 0.9), (0.06, 0, 0, 0),
                  (0.3, 580, 380, 0.8), (0.3, 0, 0, 0)],
    "sleepyhead": [(0.25, 330, 420, 0.7), (0.6, 420, 160, 0.9)],
    "ready_to_switch_seats": [(0.12, 660, 660, 0.8), (0.04, 0, 0, 0), (0.2, 880, 880, 0.8)],
}


def write_request_sounds(root):
    for name, pieces in REQUEST_SOUNDS.items():
        write_caf_samples(os.path.join(root, "audio/sfx/%s.caf" % name), request_sound(pieces))


REQUEST_COUPLE_TEXTS = [("couple3", "Uncle is nodding off!"),
                        ("couple4", "Auntie is in tears!")]


def write_request_guests(root):
    """The problem guests' pictures (their animation, special state and
    highlights) and the script that adds their rows to the character
    tables."""
    for t, rgb, _, _ in REQUEST_GUEST_TYPES:
        name = "characters/guests/type%d" % t
        write_animation(root, name, GUEST_FRAMES, *GUEST_SIZE, [rgb], "box", still=True)
        write_animation(root, name + "_special", GUEST_FRAMES, *GUEST_SIZE, [rgb], "box")
        write_png(os.path.join(root, name + "_highlight.png"), shape(64, 112, lighten(rgb), "box", "L%d" % t))
        write_png(os.path.join(root, name + "_highlight_sit.png"), shape(64, 80, lighten(rgb), "box", "S%d" % t))
    # What the couple says when a guest's problem shows: the level has the
    # couple complain (messages 3 and 4) as the coffee or the tissue is
    # wanted.
    set_strings(root, REQUEST_COUPLE_TEXTS)
    types = ", ".join("%d the %s guest" % (t, problem) for t, _, problem, _ in REQUEST_GUEST_TYPES)
    with open(os.path.join(root, "scripts/request_guest_types.lua"), "w") as f:
        f.write(REQUEST_GUEST_TYPES_LUA % {"types": types, "names": CHAR_ROW_NAMES,
                                           "list": ", ".join("%d" % t for t, _, _, _ in REQUEST_GUEST_TYPES)})


def write_guest_type_pictures(root, t, rgb):
    """A guest type's figure (its animation and still) and its highlights,
    standing and seated, in the colour rgb."""
    write_animation(root, "characters/guests/type%d" % t, GUEST_FRAMES, *GUEST_SIZE, [rgb], "box", still=True)
    write_png(os.path.join(root, "characters/guests/type%d_highlight.png" % t),
              shape(64, 112, lighten(rgb), "box", "L%d" % t))
    write_png(os.path.join(root, "characters/guests/type%d_highlight_sit.png" % t),
              shape(64, 80, lighten(rgb), "box", "S%d" % t))


def write_crasher_level(content):
    """The crashers' and the exit sign's pictures and the level that has
    them."""
    root = os.path.join(content, "assets")
    for t, rgb in sorted(CRASHER_COLOURS.items()):
        write_guest_type_pictures(root, t, rgb)
    for name, colours in EXIT_SIGN_STATES:
        write_animation(root, name, 2, 96, 48, colours, "box", top=True)
    with open(os.path.join(root, "scripts/game1.5.lua"), "w") as f:
        f.write(CRASHER_LEVEL)

# The level-end dialog's pictures, sounds and texts. The star's two frames
# and the rays are colours no other picture of the dialog has, so a test
# reads the star's state and the rays off a frame.
OUTRO_STAR_EMPTY = 0x505050
OUTRO_STAR_FILLED = 0xFFD700
OUTRO_RAYS = 0xFFF0A0
OUTRO_PANEL = 0xF0E0C0
OUTRO_TEXTURES = [
    ("ui/outro/panel", 640, 600, OUTRO_PANEL, "box", "END"),
    ("ui/outro/brisel_fail", 120, 200, 0x8C8CA0, "box", "F"),
    ("ui/outro/brisel_goal", 120, 200, 0x40C0A0, "box", "G"),
    ("ui/outro/brisel_expert", 120, 200, 0x20A080, "box", "E"),
    ("ui/outro/brisel_talk", 120, 200, 0x60D0B0, "box", "BT"),
    ("ui/outro/pemma_talk", 120, 200, 0xE070B0, "box", "PT"),
    ("ui/outro/expert_badge", 96, 48, 0xC0A0FF, "box", "EX"),
    ("ui/outro/speech", 340, 200, 0xFFFFFF, "box", ""),
    ("ui/outro/wheel_of_rays", 160, 160, OUTRO_RAYS, "disc", ""),
    ("ui/outro/star_particle_1", 16, 16, 0xFFFFFF, "disc", ""),
    ("ui/outro/star_particle_2", 16, 16, 0xFFB4FF, "disc", ""),
]
OUTRO_SOUNDS = ["bonus_points_2", "bonus_points_3", "bonus_points_4"]
OUTRO_TEXTS = (
    [("outroLevel", "Level"), ("outroYourScore", "Your score"), ("outroTotalScore", "Total score"),
     # A lost wedding's two ways on (scripts/outro.lua).
     ("outroTryAgain", "Try again"), ("outroVenueMap", "Venue map")] +
    [("winText1.%d" % n, "Level 1.%d is done: the couple is delighted!" % n) for n in range(1, 6)] +
    [("loseText1.%d" % n, "Level 1.%d did not reach its goal. Try again!" % n) for n in range(1, 6)] +
    [("winTextPemma1.2", "And I served every table in time!")])


def write_outro(root):
    for name, w, h, rgb, kind, label in OUTRO_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    write_animation(root, "ui/outro/starfill", 2, 64, 64, [OUTRO_STAR_EMPTY, OUTRO_STAR_FILLED], "disc")
    # The engine's animated texture looks for the strip in the folder of the
    # description's source: the source is named with its folder.
    description = os.path.join(root, "ui/outro/starfill.xml")
    with open(description) as f:
        xml = f.read()
    with open(description, "w") as f:
        f.write(xml.replace('source="starfill.psd"', 'source="ui/outro/starfill.psd"'))
    for i, name in enumerate(OUTRO_SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 1320 + 40 * i, 0.1)
    add_strings(root, OUTRO_TEXTS)


# The venue map and the level choice: fifteen venue cakes, each of a colour
# no other picture has, so a test reads back which venue stands where; the
# name banner, as wide as the longest title with its outline and a margin
# and narrower than the cakes stand apart (the map's script); the heroine's
# portrait (her blink is the main menu's); the level choice's plate, grey cake,
# the plaque its number is written on, lit and unlit stars and the expert
# icon; the map's own backdrop (the country the venues lie in); the reveal's
# effect script, the fireworks and the click, the venue titles and the
# captions of the map's two counts.
VENUE_COLOURS = [0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xC8C81E, 0xC81EC8, 0x1EC8C8, 0x962D0A, 0x0A962D, 0x2D0A96,
                 0x96960A, 0xF08C00, 0x00F08C, 0x8C00F0, 0x5A5A5A, 0xF0A0B4]
VENUE_MAP_TEXTURES = [
    ("metamapslide/venue_name_banner", 230, sample_pictures.VENUE_BANNER_RIBBON[1], 0xFAF0DC, "box", "BAN"),
    ("metamapslide/cake_plate", 120, 112, 0xDCDCE6, "box", "PL"),
    ("metamapslide/cake_gray", 80, 80, 0xB4B4B4, "box", "CK"),
    ("metamapslide/cake_color", 44, 28, 0xFFF8EC, "box", ""),
    ("metamapslide/level_star_on", 24, 24, 0xFFD200, "box", ""),
    ("metamapslide/level_star_off", 24, 24, 0x3C3C50, "box", ""),
    ("metamapslide/metamap_expertgoal_icon", 24, 24, 0xFF32FF, "disc", "EX"),
    ("mainmenu/brisel", sample_pictures.MAP_PORTRAIT_SIZE[0], sample_pictures.MAP_PORTRAIT_SIZE[1], 0x40C0A0, "box",
     "BR"),
    ("metamapslide/background", 1136, 640, 0xB4DC96, "box", ""),
]
VENUE_MAP_SOUNDS = ["fireworks", "dialog_click"]
VENUE_TEXTS = [("appTooOldText", "This version is too old: please update the game."),
               ("metamap_levels_caption", "Expert goals here"), ("metamap_venues_caption", "Venues open"),
               ("metamap_menu", "Menu")]
# The titles are short: the map's banners hold a title of about 200 pixels
# at the title's size, and the cakes stand 260 apart.
VENUE_TITLES = [("NonshoppingVenueTitle%d" % v, "Venue %d" % v) for v in range(1, 6)] + \
    [("shoppingVenueTitle%d" % v, "Venue %d" % v) for v in range(6, 16)]
VENUE_RELEASED_FX = """-- A venue revealed on the map: a flash at the venue, stars and a spark.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 1, end_scale = 4,
    duration = 0.6, fadeout_point = 0.3 },
  { type = "sprite", position = "fromgame", texture_name = "fx/star", start_scale = 1, end_scale = 3,
    duration = 0.8, fadeout_point = 0.4 },
  { type = "sprite", position = "fromgame", texture_name = "fx/pedal", start_scale = 2, end_scale = 1,
    duration = 1.0, fadeout_point = 0.5 },
}
"""


# Where the map stands its heroine's picture (its middle) and her blink (the
# blink's registration point), in device pixels of the 1136 x 640 screen:
# the map's own numbers. The blink's frames are her two eyelids; their
# registration puts them on the portrait's eyes.
MAP_HEROINE_AT = (138, 468)
MAP_BLINK_AT = (82, 290)
MAP_BLINK_SIZE = (40, 14)


def map_blink_registration():
    pw, ph = sample_pictures.MAP_PORTRAIT_SIZE
    ex, ey = sample_pictures.MAP_PORTRAIT_EYES
    eyes = (MAP_HEROINE_AT[0] - pw // 2 + ex, MAP_HEROINE_AT[1] - ph // 2 + ey)
    fw, fh = MAP_BLINK_SIZE
    return (MAP_BLINK_AT[0] - eyes[0] + fw // 2, MAP_BLINK_AT[1] - eyes[1] + fh // 2)


# The heroine of the invitation and the planning: her window draws her
# picture (200 x 440: a figure 400 high between clear bands, her bun in the
# upper one) centred on her point and her blink's registration point 20
# units left of it and 148 up. The blink's frames are her two eyelids (their
# middles 28 pixels apart, as her eyes are); their registration puts them on
# her eyes, which the figure drawing stands 48 pixels below the figure's
# top, in its middle.
PLANNING_HEROINE_SIZE = (200, 400 + 2 * sample_pictures.PLANNING_HEROINE_HEADROOM)
PLANNING_BLINK_AT = (-20, -148)
PLANNING_BLINK_SIZE = (64, 24)
PLANNING_HEROINE_EYES = (100, 48 + sample_pictures.PLANNING_HEROINE_HEADROOM)


def planning_blink_registration():
    pw, ph = PLANNING_HEROINE_SIZE
    ex, ey = PLANNING_HEROINE_EYES
    fw, fh = PLANNING_BLINK_SIZE
    return (PLANNING_BLINK_AT[0] + pw // 2 - ex + fw // 2, PLANNING_BLINK_AT[1] + ph // 2 - ey + fh // 2)


def write_map_blink(root):
    fw, fh = MAP_BLINK_SIZE
    write_animation(root, "mainmenu/mainmenu_blink", 4, fw, fh, [0xE8B898, 0xE0AC8A], "box",
                    reg=map_blink_registration())


def write_venue_map(root):
    for v, rgb in enumerate(VENUE_COLOURS, 1):
        write_png(os.path.join(root, "metamapslide/metamap_cake_venue%d.png" % v),
                  shape(200, 200, rgb, "box", "V%d" % v))
    for name, w, h, rgb, kind, label in VENUE_MAP_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    for i, name in enumerate(VENUE_MAP_SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 660 + 40 * i, 0.1)
    with open(os.path.join(root, "fx/fx_venue_released.lua"), "w") as f:
        f.write(VENUE_RELEASED_FX)
    add_strings(root, VENUE_TITLES + VENUE_TEXTS)


# The main menu: the title screen's script, the flow that opens it, its
# overlay's blink and sparkle, the menu and comic music and the texts the
# screen reads.
MAIN_MENU = r'''-- The main menu, written by tools/make-sample-level.py: the modal
-- "mainmenu" holding the menu window ("MainMenu") over the whole screen. The
-- menu greets the current profile in "welcome0" ("welcome1" and "welcome2"
-- get the same text and stay hidden here), shows "changeplayer" only with a
-- profile and hides "moregames" without the cross-sell data. The buttons
-- lead to the later screens: the venue map (through the name entry while
-- there is no profile), the first sample level (venue 1, level 1) as the
-- front end opens a level (the venue and the level, counted from 0, in the
-- settings, then the level's screen), the arcade's endless reception
-- (through the name entry too), the name entry for a new profile, the
-- profile choice and the options. The story's buttons set the story game
-- mode, the arcade's the arcade one; the arcade's also sets
-- gEndlessReception, the venue of its reception, which the screens after
-- it read (scripts/invitation.lua shows the reception's card, and the
-- level's screen runs the reception's file), and the story's clear it.

-- The profile choice shows at most this many profiles: no more are made.
local kMaxProfiles = 5

-- The menu's part of the profiles: the greeting (and "changeplayer") and
-- "newplayer" while another profile fits, as the profile choice offers its
-- own (a button out of sight takes no tap). Run once the menu is built and
-- whenever a screen that can make, rename, choose or delete a profile
-- closes.
local function ShowProfiles()
  SetWelcomeName()
  SetWindowVisible("newplayer", GetNumUsers() < kMaxProfiles)
end

-- Closes every screen over the menu, however deep they stand: a level's
-- pause menu comes back here this way whichever way the level was reached
-- (straight from here, through the map, or after a comic the story showed
-- over a finished level). It stops when nothing more closes.
-- The story and the arcade need a player: with no profile the name entry
-- makes one first. False when none was made.
local function HavePlayer()
  if GetNumUsers() == 0 then
    gEnterNameRename = nil
    if DoModal("scripts/entername.lua") ~= true then
      return false
    end
    ShowProfiles()
  end
  return true
end

-- The game mode the screens after the menu play in: the story (0) or the
-- arcade's endless reception of a venue (1).
local function PlayStory()
  SetCurrentGameMode(0)
  gEndlessReception = nil
end
local kEndlessVenue = 1  -- the reception of the generator's ENDLESS_VENUES
local function PlayArcade()
  SetCurrentGameMode(1)
  gEndlessReception = kEndlessVenue
end

-- A button's command that, once there is a player, enters a game mode
-- (`play`) and opens the screen `script` over the menu.
local function ForAPlayer(play, script)
  return function()
    if not HavePlayer() then
      return
    end
    play()
    DoModal(script)
  end
end

local menuDepth = GetWindowDepth()
function ReturnToMainMenu()
  local depth = GetWindowDepth()
  while depth > menuDepth do
    PopTopModal()
    local now = GetWindowDepth()
    if now >= depth then
      return
    end
    depth = now
  end
end

-- A button of the menu: its picture, its label's text (a string-table key)
-- at a size, and what a tap does.
local function MenuButton(name, x, y, label, size, command)
  return Button { name = name, x = x, y = y,
                  graphics = { "images/button_up", "images/button_down", "images/button_over" },
                  command = command,
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = label,
                         font = { "__DEFAULT", size, Color(255, 255, 255) } } }
end

MakeDialog {
  name = "mainmenu",
  MainMenu { name = "MainMenu", x = 0, y = 0, w = kMax, h = kMax,
    Bitmap { name = "background", x = 0, y = 0, image = "images/mainmenu_background" },
    Text { name = "welcome0", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Text { name = "welcome1", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Text { name = "welcome2", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    MenuButton("play", kCenter, 130, "mainmenu_play", 32, ForAPlayer(PlayStory, "scripts/metamap.lua")),
    MenuButton("playlevel", kCenter, 210, "playlevel", 32, function()
      PlayStory()
      SetCurrentVenue(1)
      SetCurrentLevel(0)
      DoModal("scripts/maingamewindow.lua")
    end),
    -- Beside the story: the arcade's card, which says what an endless
    -- reception is and starts it.
    MenuButton("arcade", 860, 130, "mainmenu_arcade", 32, ForAPlayer(PlayArcade, "scripts/invitation.lua")),
    -- The name entry makes the profile under the typed name and
    -- makes it the current one.
    MenuButton("newplayer", kCenter, 290, "newplayer", 28, function()
      gEnterNameRename = nil
      DoModal("scripts/entername.lua")
      ShowProfiles()
    end),
    MenuButton("changeplayer", kCenter, 370, "mainmenu_changeplayer", 28, function()
      DoModal("scripts/chooseplayer.lua")
      ShowProfiles()
    end),
    MenuButton("moregames", kCenter, 450, "mainmenu_moregames", 28, function() DebugOut("more games") end),
    MenuButton("credits", 860, 530, "mainmenu_credits", 28, function() DoModal("scripts/credits.lua") end),
    MenuButton("hiscores", 860, 450, "mainmenu_hiscores", 28, function() DoModal("scripts/hiscores.lua") end),
    MenuButton("quit", kCenter, 530, "quit", 32, function() QuitApplication() end),
    MenuButton("options", 860, 370, "mainmenu_options", 28, function() DoModal("scripts/options.lua") end),
  },
}
SetWindowVisible("welcome1", false)
SetWindowVisible("welcome2", false)
ShowProfiles()
'''

MAIN_LOOP = r'''-- The sample content's screen flow, written by tools/make-sample-level.py
-- and run by the enter routine: a default style for every window, the
-- listener the game calls every frame, then the first screen, which stays
-- up until it is closed: the game's main menu, or, where no main menu
-- exists (the engine's own shell runs this content without the game), the
-- engine's first screen. The file returns the function the window script
-- runs as its coroutine; the screens block inside it while they wait for
-- messages.
SetDefaultStyle {
  font = { "__DEFAULT", 28, Color(92, 40, 60) },
  flags = kHAlignCenter + kVAlignCenter,
}

-- Run by the game every frame: the promotions' listener. The sample content
-- shows no promotion, so there is nothing to follow.
function UpdatePromoListener()
end

return function()
  if MainMenu then
    DoMainWindow("scripts/mainmenu.lua")
  else
    DoMainWindow("scripts/firstscreen.lua")
  end
end
'''

SPARKLE_EFFECT = r'''-- The main menu's sparkle, written by tools/make-sample-level.py: a star
-- growing and turning as it fades, at the caller's point.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/star", start_scale = 0.5, end_scale = 2,
    rotation_speed = 90, duration = 0.6, fadeout_point = 0.4 },
}
'''

MAIN_MENU_TEXTS = [
    ("full_menu_welcome", "Welcome, %1%!"),
    # A cell's text is XML: the markup's brackets are written as references.
    ("make_outline_color_width", '&lt;outline color="%1%" size="%2%"&gt;%3%&lt;/outline&gt;'),
    ("mainmenu_play", "Story"),
    ("mainmenu_changeplayer", "Change player"),
    ("mainmenu_moregames", "More games"),
]
MAIN_MENU_MUSIC = ["cannon_in_d", "uptempo_2"]


def write_main_menu(root):
    """The main menu's scripts, pictures, effect, music and texts."""
    with open(os.path.join(root, "scripts/mainmenu.lua"), "w") as f:
        f.write(MAIN_MENU)
    with open(os.path.join(root, "scripts/mainloop.lua"), "w") as f:
        f.write(MAIN_LOOP)
    with open(os.path.join(root, "fx/fx_ui_sparkle.lua"), "w") as f:
        f.write(SPARKLE_EFFECT)
    write_map_blink(root)
    write_png(os.path.join(root, "images/mainmenu_background.png"), shape(1136, 640, 0xB9DEA0, "box", ""))
    first = len(SOUNDS) + len(MUSIC) + len(CHARACTER_SOUNDS) + len(COUPLE_SOUNDS)
    for i, name in enumerate(MAIN_MENU_MUSIC):
        write_caf(os.path.join(root, "audio/music/%s.caf" % name), 220 + 20 * (first + i), 1.0)
    add_strings(root, MAIN_MENU_TEXTS)


# The upgrade dialog: the items of assets/scripts/upgradeswindow.lua, each
# with a colour of its own for its icon, and the texts beside the buttons.
UPGRADE_ITEMS = [
    (1, 0xE65050, "More points for appetizers"),
    (2, 0xB42828, "Even more points for appetizers"),
    (3, 0x50E650, "More points for dinner"),
    (4, 0x28B428, "Even more points for dinner"),
    (5, 0x5050E6, "Cushioned chairs: guests wait longer"),
    (7, 0xE6E650, "More points for cake"),
    (8, 0xB4B428, "Even more points for cake"),
    (11, 0xE650E6, "More points for songs"),
    (13, 0x50E6E6, "More points for drinks"),
    (19, 0x8C50E6, "Velvet chairs"),
    (24, 0xFF8C00, "A faster server"),
    (25, 0xC86400, "An even faster server"),
    (31, 0x00A0FF, "A faster planner"),
    (32, 0x0064C8, "An even faster planner"),
]
UPGRADE_TEXTURES = [
    ("ui/upgrades/slot", 140, 120, 0xDCD2BE, "box", ""),
    ("ui/upgrades/upgrade_rollover", 200, 160, 0x78C8FF, "box", ""),
    ("ui/upgrades/upgrade_down", 200, 160, 0xFF9628, "box", ""),
]
UPGRADE_TEXTS = [("upgradeDesc%d" % i, text) for i, _, text in UPGRADE_ITEMS] + [
    ("selectUpgrade", "Pick a free upgrade"),
    ("chooseUpgrade", "Take it"),
]


def write_upgrades(root):
    for name, w, h, rgb, kind, label in UPGRADE_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    for i, rgb, _ in UPGRADE_ITEMS:
        write_png(os.path.join(root, "ui/upgrades/icon_%d.png" % i), shape(140, 120, rgb, "box", str(i)))
        dark = ((rgb >> 17) & 0x7F) << 16 | ((rgb >> 9) & 0x7F) << 8 | ((rgb >> 1) & 0x7F)
        write_png(os.path.join(root, "ui/upgrades/icon_%d_down.png" % i), shape(140, 120, dark, "box", str(i)))
    shutil.copyfile(os.path.join(root, "fonts/default.mvec"), os.path.join(root, "fonts/arial.mvec"))
    add_strings(root, UPGRADE_TEXTS)


# The arcade: an endless reception for each venue of ENDLESS_VENUES. The
# main menu's "Arcade" sets the game mode to arcade and gEndlessReception,
# the venue of the reception, and shows the reception's card (the arcade
# part of scripts/invitation.lua), whose "Start" opens the level's screen
# on "scripts/endless<venue>.lua". The level never winds down however many
# guests are done: the guests come ever faster until the bride has fumed
# long enough, which ends the night lost, and the score goes to the
# arcade's table. Its one upgrade pick is the "Upgrade" button on the level
# (scripts/maingamewindow.lua), which the level takes away once used.
ENDLESS_VENUES = [1]
# Enough guests that no person keeps up to the last one: at the shortest
# gap each needs a seat, a gift and two courses within two seconds, so the
# night always ends by the bride, never on a floor that has emptied.
ENDLESS_GUEST_COUNT = 150
# Guests who are seated stand up now and then for another seat (an arcade
# level always lets them): per cent of their wishes.
ENDLESS_RESEAT_PERCENT = 10
# One figure in this many of the line is a wedding crasher.
ENDLESS_CRASHER_EVERY = 10
ENDLESS_LEVEL = '''-- The endless reception of venue %(venue)d (the arcade), written by
-- tools/make-sample-level.py: level 1.3's floor (two tables of four
-- chairs, one of two, the wine table and two mood boosts; no confetti
-- blaster, which the reception's note does not teach) with %(guests)d guests who come in ever closer together (from %(gap)d s
-- apart down to %(shortest)g s), two courses each, and guests who stand up now and
-- then to be seated elsewhere. It is an arcade level (mode "endless"): it
-- never winds down however many guests are done; it ends when the bride has
-- fumed six seconds in all, and its score goes to the arcade's table. Its
-- note is arcadeNoteText%(venue)d.

dofile("scripts/game1.3.lua")

local tuning = {
  patience = 50000,         -- a guest's patience, full at the start
  patienceRefill = 25000,   -- given back for each course or gift served
  firstArrival = 2000,      -- the first guest comes forward after this
  arrivalGap = %(gapms)d,        -- the second this much later,
  gapStep = 150,            -- each next gap this much shorter,
  shortestGap = %(shortestms)d,       -- down to this
  waitBeforeGift = 2500,    -- seated, the guest holds out its gift after this
  waitBeforeCourse = 6000,  -- the rest before each course is wanted
  lastCourse = 3,           -- 2 appetizer, 3 dinner, 4 cake
  passScore = 1500,         -- marked on the way, without a notice
  expertScore = 3000,
}

levelSetting.mode = "endless"
levelSetting.blaster = 0
levelSetting.totalTime = 600000
-- Eight penalties of guests whose patience ran out make the bride fume;
-- the planner calms her and brings her patience back.
levelSetting.maxCoupleHappiness = 400
levelSetting.guestRequestTablePercent = 0
useRequestResit = 1

-- The guests are level 1.3's, in their order again and again, its third
-- one not sitting next to a red guest (the story's later weddings have
-- such guests); a guest without a wish of its own stands up now and then
-- to be seated elsewhere (per cent of its wishes). Every %(crasherEvery)dth
-- figure in the line is a wedding crasher, to be thrown out at the exit sign.
local kinds = gameObject.guestList
kinds[3] = { type = 2, comment = "won't sit next to the red guests", matchType = 20 }
gameObject.guestList = {}
for i = 1, %(guests)d do
  local kind = kinds[(i - 1) %% #kinds + 1]
  local guest = { type = kind.type, comment = kind.comment, likes = kind.likes, matchType = kind.matchType }
  if i %% %(crasherEvery)d == 0 then
    guest = { type = 19 + (i / %(crasherEvery)d) %% 2, comment = "a wedding crasher" }
  elseif not (kind.likes or kind.matchType) then
    guest.percentRequestResit = %(reseat)d
  end
  gameObject.guestList[i] = guest
end
dofile("scripts/crasher_types.lua")
dofile("scripts/level_tuning.lua")(tuning)

-- Guests keep coming: each a little sooner after the one before, down to
-- the shortest gap.
local arrival, gap = tuning.firstArrival, tuning.arrivalGap
for _, guest in ipairs(gameObject.guestList) do
  guest.waitBeforeSit = arrival
  arrival = arrival + gap
  gap = gap - tuning.gapStep
  if gap < tuning.shortestGap then gap = tuning.shortestGap end
end
'''
ENDLESS_GAP_MS = 7000
ENDLESS_SHORTEST_GAP_MS = 2000
ENDLESS_TEXTS = [
    ("arcadeNoteText1", "Guests keep coming, ever faster! Upgrade (left) gives one free upgrade. The night ends "
                        "once the bride has fumed 6 s in all."),
    ("mainmenu_arcade", "Arcade"),
    ("endlessTitle", "Endless reception"),
    ("endlessAbout", "The guests keep coming all night, each a little sooner than the last. Seat them where they "
                     "wish (a cross: never beside that kind), drag crashers to the exit sign, serve their courses "
                     "and keep the couple smiling."),
    ("endlessUpgrade", "One free upgrade is yours: tap Upgrade at the left of the floor when you want it."),
    ("endlessEnd", "The night ends once the bride has fumed six seconds in all. Your score goes to the arcade's "
                   "high-score table."),
    ("endlessOver", "The night is over: the bride has had enough. Your score is in the arcade's high-score table."),
    ("endlessStart", "Start"),
    ("endlessUpgradeButton", "Upgrade"),
]


def write_arcade(root):
    """The endless receptions and the arcade's texts."""
    for venue in ENDLESS_VENUES:
        with open(os.path.join(root, "scripts/endless%d.lua" % venue), "w") as f:
            f.write(ENDLESS_LEVEL % {"venue": venue, "guests": ENDLESS_GUEST_COUNT, "reseat": ENDLESS_RESEAT_PERCENT,
                                     "gap": ENDLESS_GAP_MS // 1000, "shortest": ENDLESS_SHORTEST_GAP_MS / 1000,
                                     "gapms": ENDLESS_GAP_MS, "shortestms": ENDLESS_SHORTEST_GAP_MS,
                                     "crasherEvery": ENDLESS_CRASHER_EVERY})
    set_strings(root, ENDLESS_TEXTS)


# The comics: (comic, panel count, panel width); each panel a colour of its
# own, so a test reads back which panel stands at the screen's left edge. A
# one-picture comic cannot scroll: its picture is as wide as the phone's
# screen (1136 pixels), so nothing of the screen before it shows beside it.
COMICS = [(1, 11, 480), (2, 6, 560), (3, 4, 640)] + [(n, 1, 1136) for n in list(range(4, 9)) + list(range(11, 16))]
COMIC_BUTTONS = [("previous", "PRV", 0x6478A0), ("next", "NXT", 0x64A078), ("continue", "GO", 0xA07864)]
# Where each comic leads when its "continue" button is tapped: the first
# comic to the venue map; the second (after venue 1) and the third (after
# venue 5) back to the map, where the next venue's first wedding is chosen;
# the one-picture comics before the first level of venues 6 to 15 to that
# level's invitation. The second and the third are opened over the won
# level's screen: they close themselves and the map takes the level's place,
# as it does after the other venues' last levels, so no finished level stays
# behind the map.
COMIC_NEXT = {1: "scripts/metamap.lua", 2: "scripts/metamap.lua", 3: "scripts/metamap.lua"}
COMIC_OVER_LEVEL = (2, 3)
COMIC_TEXTS = [("comicCaption%d_%d" % (c, p), "Comic %d, picture %d" % (c, p + 1))
               for c, count, _ in COMICS for p in range(count)]
# One caption with accented letters: they stay as they are when the window
# upper-cases the caption.
COMIC_TEXTS = [(k, "Caf\u00e9 na\u00efve, picture 1" if k == "comicCaption1_0" else v) for k, v in COMIC_TEXTS]
COMIC_TEXTS += [("comicPrevious", "Back"), ("comicNext", "Next"), ("comicContinue", "Go on")]


def comic_colour(comic, panel):
    """A colour no other panel has: the hue walks the colour wheel."""
    h = (comic * 0.137 + panel * 0.0831) % 1.0
    r, g, b = [int(255 * (0.5 + 0.45 * math.cos(2 * math.pi * (h + k / 3.0)))) for k in range(3)]
    return r << 16 | g << 8 | b


COMIC_SCRIPT = """-- Comic %(comic)d, written by tools/make-sample-level.py: the comic window
-- "ComicFlow%(comic)d" over the whole screen loads its pictures by its own name
-- and moves its captions (its text children) with them; "previous" and
-- "next" scroll it a panel at a time (the window shows and hides them),
-- "continue" goes on to the next screen.
if PlayComicMusic then PlayComicMusic() end
MakeDialog {
  name = "comicflow%(comic)d",
  ComicWindow { name = "ComicFlow%(comic)d", x = 0, y = 0, w = kMax, h = kMax,
%(captions)s  },
  Button { name = "previous", x = 20, y = 560, graphics = { "comics/button_previous" },
           command = function() ScrollLeft() end },
  Button { name = "next", x = 1016, y = 560, graphics = { "comics/button_next" },
           command = function() ScrollRight() end },
  Button { name = "continue", x = 518, y = 560, graphics = { "comics/button_continue" },
           command = function()%(close)s SwapToModal("%(next)s") end },
}
"""


def write_comics(root):
    for comic, count, width in COMICS:
        for panel in range(count):
            label = "C%dP%d" % (comic, panel)
            write_png(os.path.join(root, "comics/comic%d/comic%d_%d.png" % (comic, comic, panel)),
                      shape(width, 640, comic_colour(comic, panel), "box", label))
        captions = "".join(
            '    Text { name = "caption%d", x = %d, y = 40, w = %d, h = 60, label = "comicCaption%d_%d",\n'
            '           font = { "__DEFAULT", 28, Color(20, 20, 20) } },\n' % (p, p * width + 20, width - 40, comic, p)
            for p in range(count))
        with open(os.path.join(root, "scripts/comicflow%d.lua" % comic), "w") as f:
            f.write(COMIC_SCRIPT % {"comic": comic, "captions": captions,
                                    "next": COMIC_NEXT.get(comic, "scripts/invitation.lua"),
                                    "close": ' PopModal("comicflow%d")' % comic if comic in COMIC_OVER_LEVEL else ""})
    for name, label, rgb in COMIC_BUTTONS:
        write_png(os.path.join(root, "comics/button_%s.png" % name), shape(100, 60, rgb, "box", label))
    add_strings(root, COMIC_TEXTS)
# The wedding's preparation: the invitation's card and photo (a bride and a
# groom of each number 1 to 10, each of a colour of its own, as the head
# table's four states of one frame; the photo shows state 1), the planning
# screen every level shares (scripts/selection_scripts/planning.lua: an
# appetizer row, a cake row and a flowers row, each picture of a colour of
# its own) and the planning scripts of levels 1.1 to 1.5 that run it
# (scripts/selection_scripts/selection1.N.lua), the heroine who slides in over both with her frown and blink,
# the hearts the scoring shows, the six planning sounds and the texts.
# The hearts' colours are found nowhere else, so a test reads them off a
# frame.
PLANNING_HEART = 0xFF1E5A
PLANNING_HEART_DIM = 0x8C7882
PLANNING_TEXTURES = [
    ("ui/wedding_planning/brisel_weddingplanning", PLANNING_HEROINE_SIZE[0], PLANNING_HEROINE_SIZE[1], 0x30B090,
     "box", "BR"),
    ("ui/wedding_planning/brisel_frown", 60, 24, 0x604040, "box", ""),
    ("ui/wedding_planning/scoringheart", 48, 48, PLANNING_HEART, "box", ""),
    ("ui/wedding_planning/scoringheart_dim", 48, 48, PLANNING_HEART_DIM, "box", ""),
    ("ui/wedding_planning/button_frame", 150, 150, 0xF5EBDC, "box", ""),
    ("ui/wedding_planning/button_plate", 120, 40, 0xE6E6F0, "disc", ""),
    ("ui/wedding_planning/button_selected", 150, 8, 0x00A0FF, "box", ""),
    ("ui/wedding_planning/button_rollover", 150, 8, 0xFFE650, "box", ""),
    ("ui/wedding_planning/button_empty", 80, 80, 0xDCDCDC, "box", ""),
    ("ui/wedding_planning/bubble", 300, 140, 0xFFFFFF, "box", ""),
    ("ui/invitation/card", 560, 580, 0xFFF5E6, "box", ""),
    ("ui/invitation/bullet", 16, 16, 0xB43C64, "disc", ""),
]
# (picture, colour, label): the flowers the level stands on its floor,
# 80 x 80 each (the lilies' are 48 x 48, in TEXTURES).
PLANNING_PICTURES = [
    ("ui/wedding_planning/flowers_rosetower", 0xE63246, "ROSE"),
    ("ui/wedding_planning/flowers_tulips", 0xFF7800, "TUL"),
]
# The planning's buttons are tiles of PLANNING_TILE x PLANNING_TILE, and a
# tap picks the pick whose picture's window holds it: so each button's
# picture is as large as its tile, its drawing where the tile shows it and
# the rest clear, and the screen lays the picture over the whole tile.
# (tile picture, drawn as, drawing w x h, colour, drawing's place in the
# tile picture, tile picture w x h). A cake's picture is also the cake the
# level stands on its cake table by the picture's bottom centre: its tile
# picture ends at the cake's foot, and the screen lays its caption over the
# picture's empty top (PLANNING_SCREEN).
PLANNING_TILE = 150
PLANNING_TILES = [
    ("ui/wedding_planning/appetizer_cheese", None, (80, 80), 0xF0D250, (35, 20), (150, 150)),
    ("ui/wedding_planning/appetizer_chicken", None, (80, 80), 0xD28C46, (35, 20), (150, 150)),
    ("ui/wedding_planning/appetizer_cake", None, (80, 80), 0xE6B478, (35, 20), (150, 150)),
    ("ui/wedding_planning/cake_whitetower", None, (64, 80), 0xFAFAF0, (43, 30), (150, 110)),
    ("ui/wedding_planning/cake_pinktower", None, (80, 80), 0xFFA0C8, (35, 30), (150, 110)),
    ("ui/wedding_planning/cake_chocotower", None, (80, 80), 0x784628, (35, 30), (150, 110)),
    ("ui/wedding_planning/button_lilies", "ui/wedding_planning/flowers_lillies", (80, 80), 0xFFFFFF, (35, 20),
     (150, 150)),
    ("ui/wedding_planning/button_roses", "ui/wedding_planning/flowers_rosetower", (80, 80), 0xE63246, (35, 20),
     (150, 150)),
    ("ui/wedding_planning/button_tulips", "ui/wedding_planning/flowers_tulips", (80, 80), 0xFF7800, (35, 20),
     (150, 150)),
]
PLANNING_SOUNDS = ["lets_plan_a_wedding_button", "planning_right_choice", "planning_lose", "planning_win"]
# Each row: (type, [(button picture, game picture, icon, serving, tipped, caption)]).
PLANNING_ROWS = [
    (0, [("ui/wedding_planning/appetizer_cheese", "food/food_cheese", "food/icon_cheese", "food/serving_cheese",
          "", "pickCheese"),
         ("ui/wedding_planning/appetizer_chicken", "food/food_chicken", "food/icon_chicken",
          "food/serving_chicken", "", "pickChicken"),
         ("ui/wedding_planning/appetizer_cake", "food/food_cakebites", "food/icon_cakebites",
          "food/serving_cakebites", "", "pickCakeBites")]),
    (2, [("ui/wedding_planning/cake_whitetower", "food/food_cakewhite", "food/icon_cake", "food/serving_cakewhite",
          "problems/cake/table_tipped", "pickWhiteCake"),
         ("ui/wedding_planning/cake_pinktower", "food/food_cakepink", "food/icon_cakepink", "food/serving_cakepink",
          "problems/cake/table_tipped", "pickPinkCake"),
         ("ui/wedding_planning/cake_chocotower", "food/food_cakechoco", "food/icon_cakechoco",
          "food/serving_cakechoco", "problems/cake/table_tipped", "pickChocolateCake")]),
    (3, [("ui/wedding_planning/button_lilies", "ui/wedding_planning/flowers_lillies", "", "", "", "pickLilies"),
         ("ui/wedding_planning/button_roses", "ui/wedding_planning/flowers_rosetower", "", "", "",
          "pickRoses"),
         ("ui/wedding_planning/button_tulips", "ui/wedding_planning/flowers_tulips", "", "", "", "pickTulips")]),
]
# The right entry of each row per sample level 1.1 to 1.5.
PLANNING_RIGHT = {1: (0, 0, 0), 2: (1, 2, 1), 3: (2, 1, 2), 4: (0, 0, 0), 5: (1, 1, 1)}
PLANNING_SCREEN = r"""-- The planning screen of every level, written by tools/make-sample-level.py
-- and run by each level's own planning script, which names the right
-- picture of each row first (gPlanningRight, 0 to 2 a row): three rows of
-- three pictures (an appetizer, a cake and flowers), one picked per row by
-- a tap; OK places the order, the rows are scored with hearts, the heroine
-- gives her verdict and Continue starts the level.
-- The screen is put in place of the invitation (SwapToModal), on a modal of
-- no size: the backdrop gives it the screen's size. Positions are device
-- pixels of the 1136 x 640 screen the sample content is laid out for.
-- The device's numbers are its portrait ones: the screen lies across.
local screenWidth, screenHeight = kDeviceScreenWidth or 1136, kDeviceScreenHeight or 640
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end

-- Each row's type and its pictures: the button's, the game's, the icon,
-- the serving, the tipped cake, and the caption.
local kRows = {
%(rows)s}
g_preWeddingSelection = {}
for r, row in ipairs(kRows) do
  for e, pick in ipairs(row.entries) do
    table.insert(g_preWeddingSelection, {
      flavorText = pick[6], isValid = gPlanningRight ~= nil and gPlanningRight[r] == e - 1,
      entry = { buttonImage = pick[1], type = row.type, gameImage = pick[2], thoughtBubbleImage = pick[3],
                servingImage = pick[4], tippedImage = pick[5] } })
  end
end

local children = {
  name = "selectionDialog", x = 0, y = 0, w = screenWidth, h = screenHeight,
}
-- A tap picks the pick whose picture's window holds it, so a pick's
-- caption lies within its picture. An appetizer's or a flower's picture is
-- as large as its 150 x 150 tile and lies over it, its drawing at the top
-- and its caption below: a tap anywhere on the tile picks it. A cake's
-- picture is also the cake the level stands on its cake table by the
-- picture's bottom centre, so it ends at the cake's foot: 150 x 110, the
-- cake in its lower 80 and nothing above. It lies 20 down the tile, its
-- caption over its empty top and the cake below: a tap on the cake or on
-- its caption picks it, one on the tile's top or bottom 20 nothing. The
-- screen moves a cake's picture 20 right of where it is laid, so a cake's
-- lies 20 left of the tile's edge.
for r = 0, 2 do
  local cake = kRows[r + 1].type == 2
  -- Down the tile: the picture's top, the caption's, the heart's.
  local pictureY, captionY, heartY = 0, 112, 4
  if cake then pictureY, captionY, heartY = 20, 20, 57 end
  for e = 0, 2 do
    table.insert(children, Bitmap {
      name = string.format("button%%d%%d", r, e), x = 40 + e * 170, y = 20 + r * 205,
      image = "ui/wedding_planning/button_frame",
      Bitmap { name = string.format("buttonPlate%%d%%d", r, e), x = 15, y = 78,
               image = "ui/wedding_planning/button_plate" },
      Bitmap { name = string.format("buttonImage%%d%%d", r, e), x = cake and -20 or 0, y = pictureY,
               image = "ui/wedding_planning/button_empty" },
      Bitmap { name = string.format("buttonSelected%%d%%d", r, e), x = 0, y = 142,
               image = "ui/wedding_planning/button_selected" },
      Bitmap { name = string.format("buttonRollover%%d%%d", r, e), x = 0, y = 0,
               image = "ui/wedding_planning/button_rollover" },
      Text { name = string.format("buttonLabel%%d%%d", r, e), x = 0, y = captionY, w = 150, h = 30, label = "",
             font = { "__DEFAULT", 20, Color(60, 40, 20) } } })
  end
  -- The heart of the row, moved onto the picked button as it is scored:
  -- its place is in the button's coordinates, at the picture's top right,
  -- below a cake's caption rather than over it. Its points stand across
  -- the heart's widest part, below the notch between its lobes.
  table.insert(children, Bitmap {
    name = string.format("resultImage%%d", r), x = 100, y = heartY, image = "ui/wedding_planning/scoringheart_dim",
    Text { name = "bonusText", x = 0, y = 13, w = 48, h = 20, label = "",
           font = { "__DEFAULT", 16, Color(255, 255, 255) } } })
end
-- What to do, beside the rows: between the heroine's bubble above and the
-- buttons below, right of where she stands once she has slid in.
table.insert(children, Text { name = "heading", x = 870, y = 220, w = 250, h = 200, label = "planning_heading",
                              font = { "__DEFAULT", 26, Color(140, 40, 80) } })
table.insert(children, Bitmap { name = "brisel_bubble", x = 790, y = 60, image = "ui/wedding_planning/bubble" })
table.insert(children, Text { name = "brisel_speech", x = 800, y = 70, w = 280, h = 120, label = "",
                              font = { "__DEFAULT", 24, Color(60, 40, 60) } })
table.insert(children, SlidingBriselWindow { name = "slidingBrisel", x = 0, y = 0, w = screenWidth,
                                             h = screenHeight })
-- OK scores the picks: what to do is done, and the heading goes with it.
table.insert(children, Button { name = "chooseok", x = 840, y = 440,
  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
  command = function()
    PlaceOrder()
    SetWindowVisible("heading", false)
  end,
  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
         font = { "__DEFAULT", 28, Color(255, 255, 255) } } })
table.insert(children, Button { name = "choosecontinue", x = 840, y = 440,
  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
  command = function() OnContinueSelection() end,
  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "continue",
         font = { "__DEFAULT", 28, Color(255, 255, 255) } } })
table.insert(children, Button { name = "back", x = 840, y = 540,
  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
  command = function() SwapToModal("scripts/invitation.lua") end,
  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "planningBack",
         font = { "__DEFAULT", 28, Color(255, 255, 255) } } })

MakeDialog {
  name = "selection",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  SelectionDialog(children),
}
"""
PLANNING_TEXTS = [
    ("brisel_invitation_bubble", "Let's plan this wedding together!"),
    ("planning_result_perfect", "Perfect! They will love it."),
    ("planning_result_okay", "Not bad at all."),
    ("planning_result_bad", "Oh dear, that is not what they wanted."),
    ("invitationLevel", "Wedding"), ("invitationGoal", "Goal"), ("invitationExpert", "Expert"),
    ("invitationPlan", "Plan"), ("invitationSkip", "Skip"), ("invitationMenu", "Menu"), ("planningBack", "Back"),
    ("planning_heading", "Plan the wedding: pick one of each row, then OK."),
    # The level's introduction (scripts/leveldialoggenerator.lua) shows this
    # under the couple's names, and the goal beside "invitationGoal".
    ("levelIntroText", "Their guests are arriving!"), ("levelIntroStart", "Start"),
    ("pickCheese", "Cheese"), ("pickChicken", "Chicken"), ("pickCakeBites", "Cake bites"),
    ("pickWhiteCake", "White cake"), ("pickPinkCake", "Pink cake"), ("pickChocolateCake", "Chocolate cake"),
    ("pickLilies", "Lilies"), ("pickRoses", "Roses"), ("pickTulips", "Tulips"),
] + [("coupleName_1.%d" % n, name) for n, name in
     enumerate(["Ada and Ben", "Cleo and Dan", "Eva and Finn", "Gina and Hal", "Ivy and Jon"], 1)]
# Level 1.2 has two clues and 1.3 one; the others three. A clue a level
# does not have is an empty text (the invitation hides it).
PLANNING_CLUES = {1: 3, 2: 2, 3: 1, 4: 3, 5: 3}
# The clue of each row (appetizer, cake, flowers) for each of its entries,
# in the order of PLANNING_ROWS: a level's clue of a row is the one of the
# row's right entry for that level, in every level. Each names its entry by
# a word of the entry's caption that no other entry of its row has.
PLANNING_CLUE_TEXTS = [["They adore cheese.", "Chicken is their treat.", "Cake bites before dinner, they say."],
                       ["White is their colour.", "They dream in pink.", "Chocolate, always chocolate."],
                       ["Lilies remind them of home.", "Roses, and plenty of them.", "Tulips from the market."]]


def planning_clues(key, right, count):
    """The clues of level `key` ("venue.level"), whose right entry of row r
    is right[r]: the first `count` rows' clues, the others empty."""
    return [("clue_%s_%d" % (key, r), PLANNING_CLUE_TEXTS[r][right[r]] if r < count else "") for r in range(3)]


# The planner's note at the start of each designed level (the later levels'
# come from derived_note). No number a note states is written here: each is
# filled in from what the level file brings, "{guests}" and "{tables}" as
# words ("{Guests}" and "{Tables}" capitalised) and "{tablesOrdinal}" as the
# ordinal of the tables' number ("a third table" where the third comes).
# What costs points before a player has seen it is told in the first
# level's note: a seated guest waiting for its gift to be taken loses
# patience with no balloon over its head (the gift box on the table is the
# sign), a tapped gift stays in the server's hands until the couple's table
# is tapped too, so the note tells both taps, and the bride loses her temper once the losses have used up the
# couple's patience (the level's maxCoupleHappiness), and then costs points
# until the planner calms her, which a tap on her alert asks. Level 1.3, the
# first with three courses and a third table, where a player most likely
# meets her, says it again.
# Each note teaches what its wedding brings first: the first the seating,
# the courses (served by tapping the dish on the counter, then the guest),
# the gifts and the bride's alert; the second the boost button, which first
# shows there; the third the confetti blaster (objects/boostmeter, a popper
# with a gauge at the bottom left), which a tap spends once it is full.
DESIGNED_NOTES = {
    1: "Drag guests to the seats they wish. Tap a dish on the counter, then its guest. Tap a gift, then the "
       "couple's table. Bride fuming? Tap her \"!\".",
    2: "{Guests} guests today. Mind who likes whom. The pink button under the score opens your boosts: each ends "
       "a wedding at its goal.",
    3: "A {tablesOrdinal} table and the confetti blaster: the popper at the bottom left. When its bar is full, tap "
       "it to cheer up every seated guest!",
    4: "Let me show you how a wedding runs.",
    5: "Wedding crashers! Drag them to the exit sign.",
}
NUMBER_WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
                "twelve"]
ORDINAL_WORDS = ["zeroth", "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth",
                 "tenth", "eleventh", "twelfth"]


def number_word(n, words=NUMBER_WORDS):
    return words[n] if 0 <= n < len(words) else "%d" % n


def level_file_counts(root, key):
    """The guests (wedding crashers apart) and the guest tables the level
    file of `key` brings, with those of the level file it runs first, read
    from the file as it stands: levels 1.1 to 1.3 are written by hand, and a
    guest or a table added there changes their notes at the next run. Stops
    the generator when a file brings none: its notes would count wrongly."""
    path = os.path.join(root, "scripts/game%s.lua" % key)
    with open(path) as f:
        text = f.read()
    base = re.search(r'^dofile\("scripts/game(\d+\.\d+)\.lua"\)', text, re.M)
    counts = level_file_counts(root, base.group(1)) if base else {"guests": 0, "tables": 0}
    counts["guests"] += len(re.findall(r'^\s*\{ type = \d', text, re.M))
    counts["guests"] += len(re.findall(r'^table\.insert\(gameObject\.guestList, (?:\d+, )?\{', text, re.M))
    counts["tables"] += len(re.findall(r'\btableID = \d', text))
    if not counts["guests"] or not counts["tables"]:
        sys.exit("%s: no guests or no tables found, which the level's notes count" % path)
    return counts


def write_designed_notes(root):
    """The planner's notes of levels 1.1 to 1.5, each number in them counted
    from the level's file (the files of 1.4 and 1.5 written before)."""
    texts = []
    for level, note in sorted(DESIGNED_NOTES.items()):
        counts = level_file_counts(root, "1.%d" % level)
        words = {"guests": number_word(counts["guests"]), "tables": number_word(counts["tables"]),
                 "tablesOrdinal": number_word(counts["tables"], ORDINAL_WORDS)}
        words.update({k[0].upper() + k[1:]: v[0].upper() + v[1:] for k, v in list(words.items())})
        texts.append(("noteText1.%d" % level, note.format(**words)))
    set_strings(root, texts)


def planning_bride_colour(n):
    return 0xF00000 | (n * 20) << 8 | 0xC0


def planning_groom_colour(n):
    return 0x2000F0 | (n * 20) << 8


PLANNING_LEVEL = """-- The planning screen of level %(key)s, written by tools/make-sample-level.py:
-- the screen every level shares, with this wedding's right picture a row.
gPlanningRight = { %(right)s }
dofile("scripts/selection_scripts/planning.lua")
"""


def write_planning_shared(root):
    """The planning screen every level's planning script runs."""
    rows = "".join(
        "  { type = %d, entries = {\n%s  } },\n"
        % (kind, "".join('    { "%s", "%s", "%s", "%s", "%s", "%s" },\n' % entry for entry in entries))
        for kind, entries in PLANNING_ROWS)
    path = os.path.join(root, "scripts/selection_scripts/planning.lua")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(PLANNING_SCREEN % {"rows": rows})


def write_planning_screen(root, key, right):
    """The planning script of level `key` ("venue.level"), whose right entry
    of row r is right[r]."""
    path = os.path.join(root, "scripts/selection_scripts/selection%s.lua" % key)
    with open(path, "w") as f:
        f.write(PLANNING_LEVEL % {"key": key, "right": ", ".join(str(e) for e in right)})


def write_wedding_preparation(root):
    for name, w, h, rgb, kind, label in PLANNING_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    for name, rgb, label in PLANNING_PICTURES:
        write_png(os.path.join(root, name + ".png"), shape(80, 80, rgb, "box", label))
    for name, drawn_as, (dw, dh), rgb, at, size in PLANNING_TILES:
        picture = sample_pictures.Image.new("RGBA", size)
        picture.paste(render(drawn_as or name, shape(dw, dh, rgb, "box", "")), at)
        write_png(os.path.join(root, name + ".png"), picture)
    fw, fh = PLANNING_BLINK_SIZE
    write_animation(root, "ui/wedding_planning/wp_blink", 3, fw, fh, [0xE8B898, 0xE0AC8A], "box",
                    reg=planning_blink_registration())
    description = os.path.join(root, "ui/wedding_planning/wp_blink.xml")
    with open(description) as f:
        xml = f.read()
    with open(description, "w") as f:
        f.write(xml.replace('source="wp_blink.psd"', 'source="ui/wedding_planning/wp_blink.psd"'))
    for n in range(1, 11):
        for who, rgb in (("bride", planning_bride_colour(n)), ("groom", planning_groom_colour(n))):
            for k in range(1, 5):
                write_couple_animation(root, who, "characters/couples/%s%02d/%s%02d_%d" % (who, n, who, n, k), 1,
                                       rgb)
    for i, name in enumerate(PLANNING_SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 1500 + 40 * i, 0.1)
    write_planning_shared(root)
    clues = []
    for level, right in sorted(PLANNING_RIGHT.items()):
        write_planning_screen(root, "1.%d" % level, right)
        clues += planning_clues("1.%d" % level, right, PLANNING_CLUES[level])
    set_strings(root, PLANNING_TEXTS)
    set_strings(root, clues)


# The profile windows, the options, the music menu and the pause menu's
# fade (their scripts are hand-written under assets/scripts/): the name
# entry's keystroke and field, the fade's black picture and the texts they
# show.
PROFILE_TEXTS = [
    ("chooseplayer_title", "Who is playing?"),
    ("chooseplayer_ok", "Play"),
    ("chooseplayer_editname", "Rename"),
    ("chooseplayer_newplayer", "New player"),
    ("chooseplayer_delete", "Delete"),
    ("entername_title", "Type your name"),
    ("entername_inuse", "That name is taken"),
    ("mainmenu_options", "Options"),
    ("options_title", "Options"),
    ("options_musicmute", "Music off"),
    ("options_effectsmute", "Sounds off"),
    ("options_notifications", "Reminders off"),
    ("options_music_state_on", "Music: on"),
    ("options_music_state_off", "Music: off"),
    ("options_sounds_state_on", "Sounds: on"),
    ("options_sounds_state_off", "Sounds: off"),
    ("options_reminders_state_on", "Reminders: on"),
    ("options_reminders_state_off", "Reminders: off"),
    ("options_music", "Music"),
    ("musicmenu_title", "Music"),
    ("musicmenu_picker", "Pick music"),
    ("musicmenu_action", "Play music"),
    ("pause_options", "Options"),
    ("pause_mainmenu", "Menu"),
    ("back", "Back"),
    ("cancel", "Cancel"),
]


def write_profiles_and_options(root):
    write_caf(os.path.join(root, "audio/sfx/keystroke.caf"), 1760, 0.05)
    # Opaque black, drawn at five times its size over the largest screen.
    write_png(os.path.join(root, "ui/black.png"), [[(0, 0, 0, 255)] * 480 for _ in range(320)])
    # The name entry's field, under the typed name.
    write_png(os.path.join(root, "ui/namefield.png"), shape(500, 60, 0xFFFFFF, "box", ""))
    add_strings(root, PROFILE_TEXTS)


# The credits: the file the roll reads (headers in brackets, a two-column
# line, which the roll shows as an empty line) and its screen, reached from
# the main menu's "credits" button: the roll in its band, the "version" text
# at the top right (the roll fills it in) and "back" at the top left, both
# above the band, and the heroine under it.
CREDITS_FILE = """[Wedding Planner]
A sample game made for this project

[Design]
Maren Ostvik
Tobias Quinlan-Reyes

[Programming]
Ilse Varga
Dario Mendelsohn
Priya Castellanos

[Pictures and Sound]
Jonah Achterberg

[Testing]
The whole team
Cast | Crew

[Thanks]
Everyone who played it
"""

CREDITS_SCRIPT = r'''-- The credits, written by tools/make-sample-level.py: the roll
-- ("CreditsWindow", reading "credits.txt") over the menu's background, the
-- version beside it (made first: the roll finds it and fills it in) and a
-- button back to the menu.
MakeDialog {
  name = "credits",
  Bitmap { name = "background", x = 0, y = 0, image = "images/background" },
  -- Under the roll's band (74 to 354 down), with a gap between them, so
  -- that the roll's last line goes out of sight before her frame: the
  -- heroine, waving the players off.
  Bitmap { name = "heroine", x = 488, y = 372, image = "mainmenu/brisel" },
  Text { name = "version", x = 796, y = 30, w = 320, h = 40, label = "",
         font = { "__DEFAULT", 24, Color(70, 40, 90) } },
  CreditsWindow { name = "CreditsWindow", x = 0, y = 0, w = kMax, h = kMax, file = "credits.txt",
                  fontcolor = Color(70, 40, 90), headercolor = Color(200, 40, 110) },
  -- Below the background's band across the top, left of the roll.
  Button { name = "back", x = 20, y = 48,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function() PopModal("credits") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "credits_back",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
'''
CREDITS_TEXTS = [
    ("mainmenu_credits", "Credits"),
    ("credits_back", "Back"),
    ("versionLabel", "Version"),
]


# The boost menu that the level's boost button opens
# (scripts/gameplayboostsmenu.lua): its panel, centred on the screen, the
# dance-floor boost's picture beside what the boost does, and the texts. The
# panel's face is a colour no other picture has, so a test finds the menu on
# a frame.
BOOSTS_MENU_PANEL_COLOUR = 0xF0E4D0
BOOSTS_MENU_TEXTURES = [
    ("ui/boosts/panel", 600, 400, BOOSTS_MENU_PANEL_COLOUR, "box", ""),
    ("ui/boosts/dancefloor", 120, 120, 0xB43C8C, "disc", ""),
]
BOOSTS_MENU_TEXTS = [
    ("boostsMenuTitle", "Boosts"),
    ("boostDanceFloorName", "Dance floor"),
    ("boostDanceFloorWhat", "Every guest goes dancing and the wedding ends at its goal."),
    ("boostsOwned", "You have: %1%"),
    ("boostsUse", "Use it"),
    ("boostsTakeFree", "Take it"),
    ("boostsBack", "Back"),
    ("boostsFreeOffer", "Your first boost is free: take it!"),
    ("boostsNone", "You have no boost to use."),
    ("boostsNotNow", "Not now: a boost needs a guest in the room, and a wedding takes one at most."),
]


def write_boosts_menu(root):
    """The boost menu's pictures and texts."""
    for name, w, h, rgb, kind, label in BOOSTS_MENU_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    set_strings(root, BOOSTS_MENU_TEXTS)


def write_credits(root):
    """The credits file, its screen and its texts."""
    with open(os.path.join(root, "credits.txt"), "w", encoding="utf-8") as f:
        f.write(CREDITS_FILE)
    with open(os.path.join(root, "scripts/credits.lua"), "w") as f:
        f.write(CREDITS_SCRIPT)
    add_strings(root, CREDITS_TEXTS)


# The high-score window and its submit dialog: the window's script, the
# dialog's script (whose "passedit" is a password field), the edit boxes'
# picture and their texts (the keystroke it plays is the name entry's); and
# the window's "About" page, which says what the two tables hold and where
# the scores go, with the privacy policy when the settings name its page.
HISCORE_SCRIPT = r'''-- The high scores, written by tools/make-sample-level.py and opened from
-- the main menu: the window ("HiscoreWindow") shows the local table of the
-- current game mode (story or arcade, named by "gamemode" between the two
-- buttons that switch it) or the global table of a server category, five
-- rows at a time on the panel "leftpanel" (which stands further right when
-- only local scores are kept). The buttons on the right switch the table,
-- the game mode and the category and scroll; "submit" opens
-- "scripts/hiscoresubmit.lua", "moreinfo" the page about the scores,
-- "scripts/hiscoreinfo.lua"; "back" returns to the main menu. The window
-- decides which of its buttons and texts show (the server's tables,
-- sending and the notes on sending only where a score server is set up);
-- its parts stand in a band centred on the screen.
local function Label(name, x, y, w, h, label, size, colour)
  return Text { name = name, x = x, y = y, w = w, h = h, label = label or "",
                font = { "__DEFAULT", size or 26, colour or Color(92, 40, 60) } }
end

local function Wide(name, x, y, label, command)
  return Button { name = name, x = x, y = y, command = command,
                  graphics = { "images/button_up", "images/button_down", "images/button_over" },
                  Label("label", 0, 0, kMax, kMax, label, 26, Color(255, 255, 255)) }
end

local function Small(name, x, y, label)
  return Button { name = name, x = x, y = y,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  Label("label", 0, 0, kMax, kMax, label, 26, Color(255, 255, 255)) }
end

local function Row(r)
  local y = 70 + (r - 1) * 56
  return Group {
    Label("name" .. r, 20, y, 330, 50, "", 26, Color(255, 255, 255)),
    Label("score" .. r, 360, y, 160, 50, "", 26, Color(255, 240, 160)),
  }
end

MakeDialog {
  name = "hiscores",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  HiscoreWindow { name = "hiscore", x = kCenter, y = 0, w = 1040, h = kMax,
    Window { name = "leftpanel", x = 0, y = 40, w = 540, h = 420,
      Bitmap { name = "panel", x = 0, y = 0, image = "ui/hiscores/panel" },
      -- The panel is dark: its titles are light.
      Label("local", 20, 10, 500, 50, "hiscore_local", 32, Color(255, 236, 190)),
      Label("global", 20, 10, 500, 50, "hiscore_global", 32, Color(255, 236, 190)),
      Label("topplayers", 20, 10, 500, 50, "hiscore_topplayers", 32, Color(255, 236, 190)),
      Label("category", 20, 350, 500, 50, "", 26, Color(255, 236, 190)),
      Row(1), Row(2), Row(3), Row(4), Row(5),
    },
    -- The local table's notes, one a line under the panel and clear of
    -- "back" below them.
    Label("eligible", 0, 466, 540, 30, "hiscore_eligible", 22),
    Label("eligible_no_astrix", 0, 466, 540, 30, "hiscore_eligible_anon", 22),
    Label("highscoresasterisk", 0, 496, 540, 30, "hiscore_asterisk", 20),
    Label("info", 0, 526, 540, 30, "hiscore_info", 20),
    Label("server", 0, 470, 540, 40, "hiscore_server", 24),
    Label("error", 0, 470, 540, 80, "", 22, Color(170, 20, 20)),
    Label("congratulations", 0, 470, 540, 40, "hiscore_congratulations", 24),
    Label("dnq", 0, 470, 540, 40, "hiscore_dnq", 24),
    Label("yourrank", 0, 510, 540, 40, "", 24),
    Label("yourrankglobalinfo", 0, 510, 540, 40, "hiscore_rankinfo", 20),
    Label("rankvalue", 0, 550, 540, 40, "", 20),
    Wide("view", 700, 40, "hiscore_view"),
    Wide("viewlocal", 700, 40, "hiscore_viewlocal"),
    Wide("submit", 700, 130, "hiscore_submit"),
    Wide("moreinfo", 700, 220, "hiscore_moreinfo", function() DoModal("scripts/hiscoreinfo.lua") end),
    -- The table's game mode between the buttons that switch it.
    Small("gamemodeleft", 600, 310, "hiscore_left"),
    Label("gamemode", 740, 310, 160, 56, "", 28),
    Small("gamemoderight", 900, 310, "hiscore_right"),
    Small("categoryleft", 600, 380, "hiscore_left"),
    Small("categoryright", 900, 380, "hiscore_right"),
    Small("scrollup", 600, 450, "hiscore_up"),
    Small("scrolldown", 900, 450, "hiscore_down"),
  },
  Button { name = "back", x = 20, y = 560,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() PopModal("hiscores") end,
           Label("label", 0, 0, kMax, kMax, "ok", 28, Color(255, 255, 255)) },
}
'''

# The high-score window's "About": what each table holds and where the
# scores go, a page of its own over the window; "privacy" (the privacy
# policy, LaunchPrivacyPolicy) only when "privacypolicyurl" names a page.
HISCORE_INFO_SCRIPT = r'''-- What the high scores are and where they go, written by
-- tools/make-sample-level.py and opened by the high-score window's "About"
-- button: the story's and the arcade's tables, that the scores stay on this
-- device and that the server's tables and sending are offered only where a
-- score server is set up, and the privacy policy when the settings name its
-- page ("privacypolicyurl"). "ok" closes it.
local function Font(size, colour)
  return { "__DEFAULT", size, colour or Color(92, 40, 60) }
end

local page = { name = "page", x = kCenter, y = kCenter, w = 800, h = 540,
  Bitmap { name = "panel", x = 0, y = 0, image = "ui/hiscores/about" },
}
-- The title, then what each table holds and where the scores go: each text
-- is "hiscore_about_" and its name.
for _, text in ipairs({ { "header", 36, 50, 34 }, { "story", 110, 90, 24 }, { "arcade", 210, 90, 24 },
                        { "where", 300, 140, 24 } }) do
  local name, y, h, size = unpack(text)
  table.insert(page, Text { name = name, x = 60, y = y, w = 680, h = h, label = "hiscore_about_" .. name,
                            font = Font(size) })
end
-- OK closes the page; the privacy policy's button stands left of it when
-- the policy has a page. The buttons are centred on the panel together.
local buttons = { { "ok", "ok", function() PopModal("hiscoreinfo") end } }
if GetSetting("privacypolicyurl", "") ~= "" then
  table.insert(buttons, 1, { "privacy", "hiscore_privacy", function() LaunchPrivacyPolicy() end })
end
for i, button in ipairs(buttons) do
  table.insert(page, Button { name = button[1], x = 330 - 100 * (#buttons - 1) + 200 * (i - 1), y = 450,
                              command = button[3], graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                              Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = button[2],
                                     font = Font(28, Color(255, 255, 255)) } })
end

MakeDialog {
  name = "hiscoreinfo",
  -- A page of its own: the table's buttons do not show around its panel.
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Window(page),
}
'''

HISCORE_SUBMIT_SCRIPT = r'''-- The submit dialog of the high scores, written by
-- tools/make-sample-level.py: the high-score window opens it over itself and
-- fills it. The player sends the best local score under a player name
-- ("nameedit") or a score-server account ("accountedit") with its password
-- ("passedit", a password field: it shows a star for each character), and
-- may have the account remembered ("remember"). The dialog itself answers
-- "submittoserver", "submitcancel" and "submiterrorok".
local function Label(name, x, y, w, h, label, size, colour)
  return Text { name = name, x = x, y = y, w = w, h = h, label = label or "",
                font = { "__DEFAULT", size or 24, colour or Color(92, 40, 60) } }
end

local function Edit(name, y, password)
  return TextEdit { name = name, x = 380, y = y + 6, w = 280, h = 40, label = "", length = 32,
                    password = password, font = { "__DEFAULT", 26, Color(40, 40, 40) } }
end

local function Box(name, y)
  return Bitmap { name = name, x = 370, y = y, image = "ui/hiscores/editbox" }
end

local function Small(name, x, y, label)
  return Button { name = name, x = x, y = y,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  Label("label", 0, 0, kMax, kMax, label, 24, Color(255, 255, 255)) }
end

MakeDialog {
  name = "hiscoresubmit",
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/hiscores/shade" },
  Label("headershadow", 182, 62, 600, 50, "submit_header", 34, Color(0, 0, 0)),
  Label("header", 180, 60, 600, 50, "submit_header", 34),
  Label("yourscore", 180, 120, 300, 40, "submit_yourscore"),
  Label("eligiblescore", 480, 120, 200, 40, ""),
  Label("playertext", 180, 176, 190, 40, "submit_player"),
  Box("nameeditbox", 170),
  Edit("nameedit", 170, false),
  Label("yourjxaccount", 180, 236, 600, 40, "submit_account_header", 22),
  Label("nametext", 180, 286, 190, 40, "submit_account"),
  Box("accounteditbox", 280),
  Edit("accountedit", 280, false),
  Label("passtext", 180, 346, 190, 40, "submit_password"),
  Box("passeditbox", 340),
  Edit("passedit", 340, true),
  Button { name = "remember", x = 680, y = 340, type = kToggle,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           Label("label", 0, 0, kMax, kMax, "submit_remember", 20, Color(255, 255, 255)) },
  Small("submittoserver", 260, 430, "submit_send"),
  Small("submitcancel", 560, 430, "submit_cancel"),
  Label("submitconnect", 180, 250, 600, 60, "submit_connecting", 30),
  Label("submiterror", 180, 200, 600, 120, "", 24, Color(170, 20, 20)),
  Small("submiterrorok", 410, 430, "ok"),
}
'''

HISCORE_TEXTURES = [
    ("ui/hiscores/panel", 540, 420, 0x6E3C5A, "box", ""),
    ("ui/hiscores/editbox", 300, 52, 0xFFFFFF, "box", ""),
    ("ui/hiscores/shade", 960, 640, 0xF0E1C8, "box", ""),
    ("ui/hiscores/about", 800, 540, 0xF0E1C8, "box", ""),
]
HISCORE_TEXTS = [
    ("mainmenu_hiscores", "High scores"),
    # The local table's heading, whichever game mode's table it is: the
    # story's holds each player's total, the arcade's each reception's score
    # ("hiscore_info" says which, "gamemode" names the one shown).
    ("hiscore_local", "Best scores on this device"),
    ("hiscore_global", "Best planners everywhere"),
    ("hiscore_topplayers", "Top players"),
    # The notes on sending, shown only where a score server is set up and
    # the player's best score has not been sent: no row is marked, so they
    # speak of that score, not of a mark.
    ("hiscore_eligible", "Your best score is not on the score server yet."),
    ("hiscore_eligible_anon", "Your best score can go to the score server, without your name."),
    ("hiscore_asterisk", "\"Send score\" sends it there."),
    # Shown under the local table whether it has rows or not.
    ("hiscore_info", "Story: each player's total. Arcade: each reception."),
    ("hiscore_server", "Asking the score server ..."),
    ("hiscore_congratulations", "Congratulations! Your score made the table."),
    ("hiscore_dnq", "Your score did not make the table this time."),
    ("hiscore_rankinfo", "Send a score to get a rank"),
    ("yourrank", "Your rank: %1%"),
    ("hiscore_view", "Everyone"),
    ("hiscore_viewlocal", "Mine"),
    ("hiscore_submit", "Send score"),
    ("hiscore_moreinfo", "About"),
    ("hiscore_left", "Prev"),
    ("hiscore_right", "Next"),
    ("hiscore_up", "Up"),
    ("hiscore_down", "Down"),
    ("hiscore_mode_story", "Story"),
    ("hiscore_mode_arcade", "Arcade"),
    ("hiscore_about_header", "About the high scores"),
    ("hiscore_about_story", "Story: one row for each player, the sum of their best score at every wedding "
     "played so far. A better score at any wedding raises it."),
    ("hiscore_about_arcade", "Arcade: one row for every endless reception played, with the score it made."),
    ("hiscore_about_where", "The scores stay on this device. Only when this game is set up with a score "
     "server are \"Everyone\" (its tables) and \"Send score\" (your best score, under the name you give) "
     "offered; without one they do not show."),
    ("hiscore_privacy", "Privacy"),
    ("submit_header", "Send your best score"),
    ("submit_yourscore", "Your score:"),
    ("submit_player", "Name:"),
    ("submit_account_header", "Or send it under your score account:"),
    ("submit_account", "Account:"),
    ("submit_password", "Password:"),
    ("submit_remember", "Keep"),
    ("submit_send", "Send"),
    ("submit_cancel", "Cancel"),
    ("submit_connecting", "Sending your score ..."),
]


def write_hiscores(root):
    with open(os.path.join(root, "scripts/hiscores.lua"), "w") as f:
        f.write(HISCORE_SCRIPT)
    with open(os.path.join(root, "scripts/hiscoresubmit.lua"), "w") as f:
        f.write(HISCORE_SUBMIT_SCRIPT)
    with open(os.path.join(root, "scripts/hiscoreinfo.lua"), "w") as f:
        f.write(HISCORE_INFO_SCRIPT)
    for name, w, h, rgb, kind, label in HISCORE_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    set_strings(root, HISCORE_TEXTS)


# The effects the play starts (see the docstring). A particle script's
# texture names are relative to its own folder; `u` is kDeviceScale, the
# device pixels of a design unit (one on the phone at the device scale 2,
# half one at 1, 2048 / 960 on the tablet), so that places and speeds keep
# to the layout on every profile. A particle is its picture's pixels times
# its scale, drawn without the draw scale a sprite effect gets, so the
# scales are in `u` too and a particle is as big as a sprite of its picture.
EFFECT_TEXTURES = [
    ("fx/steam", 48, 40, 0xF4F4F8, "disc", ""),
    ("fx/anger", 40, 40, 0xE02030, "disc", ""),
    ("fx/spark", 16, 16, 0xFFFFF0, "disc", ""),
    ("fx/confetti", 12, 8, 0xFFFFFF, "box", ""),
    ("fx/flame", 24, 32, 0xFFF0C8, "disc", ""),
]


def lua_colour(rgb, alpha=1.0):
    return "Color(%.2f, %.2f, %.2f, %.2f)" % (((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                             (rgb & 255) / 255.0, alpha)


# The couple's effects start at the head table's point (the caller's
# point, its top-left corner); the couple stand behind the table, hung from
# points 38 and 40 units above that point and about 40 and 106 units right
# of it, their frames' tops COUPLE_REG_Y units higher, so their heads end
# about 40 units above it. The effects rise from there, over the heads
# wherever the table stands.
STEAM_EFFECT = """-- Steam over the couple when they grow cross (written by
-- tools/make-sample-level.py): puffs rising over both heads.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_steam.lua" },
}
"""

STEAM_PARTICLES = """-- Steam rising over the couple's heads: for 1.5 s puffs leave a band over
-- both heads, each rising, growing and fading over 1.2 s; the system is done
-- when the last has faded.
local u = kDeviceScale
local emitting = 1500
local left = 1500 + 1200
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(32)
  SetTexture("steam")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(24 * u, -60 * u, 0), Vec3(122 * u, -48 * u, 0))
  InitVelocity("vRange", Vec3(-25 * u, -35 * u, 0), Vec3(25 * u, -15 * u, 0))
  InitScale(0.4 * u)
  InitColor(Color(1, 1, 1, 0.9))
end
function Update(ms)
  if emitting > 0 then
    CreateParticles(rate(16, ms))
    emitting = emitting - ms
  end
  Do("move")
  DoScale("fScale", 0.4 * u, 400, 1.0 * u, 800, 1.5 * u)
  DoColor("cFade", Color(1, 1, 1, 0.9), 1200, Color(0.85, 0.85, 0.9, 0))
  Do("expire", 1200)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""

BRIDEZILLA_EFFECT = """-- The bride's outburst (written by tools/make-sample-level.py): red puffs
-- bursting from her head and, over them, the sign of a temper pulsing.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_bridezilla_steam.lua" },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_bridezilla_anger.lua" },
}
"""

BRIDEZILLA_ANGER_PARTICLES = """-- The sign of a temper over the bride's head: it pops up, pulses four
-- times and fades at the end of 3 s.
local u = kDeviceScale
local left = 3000
function Init()
  SetNumParticles(1)
  SetTexture("anger")
  SetBlendMode(kBlendNormal)
  InitPosition(Vec3(40 * u, -80 * u, 0))
  InitScale(0.2 * u)
  CreateParticles(1)
end
function Update(ms)
  DoScale("fScale", 0.2 * u, 200, 1.4 * u, 200, 1.0 * u, 300, 1.4 * u, 300, 1.0 * u, 300, 1.4 * u, 300, 1.0 * u,
          300, 1.4 * u, 300, 1.0 * u)
  DoColor("cFade", Color(1, 1, 1, 1), 2500, Color(1, 1, 1, 1), 500, Color(1, 1, 1, 0))
  Do("expire", 3000)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""

BRIDEZILLA_STEAM_PARTICLES = """-- Red-hot puffs bursting from the bride's head: three bursts of 8, 0.5 s
-- apart, thrown up and out, each puff growing and fading over 0.9 s.
local u = kDeviceScale
local bursts = 3
local wait = 0
local left = 1000 + 900
function Init()
  SetNumParticles(24)
  SetTexture("steam")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(30 * u, -56 * u, 0), Vec3(50 * u, -46 * u, 0))
  InitVelocity("vRange", Vec3(-120 * u, -80 * u, 0), Vec3(120 * u, -10 * u, 0))
  InitScale(0.25 * u)
  InitColor(Color(1, 0.35, 0.2, 0.8))
end
function Update(ms)
  wait = wait - ms
  if bursts > 0 and wait <= 0 then
    CreateParticles(8)
    bursts = bursts - 1
    wait = 500
  end
  Do("move")
  Gravity(-40 * u)
  DoScale("fScale", 0.25 * u, 300, 0.7 * u, 600, 1.0 * u)
  DoColor("cFade", Color(1, 0.35, 0.2, 0.8), 900, Color(0.9, 0.2, 0.1, 0))
  Do("expire", 900)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""

# A firework: a ring of sparks thrown out at once, another slower one
# inside it, falling a little and shrinking away.
FIREWORK_PARTICLES = """-- A firework: 24 sparks thrown out in a ring at 170 units a second and 12
-- in an inner ring at 90, of the colours below, falling a little and
-- shrinking away over 1.1 s; the system is done when the last is gone.
local u = kDeviceScale
local left = 1100
function Init()
  SetNumParticles(36)
  SetTexture("spark")
  SetBlendMode(kBlendNormal)
  InitColor("cSelect", %(colours)s)
  InitScale("fRange", 1.2 * u, 2.0 * u)
  InitVelocity("vRadius", 170 * u, Vec3(0, 0, 0))
  CreateParticles(24)
  InitVelocity("vRadius", 90 * u, Vec3(0, 0, 0))
  CreateParticles(12)
end
function Update(ms)
  Do("move")
  Gravity(60 * u)
  DoScale("fScale", 1.8 * u, 700, 1.3 * u, 400, 0)
  Do("expire", 1100)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""

HEART_FIREWORK_PARTICLES = """-- Hearts thrown out in a ring at 120 units a second, rising a little and
-- fading over 1.2 s.
local u = kDeviceScale
local left = 1200
function Init()
  SetNumParticles(12)
  SetTexture("heart")
  SetBlendMode(kBlendNormal)
  InitScale("fRange", 0.8 * u, 1.2 * u)
  InitVelocity("vRadius", 120 * u, Vec3(0, 0, 0))
  CreateParticles(12)
end
function Update(ms)
  Do("move")
  Gravity(-30 * u)
  DoColor("cFade", Color(1, 1, 1, 1), 800, Color(1, 1, 1, 1), 400, Color(1, 1, 1, 0))
  Do("expire", 1200)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""

# Confetti: for 2 s scraps leave a band above the screen as wide as the
# widest device, fall, sway and turn; each lives until it is below the
# screen (4 s). The effect's point (0, 0) is the layout's corner plus the
# device's padding: the widest screen, the phone's, is 1136 units, 88 each
# side of the 960 of the layout when it is padded, none when the layout
# fills it; the tablet's is 960 wide and 720 tall, 40 above and below. So
# the band runs from 88 units left of the point to 1136 right of it, and
# starts 40 units above it; scraps fall at least 800 units in 4 s.
CONFETTI_PARTICLES = """-- Confetti over the whole screen: for 2 s scraps of the colours below
-- leave a band above the screen, as wide as the widest device, and fall,
-- swaying and turning, below the screen's foot within 4 s; the system is
-- done when the last has fallen.
local u = kDeviceScale
local emitting = 2000
local left = 2000 + 4000
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(200)
  SetTexture("%(texture)s")
  SetBlendMode(kBlendNormal)
  InitColor("cSelect", %(colours)s)
  InitPosition("vRange", Vec3(-88 * u, -60 * u, 0), Vec3(1136 * u, -40 * u, 0))
  InitVelocity("vRange", Vec3(-40 * u, 120 * u, 0), Vec3(40 * u, 220 * u, 0))
  InitScale("fRange", %(scale)s)
  InitExtra1("fRange", 0, 1)
end
function Update(ms)
  if emitting > 0 then
    CreateParticles(rate(%(rate)d, ms))
    emitting = emitting - ms
  end
  Do("move")
  Gravity(40 * u)
  DoUp("vRotate", -1.5, 1.5)
  Do("expire", 4000)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""

END_OF_LEVEL_EFFECT = """-- A firework of venue %(venue)d's won level (written by
-- tools/make-sample-level.py), at the caller's point: a flash and a ring of
-- sparks in the venue's colour, gold and white. The level starts three.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.5, end_scale = 3,
    duration = 0.4, fadeout_point = 0.3 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_end_of_level_%(venue)d.lua" },
}
"""

END_OF_LEVEL_FULLSCREEN_EFFECT = """-- The celebration of venue %(venue)d's won level over the whole screen
-- (written by tools/make-sample-level.py): confetti in the venue's colour,
-- gold and white, and the fireworks' sound.
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/fireworks.caf" },
  { type = "particles", position = { x = 0, y = 0 }, particles_script = "fx/ps_end_of_level_%(venue)d_fullscreen.lua" },
}
"""

END_OF_GAME_EFFECT = """-- A firework of the last wedding (written by tools/make-sample-level.py),
-- at the caller's point: a flash, a ring of sparks of many colours and a
-- ring of hearts. The level starts three.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.5, end_scale = 4,
    duration = 0.5, fadeout_point = 0.3 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_end_of_game.lua" },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_end_of_game_hearts.lua" },
}
"""

END_OF_GAME_FULLSCREEN_EFFECT = """-- The celebration of the last wedding over the whole screen (written by
-- tools/make-sample-level.py): confetti of many colours and falling hearts,
-- the fireworks' sound and the guests' cheer.
sfx_list = {
  { type = "sound", sound_name = "audio/sfx/fireworks.caf" },
  { type = "sound", sound_name = "audio/sfx/crowd_cheer.caf" },
  { type = "particles", position = { x = 0, y = 0 }, particles_script = "fx/ps_end_of_game_fullscreen.lua" },
  { type = "particles", position = { x = 0, y = 0 }, particles_script = "fx/ps_end_of_game_hearts_fullscreen.lua" },
}
"""

# The confetti blaster, fired by a tap on its full meter: the level starts
# this at the meter's top right corner, the popper's mouth, a little left of
# the middle of the floor's foot; its confetti flies up and to the right
# over the floor and falls out of sight below the screen's foot.
BLASTER_EFFECT = """-- The confetti blaster fired (written by tools/make-sample-level.py), at
-- the caller's point, the popper's mouth: a flash there and confetti thrown
-- up and out over the floor, falling out of sight below the screen.
sfx_list = {
  { type = "sprite", position = "fromgame", texture_name = "fx/flash", start_scale = 0.6, end_scale = 3,
    duration = 0.4, fadeout_point = 0.4 },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_blaster_confetti.lua" },
}
"""

BLASTER_CONFETTI_PARTICLES = """-- The confetti blaster's shot: for 0.3 s scraps of the colours below
-- leave the popper's mouth, thrown up and to the right at 250 to 450 units
-- a second, as high as 200 units; they turn as they fly, fall back under
-- gravity and are gone below the screen's foot within 2.2 s; the system is
-- done when the last is.
local u = kDeviceScale
local emitting = 300
local left = 300 + 2200
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(90)
  SetTexture("confetti")
  SetBlendMode(kBlendNormal)
  InitColor("cSelect", %(colours)s)
  InitPosition("vRange", Vec3(-6 * u, -6 * u, 0), Vec3(6 * u, 6 * u, 0))
  InitVelocity("vRange", Vec3(-60 * u, -450 * u, 0), Vec3(300 * u, -250 * u, 0))
  InitScale("fRange", 0.6 * u, 1.0 * u)
  InitExtra1("fRange", 0, 1)
  CreateParticles(30)
end
function Update(ms)
  if emitting > 0 then
    CreateParticles(rate(200, ms))
    emitting = emitting - ms
  end
  Do("move")
  Gravity(500 * u)
  DoUp("vRotate", -3, 3)
  Do("expire", 2200)
  DoAge("iAge")
  left = left - ms
  if left < 0 then SetDone() end
end
"""
BLASTER_COLOURS = [0xFF5A8C, 0xFFD24A, 0x5AC8FF, 0x8CE65A, 0xC88CFF, 0xFFFFFF]

# A fire the planner must put out, one of her scripted events on the chef's
# table: the level starts it at the event's point, and it burns until the
# planner has fixed the event (the level then fades it out over a second).
CHEF_FIRE_EFFECT = """-- A fire on the chef's table (written by tools/make-sample-level.py), at
-- the caller's point, the foot of the fire: flames licking up from it and
-- smoke rising above them, until the planner puts it out.
sfx_list = {
  { type = "particles", position = "fromgame", particles_script = "fx/ps_chef_fire_smoke.lua" },
  { type = "particles", position = "fromgame", particles_script = "fx/ps_chef_fire_flames.lua" },
}
"""

CHEF_FIRE_FLAMES = """-- Flames on the chef's table: tongues of flame leave a band 56 units wide
-- at the point, 30 a second, rise, shrink and redden as they burn out over
-- 0.7 s. The fire never ends by itself: the level fades it out when the
-- planner has put it out.
local u = kDeviceScale
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(40)
  SetTexture("flame")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(-28 * u, -6 * u, 0), Vec3(28 * u, 0, 0))
  InitVelocity("vRange", Vec3(-10 * u, -90 * u, 0), Vec3(10 * u, -60 * u, 0))
  InitScale(1.4 * u)
  CreateParticles(8)
end
function Update(ms)
  CreateParticles(rate(30, ms))
  Do("move")
  DoScale("fScale", 1.4 * u, 400, 1.0 * u, 300, 0.3 * u)
  DoColor("cFade", Color(1, 0.95, 0.6, 1), 300, Color(1, 0.55, 0.1, 0.95), 400, Color(0.85, 0.15, 0.05, 0))
  Do("expire", 700)
  DoAge("iAge")
end
"""

CHEF_FIRE_SMOKE = """-- Smoke over the chef's table's fire: puffs leave the top of the flames,
-- 5 a second, rise and spread, growing and fading over 1.6 s; like the
-- flames, it never ends by itself.
local u = kDeviceScale
local rate = NewParticleGenerator()
function Init()
  SetNumParticles(12)
  SetTexture("steam")
  SetBlendMode(kBlendNormal)
  InitPosition("vRange", Vec3(-20 * u, -56 * u, 0), Vec3(20 * u, -44 * u, 0))
  InitVelocity("vRange", Vec3(-15 * u, -50 * u, 0), Vec3(15 * u, -30 * u, 0))
  InitScale(0.5 * u)
end
function Update(ms)
  CreateParticles(rate(5, ms))
  Do("move")
  DoScale("fScale", 0.5 * u, 1600, 1.4 * u)
  DoColor("cFade", Color(0.45, 0.42, 0.4, 0.8), 1600, Color(0.6, 0.6, 0.6, 0))
  Do("expire", 1600)
  DoAge("iAge")
end
"""

GOLD, WHITE = 0xFFD24A, 0xFFFFFF
END_OF_GAME_COLOURS = [0xFF5A8C, 0xFFD24A, 0x5AC8FF, 0x8CE65A, 0xC88CFF, WHITE]
# The venues whose levels can be won: the story's five and the shop's ten
# (the map shows all fifteen).
EFFECT_VENUES = range(1, len(VENUE_COLOURS) + 1)


def write_lua(root, name, text):
    with open(os.path.join(root, name), "w") as f:
        f.write(text)


def write_effects(root):
    """The effect scripts the play starts, their particle systems and their
    pictures."""
    for name, w, h, rgb, kind, label in EFFECT_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    write_lua(root, "fx/fx_steam.lua", STEAM_EFFECT)
    write_lua(root, "fx/ps_steam.lua", STEAM_PARTICLES)
    write_lua(root, "fx/fx_bridezilla.lua", BRIDEZILLA_EFFECT)
    write_lua(root, "fx/ps_bridezilla_anger.lua", BRIDEZILLA_ANGER_PARTICLES)
    write_lua(root, "fx/ps_bridezilla_steam.lua", BRIDEZILLA_STEAM_PARTICLES)
    for venue in EFFECT_VENUES:
        colours = ", ".join(lua_colour(c) for c in (VENUE_COLOURS[venue - 1], GOLD, WHITE))
        write_lua(root, "fx/fx_end_of_level_%d.lua" % venue, END_OF_LEVEL_EFFECT % {"venue": venue})
        write_lua(root, "fx/ps_end_of_level_%d.lua" % venue, FIREWORK_PARTICLES % {"colours": colours})
        write_lua(root, "fx/fx_end_of_level_%d_fullscreen.lua" % venue,
                  END_OF_LEVEL_FULLSCREEN_EFFECT % {"venue": venue})
        write_lua(root, "fx/ps_end_of_level_%d_fullscreen.lua" % venue,
                  CONFETTI_PARTICLES % {"texture": "confetti", "colours": colours, "scale": "0.8 * u, 1.4 * u",
                                        "rate": 60})
    colours = ", ".join(lua_colour(c) for c in END_OF_GAME_COLOURS)
    write_lua(root, "fx/fx_end_of_game.lua", END_OF_GAME_EFFECT)
    write_lua(root, "fx/ps_end_of_game.lua", FIREWORK_PARTICLES % {"colours": colours})
    write_lua(root, "fx/ps_end_of_game_hearts.lua", HEART_FIREWORK_PARTICLES)
    write_lua(root, "fx/fx_end_of_game_fullscreen.lua", END_OF_GAME_FULLSCREEN_EFFECT)
    write_lua(root, "fx/ps_end_of_game_fullscreen.lua",
              CONFETTI_PARTICLES % {"texture": "confetti", "colours": colours, "scale": "0.8 * u, 1.4 * u", "rate": 80})
    write_lua(root, "fx/ps_end_of_game_hearts_fullscreen.lua",
              CONFETTI_PARTICLES % {"texture": "heart", "colours": lua_colour(WHITE), "scale": "0.6 * u, 1.0 * u",
                                    "rate": 15})
    write_lua(root, "fx/fx_brisel_boost_meter.lua", BLASTER_EFFECT)
    write_lua(root, "fx/ps_blaster_confetti.lua",
              BLASTER_CONFETTI_PARTICLES % {"colours": ", ".join(lua_colour(c) for c in BLASTER_COLOURS)})
    write_lua(root, "fx/fx_chef_table_fire.lua", CHEF_FIRE_EFFECT)
    write_lua(root, "fx/ps_chef_fire_flames.lua", CHEF_FIRE_FLAMES)
    write_lua(root, "fx/ps_chef_fire_smoke.lua", CHEF_FIRE_SMOKE)


# The levels of every venue past the designed ones (1.1 to 1.5): venue 1's
# levels 6 to 10 and the ten levels of venues 2 to 15, each written from the
# table below into scripts/game<v>.<l>.lua with its planning screen
# (scripts/selection_scripts/selection<v>.<l>.lua) and its texts: the
# couple's names, the clues, the planner's note and the level-end texts.
# They are built as the designed levels are: guest tables of four chairs (a
# third of two for nine or ten guests), guests of the four types with
# seating wishes (next to a type they like, not next to one they dislike, at
# a table of their own), the food counter's three courses, a gift for the
# couple, the wine table and mood boosts, and a wedding crasher in the
# middle of the line; the later venues add the guests' requests one by one.
# Nothing happens by chance but those requests.
#
# How hard a level is comes from its place in the story: at 1.6 the values
# of the first column, where level 1.5 stands (CRASHER_TUNING: its patience,
# refill, arrival gap, wait before the gift and rest between courses, its
# goal a guest who gives points; its seven guests one more, and its expert
# goal as eight guests at 150 each), at 15.10 those of the second, and in
# between a straight line, so every level is a little harder than the one
# before and none easier than 1.5. The steps stay small enough for a person at a
# mouse who won the level before (an action every 1.5 s at most): the last
# level's twelve guests come 3 s apart, each with 80 s of patience. Patience
# and waits in milliseconds; the goals are points per guest.
DERIVED_FIRST, DERIVED_LAST = (1, 6), (15, 10)
# The first level with a guest who will not sit next to a kind of guest (a
# cross over that kind's picture); its note teaches the cross.
DISLIKES_FIRST = (1, 6)
DISLIKES_NOTE = ("%d guests today. A cross over a guest's picture: seat them apart! Beside that kind, a guest "
                 "turns angry, loses patience and scores nothing.")
DERIVED_CURVE = {
    # quantity              at 1.6    at 15.10
    "guests":               (8,       12),
    "tolerance":            (90000,   80000),   # a guest's patience, all its wishes together
    "patienceBonus":        (20000,   18000),   # patience a guest gets back with each wish met
    "arrivalGap":           (4000,    3000),    # between two guests stepping into the line
    "giftWait":             (2500,    2000),    # from a guest's seat to the gift it holds out
    "courseWait":           (6000,    4500),    # from one wish of a guest to its next
    "requestTime":          (25000,   18000),   # how long a request waits before it is given up
    "wishersPerTen":        (4,       8),       # guests in ten with a seating wish
    "passPerGuest":         (90,      100),     # the goal
    "expertPerGuest":       (150,     170),     # the expert goal
}
# What each venue's weddings have beyond the curve: the wine table, the
# mood boosts, the confetti blaster, and each guest's chance (percent) of a
# request for a drink (fetched from the wine table) and for a song (its
# list taken to the disc jockey). The guests' problems for the planner are
# REQUEST_VENUES' below.
#   venue: (wine table, mood boosts, blaster, drink %, song %)
DERIVED_VENUES = {
    1: (1, 1, 0, 0, 0),
    2: (1, 1, 0, 10, 0),
    3: (1, 1, 1, 10, 10),
    4: (1, 2, 1, 12, 10),
    5: (1, 2, 1, 12, 12),
    6: (1, 2, 1, 14, 12),
    7: (1, 2, 1, 14, 13),
    8: (1, 2, 1, 15, 13),
    9: (1, 2, 1, 16, 14),
    10: (1, 2, 1, 16, 14),
    11: (1, 3, 1, 17, 15),
    12: (1, 3, 1, 18, 15),
    13: (1, 3, 1, 18, 16),
    14: (1, 3, 1, 19, 16),
    15: (1, 3, 1, 20, 17),
}
# The troubles the planner fixes, each from the first level of its venue
# on: a disaster (pigeons on the food counter or a dog in the hall), the
# cake table tipping over, and a speaker catching fire as a guest goes to
# dance. In the level that brings one it surely happens (its note teaches
# it, and it is played through there once); after it, at a moderate chance.
# A disaster and a tipping cake try again one delay (ms of play) after a
# miss; the speaker is tried as each guest goes to dance.
#   trouble: (first venue, chance % in its first level, chance % after)
DERIVED_TROUBLES = {
    "disaster": (5, 100, 40),
    "cakeTip": (6, 100, 35),
    "speaker": (7, 100, 8),
}
# When the disaster and the cake try, counted from the start of play: in
# the first level, once the guests are seated and served (so the pigeons
# stand between a person and the food counter); later, level by level a
# little earlier or later.
DERIVED_TROUBLE_DELAYS = {"disaster": (35000, 25000, 40000), "cakeTip": (45000, 30000, 45000)}
# The delay of a trouble a level does not have: longer than any level.
DERIVED_TROUBLE_NEVER = 9999000


def derived_troubles(venue, level):
    """Each trouble's chance at this level (0 before its venue), the two
    delays and the disaster's kind: pigeons in the level that brings it and
    every odd level, the dog in every even one."""
    chances = {}
    for name, (first, lesson, later) in DERIVED_TROUBLES.items():
        # The dog's first level, the one after the pigeons', is sure of it too.
        lessons = [(first, 1), (first, 2)] if name == "disaster" else [(first, 1)]
        chances[name] = 0 if venue < first else lesson if (venue, level) in lessons else later
    delays = {}
    for name, (lesson, low, high) in DERIVED_TROUBLE_DELAYS.items():
        first = DERIVED_TROUBLES[name][0]
        if not chances[name]:
            # Never reached: a disaster that tries draws a number even at
            # no chance, which would change every later draw of the level.
            delays[name] = DERIVED_TROUBLE_NEVER
        elif (venue, level) == (first, 1):
            delays[name] = lesson
        else:
            delays[name] = low + (high - low) * ((venue * 3 + level) % 4) // 3
    kind = "dog" if level % 2 == 0 else "pigeons"
    return chances, delays, kind


# What the couple at the head table says when a trouble comes (their
# comments 1, 2 and 20).
TROUBLE_COUPLE_TEXTS = [("couple1", "A dog at our wedding? Please get it out!"),
                        ("couple2", "Pigeons on the food counter! Shoo them off!"),
                        ("couple20", "The music stopped: the speaker is on fire!")]


def derived_trouble_note(venue, level):
    """The note of the level that brings a trouble: what it is and what to
    tap; None for the other levels."""
    if level != 1:
        return None
    if venue == DERIVED_TROUBLES["disaster"][0]:
        return "Pigeons or a dog may crash the party now: tap them and the planner chases them out."
    if venue == DERIVED_TROUBLES["cakeTip"][0]:
        return "The cake table may tip over now: tap the fallen cake and the planner sets it right."
    if venue == DERIVED_TROUBLES["speaker"][0]:
        return "A speaker may catch fire as guests dance: tap the flames and the planner puts it out."
    return None


# The side events the later venues bring, each from the first level of its
# venue on (whose note teaches it) to the story's end:
# - the love match: a man who came alone (guest type 9, SUITOR_COLOURS)
#   comes to each wedding; once he and another guest sit eating, the
#   planner's thought balloon shows the two of them for `matchLength` ms; a
#   tap on her puts hearts over both, and seating one beside the other pays.
#   The first offer comes `matchDelay` ms into the play, and again that long
#   after each try that found no pair. A level with the love match has two
#   chairs more than guests, up to the largest layout, so a chair beside
#   one of the pair can be free;
# - the guest favours: the planner's table is the wrapping station, which
#   wraps a card every `favourTime` ms once the last one was laid on a
#   chair; a guest seated on that chair is pleased with it;
# - the planner's scripted problem: a fire on the chef's table
#   (SIDE_PROBLEM, at its point on the floor), `problemDelay` ms into the
#   play, which costs points until the planner is sent to put it out.
# Each is moderate, so that a person who won the level before still wins.
SIDE_FIRST = {"loveMatch": 8, "favours": 9, "problems": 10}
SIDE_MATCH_LENGTH = 15000
SIDE_PROBLEM = ("fx/fx_chef_table_fire.lua", 880, 200)
SUITOR_COLOURS = {9: 0x7846B4}


def side_events(venue, level):
    """What the level has of the side events, by name: {} before venue 8."""
    n = (venue - 1) * 10 + level
    side = {}
    if venue >= SIDE_FIRST["loveMatch"]:
        side.update(matchDelay=20000 + 1000 * (n % 5), matchLength=SIDE_MATCH_LENGTH)
    if venue >= SIDE_FIRST["favours"]:
        side.update(favourTime=12000 + 1000 * (n % 4))
    if venue >= SIDE_FIRST["problems"]:
        side.update(problemDelay=15000 + 2000 * (n % 6))
    return side


def side_events_lua(venue, level):
    side = side_events(venue, level)
    if not side:
        return ""
    fields = []
    if "matchDelay" in side:
        fields.append("matchDelay = %(matchDelay)d, matchLength = %(matchLength)d" % side)
    if "favourTime" in side:
        fields.append("favourTime = %(favourTime)d" % side)
    if "problemDelay" in side:
        effect, x, y = SIDE_PROBLEM
        fields.append('problems = { { "%s", %d, %d, %d } }' % (effect, x, y, side["problemDelay"]))
    return "gDerivedSide = { " + ", ".join(fields) + " }\n"


def suitor_types_lua():
    """The row of the love match's man (SUITOR_COLOURS) in the character
    tables, after the guest types' rows."""
    (t, _), = SUITOR_COLOURS.items()
    return ("-- The man who comes alone to the later weddings (guest type %(t)d), written\n"
            "-- by tools/make-sample-level.py with his pictures: a level with the love\n"
            "-- match runs this after scripts/guest_types.lua. The rows of the types\n"
            "-- between stay empty and their highlights repeat the first type's: no\n"
            "-- guest of them comes, and the lists are read up to their first gap.\n"
            "for row = #charImg + 1, %(t)d do charImg[row] = {} end\n"
            "for row = #guestHighlightImages + 1, %(t)d do\n"
            "  guestHighlightImages[row] = guestHighlightImages[1]\n"
            "end\n"
            "local name = \"characters/guests/type%(t)d\"\n"
            "local row = { name .. \"_still.png\" }\n"
            "for i = 2, %(names)d do row[i] = name end\n"
            "charImg[%(row)d] = row\n"
            "guestHighlightImages[%(row)d] = name .. \"_highlight\"\n"
            % {"t": t, "row": t + 1, "names": CHAR_ROW_NAMES})


def write_side_events(root):
    """The love match's man: his pictures and his row of the character
    tables; the text of a match's pop-up."""
    for t, rgb in sorted(SUITOR_COLOURS.items()):
        write_guest_type_pictures(root, t, rgb)
    with open(os.path.join(root, "scripts/suitor_types.lua"), "w") as f:
        f.write(suitor_types_lua())
    # The pop-up of a match made, as the seating's reads "Seated 30".
    add_strings(root, [("scoreMatch", "Love match ")])


def side_note(venue):
    """The note of a venue's first level when a side event comes first
    there; None otherwise."""
    if venue == SIDE_FIRST["loveMatch"]:
        return "Love match! When my balloon shows a pair, tap me, then drag either of them next to the other."
    if venue == SIDE_FIRST["favours"]:
        return "Favours: tap the card on my table, then an empty chair. Its guest will love it!"
    if venue == SIDE_FIRST["problems"]:
        return "Trouble! If a red alert pops up, tap it and I will fix the problem."
    return None


# The guests' problems that the planner answers, brought in a venue at a
# time, each taught by its venue's first note (REQUEST_NOTES): from venue 2
# a sleepy uncle who wants a coffee and a weepy aunt who wants a tissue,
# from venue 3 a bridesmaid who turns rowdy, from venue 4 guests who ask to
# be reseated. Each shows its problem as the special state of a guest type
# of its own (REQUEST_GUEST_TYPES), drawn by write_request_guests; a reseat
# shows as a balloon naming the wish. The chances are each such guest's,
# in percent, at every rest between its wishes until one comes; a level
# with reseats lays out chairs for REQUEST_SPARE_CHAIRS guests more, so a
# guest who asks to move finds a free chair.
#   venue: (coffee %, tissue %, rowdy %, reseat %)
REQUEST_VENUES = {v: (0 if v < 2 else 40, 0 if v < 2 else 40, 0 if v < 3 else 35, 0 if v < 4 else 8)
                  for v in range(1, 16)}
REQUEST_SPARE_CHAIRS = 2
# A seated guest's chance (percent, each need) to ask to move in the level
# that teaches it.
RESIT_LESSON_PERCENT = 15
# The guest types with a problem: (type, colour, the problem, its key of
# REQUEST_VENUES' rows, the first venue with it).
REQUEST_GUEST_TYPES = [(15, 0x6E7887, "coffee", 2), (16, 0x8C3C64, "tissue", 2), (6, 0xB48CDC, "rowdy", 3)]
REQUEST_NOTES = {
    2: "Sleepy or weepy guest? Tap it: the planner brings coffee or a tissue.",
    3: "A rowdy bridesmaid costs points: tap her and the planner calms her.",
    4: "A guest may ask to be reseated: drag it where its balloon shows.",
}


def request_guest_rows(venue, rows):
    """The guest list with the venue's problem guests: each takes the place
    of a guest of the four plain types, one without a seating wish if it
    can, else one who wants a table (a wish its type does not touch), and
    only where no other guest's liking is left without a guest of that
    type, so every wish keeps a guest to be met by."""
    kinds = [int(r.split()[1].rstrip(",")) for r in rows]
    liked = [int(r.split("likes = ")[1].split()[0]) if "likes = " in r and "dislikes" not in r else -1 for r in rows]
    rows = list(rows)

    def free(i):
        k = kinds[i]
        return k < 4 and (kinds.count(k) > 1 or all(liked[j] != k for j in range(len(rows)) if j != i))

    for kind, _, _, first in REQUEST_GUEST_TYPES:
        if venue < first:
            continue
        plain = [i for i in list(range(1, len(rows))) + [0] if rows[i] == "{ %d }" % kinds[i]]
        tables = [i for i in range(len(rows)) if "table = " in rows[i]]
        for i in plain + tables:
            if free(i):
                rows[i] = rows[i].replace("{ %d" % kinds[i], "{ %d" % kind, 1)
                kinds[i] = kind
                break
    return rows


def request_values(venue, level):
    """The level's chances of each problem. Where a problem guest first
    comes, its problem comes for sure, at its first rest after it is seated,
    while the note that teaches it is fresh."""
    values = dict(zip(("coffee", "tissue", "rowdy", "resit"), REQUEST_VENUES[venue]))
    for _, _, problem, first in REQUEST_GUEST_TYPES:
        if (venue, level) == (first, 1):
            values[problem] = 100
    # Any seated guest may ask to move, each need by chance: where the note
    # first teaches it, the chance is raised so that some guest surely asks.
    first_resit = min(v for v, chances in REQUEST_VENUES.items() if chances[3])
    if (venue, level) == (first_resit, 1):
        values["resit"] = RESIT_LESSON_PERCENT
    return values


def request_note(venue, level):
    """The sentence that teaches what the level's venue brings first."""
    return REQUEST_NOTES.get(venue) if level == 1 else None


# The guest tables, by how many guests come: (x, y, chairs) of each, in the
# design units of the floor. The line of guests stands at the left, the
# head table at the top, the food counter, the dish bin and the wine table
# at the right; the tables stand between them.
DERIVED_LAYOUTS = [
    (8, [(280, 330, 4), (540, 330, 4)]),
    (10, [(280, 330, 4), (540, 330, 4), (430, 520, 2)]),
    (12, [(280, 330, 4), (540, 330, 4), (410, 520, 4)]),
]
# Each table of a level has a look of its own (scripts/derived_level.lua
# names them), so the mark a guest's wish shows names one table: the blue
# and the red of the designed levels, and a green one for the third table,
# drawn here.
DERIVED_TEXTURES = [("tables/table_green", sample_pictures.table_width(4), sample_pictures.TABLE_HEIGHT, 0x28A050,
                     "disc", "GREEN"),
                    ("tables/table_green_2", sample_pictures.table_width(2), sample_pictures.TABLE_HEIGHT, 0x28A050,
                     "disc", "GREEN"),
                    ("tables/mark_green", 32, 32, 0x50D078, "disc", "MG")]
# The couples' first names, brides and grooms, combined per level.
DERIVED_BRIDES = ["Alma", "Bea", "Cora", "Dina", "Edith", "Fay", "Greta", "Hanna", "Iris", "Jule", "Kira", "Lena",
                  "Mira", "Nora", "Olga"]
DERIVED_GROOMS = ["Aron", "Bruno", "Carl", "Dirk", "Emil", "Felix", "Gus", "Hugo", "Ivo", "Jan", "Kurt"]

DERIVED_LEVEL = '''-- Level %(venue)d.%(level)d (tools/make-sample-level.py): %(guests)d guests at %(tables)d tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = %(passScore)d, expert = %(highScore)d, tolerance = %(tolerance)d, bonus = %(patienceBonus)d, arrivalGap = %(arrivalGap)d, giftWait = %(giftWait)d, courseWait = %(courseWait)d,
  requestTime = %(requestTime)d, drinks = %(drinks)d, songs = %(songs)d, boosts = %(boosts)d, wine = %(wine)d, blaster = %(blaster)d, music = %(music)d,
  coffee = %(coffee)d, tissue = %(tissue)d, rowdy = %(rowdy)d, resit = %(resit)d,
  tables = { %(tableRows)s }, guests = { %(guestRows)s } }
gDerivedLevel.troubles = { %(troubles)s }
%(sideEvents)sdofile("scripts/derived_level.lua")
'''
# The level every later level's file runs: level 1.1's file under it (its
# settings, its guest types and pictures), then what the later level's own
# file says (gDerivedLevel): its goals, its guests' patience and waits, its
# requests, its tables and its guests. A guest is { type, likes = a type,
# dislikes = a type it won't sit next to, table = the table it wants (from 1) }.
DERIVED_BASE = r'''-- The later levels (1.6 to 15.10), written by tools/make-sample-level.py:
-- each level's own file names what it has in gDerivedLevel and runs this,
-- which lays level 1.1's file under it (its settings, its four guest types
-- and their pictures) and sets the rest from gDerivedLevel: the goals, the
-- guests' patience, waits and requests, the tables and the guests with
-- their seating wishes. The guests step into the line one after another.
local d = gDerivedLevel
dofile("scripts/game1.1.lua")

local s = levelSetting
s.slowMusic = "audio/music/big_band_" .. d.music .. ".caf"
s.fastMusic = "audio/music/big_band_1.caf"
s.requestAppearTime, s.specialAppearTime = d.courseWait, d.courseWait
for _, key in ipairs({ "musicRequestTime", "drinkRequestTime", "matchRequestTime", "coffeeRequestTime",
                       "tissueRequestTime", "rowdyRequestTime" }) do
  s[key] = d.requestTime
end
s.blaster = d.blaster
-- The penalty's pace whatever level 1.1 asks of its own.
s.patiencePenaltyTime = 3000
s.guestRequestTablePercent = 0
-- The troubles the planner fixes (the level file's gDerivedLevel.troubles):
-- a disaster, the cake table tipping, a speaker on fire.
local t = d.troubles or {}
s.disasterChance, s.disasterDelay, s.disasterType = t.disaster or 0, t.disasterDelay or 9999000, t.disasterType or "pigeons"
s.cakeTipChance, s.cakeTipDelay = t.cakeTip or 0, t.cakeTipDelay or 9999000
s.speakerChance = t.speaker or 0

local kLooks = { "blue", "red", "green" }
local kTypeNames = { [0] = "red", "green", "blue", "yellow" }
local tables = {}
for i, t in ipairs(d.tables) do
  -- A table's picture is as wide as its row of chairs: "table_<look>"
  -- seats four, "table_<look>_<n>" seats n.
  local picture = "tables/table_" .. kLooks[i] .. (t[3] == 4 and "" or ("_" .. t[3]))
  tables[i] = { tableID = i, x = t[1], y = t[2], numChairs = t[3], tableImage = picture,
                markImage = "tables/mark_" .. kLooks[i], color = kLooks[i] }
end
-- The guests with a problem only the planner fixes, each a type of its own
-- whose special state shows it (scripts/request_guest_types.lua): the
-- sleepy uncle wants a coffee, the weepy aunt a tissue, the bridesmaid
-- turns rowdy. Any guest may ask to be reseated where the level allows it.
local kProblems = { [15] = "coffee", [16] = "tissue", [6] = "rowdy" }
local function Chance(g, problem) return kProblems[g[1]] == problem and d[problem] or 0 end
-- A wedding crasher (types 19 and 20) asks nothing but a seat, and is
-- thrown out at the exit sign.
local kCrashers = { [19] = true, [20] = true }
local guests = {}
for i, g in ipairs(d.guests) do
  local guest = {
    type = g[1], comment = kCrashers[g[1]] and "a wedding crasher" or kProblems[g[1]] and ("may need the planner: " .. kProblems[g[1]]) or "plain",
    percentRequestMusic = kCrashers[g[1]] and 0 or d.songs, percentRequestDrink = kCrashers[g[1]] and 0 or d.drinks,
    percentRequestResit = kCrashers[g[1]] and 0 or d.resit,
    percentRequestCoffee = Chance(g, "coffee"), percentRequestTissue = Chance(g, "tissue"),
    percentRequestRowdy = Chance(g, "rowdy"),
  }
  if g.likes then
    guest.likes, guest.comment = { g.likes }, "likes the " .. kTypeNames[g.likes] .. " guests"
  elseif g.dislikes then
    -- Not next to a guest of that type: the wish code 20 + the type.
    guest.matchType, guest.comment = 20 + g.dislikes, "won't sit next to the " .. kTypeNames[g.dislikes] .. " guests"
  elseif g.table then
    guest.matchType, guest.comment = 99 + g.table, "wants the " .. kLooks[g.table] .. " table"
  end
  guests[i] = guest
end
gameObject = { availableTables = tables, guestList = guests }
-- The waits as a designed level's tuning lays them (every course's the
-- same), every course, and the goals.
dofile("scripts/level_tuning.lua")({
  patience = d.tolerance, patienceRefill = d.bonus, firstArrival = 1000, arrivalGap = d.arrivalGap,
  waitBeforeGift = d.giftWait, waitBeforeCourse = d.courseWait, lastCourse = 4,
  passScore = d.goal, expertScore = d.expert,
})
numMoodBoosts = d.boosts
useWineTable = d.wine
useRequestResit = d.resit > 0 and 1 or 0
dofile("scripts/request_guest_types.lua")

-- The side events of the later venues (gDerivedSide; nil when the level has
-- none): the love match, whose man who came alone (guest type 9) has his
-- row of pictures in scripts/suitor_types.lua; the guest favours and their
-- wrapping station; the planner's scripted problems, { effect, x, y, delay }.
local side = gDerivedSide or {}
gDerivedSide = nil
if side.matchDelay then
  s.matchGameDelay, s.matchGameLength = side.matchDelay, side.matchLength
  dofile("scripts/suitor_types.lua")
end
if side.favourTime then s.guestsFavors, s.favorAppearTime = 1, side.favourTime end
if side.problems then
  local events = {}
  for i, p in ipairs(side.problems) do events[i] = { effectsPath = p[1], x = p[2], y = p[3], delay = p[4] } end
  gameObject.briselEvents = events
end
-- The crashers' rows of the character tables, after every other type's.
dofile("scripts/crasher_types.lua")
'''


def derived_levels():
    """(venue, level) of every level past the designed ones, in story order."""
    return [(v, l) for v in range(1, 16) for l in range(1, 11) if (v, l) >= DERIVED_FIRST]


def derived_level_values(venue, level):
    """The curve's values at this level, rounded, and its venue's extras."""
    first = (DERIVED_FIRST[0] - 1) * 10 + DERIVED_FIRST[1]
    last = (DERIVED_LAST[0] - 1) * 10 + DERIVED_LAST[1]
    t = ((venue - 1) * 10 + level - first) / float(last - first)
    values = {k: int(math.floor(a + (b - a) * t + 0.5)) for k, (a, b) in DERIVED_CURVE.items()}
    wine, boosts, blaster, drinks, songs = DERIVED_VENUES[venue]
    values.update(wine=wine, boosts=boosts, blaster=blaster, drinks=drinks, songs=songs)
    return values


def derived_guests(venue, level, count, wishers, chairs):
    """The guest list: types in turn, and `wishers` in ten with a seating
    wish, which cycles through liking the next type, not sitting next to the
    one after and wanting a table of its own: the table with the most chairs
    left to wish for, and never more wishes for a table than half its
    chairs, so every wish can be met; then a wedding crasher in the middle
    of the line."""
    n = (venue - 1) * 10 + level
    wished = [0] * len(chairs)
    rows = []
    kinds = [(i + n) % 4 for i in range(count)]
    # The love match's man comes second, so that he sits early; he wishes
    # nothing of his neighbours.
    suitor = 1 if "matchDelay" in side_events(venue, level) else -1
    if suitor >= 0:
        kinds[suitor] = min(SUITOR_COLOURS)
    for i in range(count):
        kind = kinds[i]
        wish = ""
        if i == suitor:
            pass
        elif (i * 7 + n) % 10 < wishers:
            w = (i + n) % 3
            if w == 0 and kinds.count((kind + 1) % 4):
                wish = ", likes = %d" % ((kind + 1) % 4)
            elif w == 1:
                wish = ", dislikes = %d" % ((kind + 2) % 4)
            else:
                table = max(range(len(chairs)), key=lambda k: (chairs[k] // 2 - wished[k], -k))
                if wished[table] < chairs[table] // 2:
                    wished[table] += 1
                    wish = ", table = %d" % (table + 1)
        rows.append("{ %d%s }" % (kind, wish))
    rows = request_guest_rows(venue, rows)
    # From the level whose note teaches the cross on, a guest who wants a
    # kind kept away from it comes to every wedding; where the turn gave
    # none, the last plain guest of the four types has it (else the last
    # who wants a table, whose type no liking counts on), against a kind
    # that came.
    kinds = [int(r.split()[1].rstrip(",")) for r in rows]
    # A kind kept away is one that comes: where a problem guest took the
    # place of the last of that kind, another of the four that came.
    for i, row in enumerate(rows):
        if "dislikes = " not in row:
            continue
        k, kept = kinds[i], int(row.split("dislikes = ")[1].split()[0])
        if kept not in kinds:
            kept = next((t for t in ((k + 2) % 4, (k + 1) % 4, (k + 3) % 4) if t in kinds), None)
            rows[i] = "{ %d }" % k if kept is None else "{ %d, dislikes = %d }" % (k, kept)
    if (venue, level) >= DISLIKES_FIRST and not any("dislikes" in r for r in rows):
        plain = [i for i in range(len(rows)) if rows[i] == "{ %d }" % kinds[i]]
        wanting = [i for i in range(len(rows)) if "table = " in rows[i]]
        for i in reversed(wanting + plain):
            k = kinds[i]
            if i != suitor and k < 4 and ((k + 2) % 4) in kinds:
                rows[i] = "{ %d, dislikes = %d }" % (k, (k + 2) % 4)
                break
    # A wedding crasher slips into the middle of the line of every wedding
    # after the one that teaches throwing them out.
    rows.insert(count // 2, "{ %d }" % CRASHER_TYPES[level % 2])
    return ", ".join(rows)


def derived_layout(guests):
    for seats, tables in DERIVED_LAYOUTS:
        if guests <= seats:
            return tables
    return DERIVED_LAYOUTS[-1][1]


def derived_level_text(venue, level):
    values = derived_level_values(venue, level)
    values.update(request_values(venue, level))
    # Spare chairs for a guest who asks to move, or for the love match's
    # pair to sit side by side.
    spare = REQUEST_SPARE_CHAIRS if values["resit"] or "matchDelay" in side_events(venue, level) else 0
    tables = derived_layout(values["guests"] + spare)
    table_rows = ", ".join("{ %d, %d, %d }" % t for t in tables)
    values.update(venue=venue, level=level, tables=len(tables), tableRows=table_rows,
                  guestRows=derived_guests(venue, level, values["guests"], values["wishersPerTen"],
                                           [chairs for _, _, chairs in tables]),
                  passScore=values["guests"] * values["passPerGuest"],
                  highScore=values["guests"] * values["expertPerGuest"],
                  music=2 if level % 2 else 1, sideEvents=side_events_lua(venue, level))
    chances, delays, kind = derived_troubles(venue, level)
    values.update(troubles="disaster = %d, disasterDelay = %d, disasterType = \"%s\", cakeTip = %d, "
                  "cakeTipDelay = %d, speaker = %d" % (chances["disaster"], delays["disaster"], kind,
                                                       chances["cakeTip"], delays["cakeTip"], chances["speaker"]))
    return DERIVED_LEVEL % values


def derived_right_picks(venue, level):
    """The right entry of each planning row: it moves from level to level."""
    n = (venue - 1) * 10 + level
    return (n % 3, (n // 3) % 3, (n + n // 9) % 3)


def derived_clue_count(venue):
    """Three clues in the story's venues, two in the next five, one in the
    last five: later couples say less of what they want."""
    return 3 if venue <= 5 else 2 if venue <= 10 else 1


# The first level whose boost button the glow and the arrow mark, offering
# the free boost: the game offers it from venue 1's seventh level on until
# it is taken.
FREE_BOOST_FIRST = (1, 7)


def derived_note(venue, level):
    """The planner's note at the start of the level: what is new or how many
    guests come."""
    base = derived_base_note(venue, level)
    extra = request_note(venue, level)
    return extra + " " + base if extra else base


def derived_base_note(venue, level):
    values = derived_level_values(venue, level)
    trouble = derived_trouble_note(venue, level)
    if trouble:
        return trouble
    if level == 1 and side_note(venue):
        return side_note(venue)
    if level == 1:
        _, boosts, blaster, drinks, songs = DERIVED_VENUES[venue]
        before = DERIVED_VENUES.get(venue - 1, DERIVED_VENUES[1])
        if drinks and not before[3]:
            return "Guests ask for drinks now: fetch them from the wine table."
        if songs and not before[4]:
            return "Guests ask for songs now: take their lists to the disc jockey."
        if blaster and not before[2]:
            return "The confetti blaster is here: tap its meter once it is full."
        if boosts > before[1]:
            more = number_word(boosts - before[1])
            return "%s more mood boost%s for today's crowd." % (more[0].upper() + more[1:],
                                                                "" if boosts - before[1] == 1 else "s")
        return "A new venue: %d guests are on their way." % values["guests"]
    if (venue, level) == DISLIKES_FIRST:
        return DISLIKES_NOTE % values["guests"]
    if (venue, level) == FREE_BOOST_FIRST:
        return "%d guests today. A free boost is yours: tap the button the arrow points at!" % values["guests"]
    return "%d guests today. Keep an eye on their patience!" % values["guests"]


def derived_texts(venue, level):
    n = (venue - 1) * 10 + level
    right = derived_right_picks(venue, level)
    count = derived_clue_count(venue)
    bride = DERIVED_BRIDES[n % len(DERIVED_BRIDES)]
    groom = DERIVED_GROOMS[(n * 7) % len(DERIVED_GROOMS)]
    key = "%d.%d" % (venue, level)
    texts = [("coupleName_" + key, "%s and %s" % (bride, groom))]
    texts += planning_clues(key, right, count)
    texts += [("noteText" + key, derived_note(venue, level)),
              ("winText" + key, "Level %s is done: the couple is delighted!" % key),
              ("loseText" + key, "Level %s did not reach its goal. Try again!" % key)]
    return texts


def write_derived_levels(root):
    """The derived levels' files, their planning screens, their texts and
    the third table's pictures."""
    for name, w, h, rgb, kind, label in DERIVED_TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    with open(os.path.join(root, "scripts/derived_level.lua"), "w") as f:
        f.write(DERIVED_BASE)
    texts = []
    for venue, level in derived_levels():
        with open(os.path.join(root, "scripts/game%d.%d.lua" % (venue, level)), "w") as f:
            f.write(derived_level_text(venue, level))
        write_planning_screen(root, "%d.%d" % (venue, level), derived_right_picks(venue, level))
        texts += derived_texts(venue, level)
    texts += TROUBLE_COUPLE_TEXTS
    set_strings(root, texts)


# What the generator writes beside and reads, but never writes itself: the
# string table it adds its rows to, the font it copies under a second name
# and the hand-written levels whose guests and tables the notes count.
HAND_WRITTEN = ["assets/strings.xml", "assets/fonts/default.mvec", "assets/scripts/game1.1.lua",
                "assets/scripts/game1.2.lua", "assets/scripts/game1.3.lua"]


def main():
    from content_args import content_folder
    content = content_folder(__doc__)
    missing = [name for name in HAND_WRITTEN if not os.path.isfile(os.path.join(content, name))]
    if missing:
        sys.stderr.write("usage: tools/make-sample-level.py [content folder]: the folder must hold the hand-written "
                         "content (%s); %s has no %s\n" % (", ".join(HAND_WRITTEN), content, ", ".join(missing)))
        sys.exit(2)
    root = os.path.join(content, "assets")
    for name, w, h, rgb, kind, label in TEXTURES:
        write_png(os.path.join(root, name + ".png"), shape(w, h, rgb, kind, label))
    for t, rgb in enumerate(GUEST_COLOURS):
        write_png(os.path.join(root, "ui/headicon_%d.png" % t), shape(32, 32, rgb, "box", "H%d" % t))
        write_png(os.path.join(root, "characters/guests/type%d_highlight.png" % t),
                  shape(64, 112, lighten(rgb), "box", "L%d" % t))
        write_png(os.path.join(root, "characters/guests/type%d_highlight_sit.png" % t),
                  shape(64, 80, lighten(rgb), "box", "S%d" % t))
    for name, frames, fw, fh, colours, kind in ANIMATIONS:
        write_animation(root, name, frames, fw, fh, colours, kind)
    for t, rgb in enumerate(GUEST_COLOURS):
        write_animation(root, "characters/guests/type%d" % t, GUEST_FRAMES, *GUEST_SIZE, [rgb], "box", still=True)
    for i, name in enumerate(SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 220 + 20 * i, 0.1)
    for i, name in enumerate(MUSIC):
        write_caf(os.path.join(root, "audio/music/%s.caf" % name), 220 + 20 * (len(SOUNDS) + i), 0.5)
    for name in SERVER_STATES:
        write_animation(root, "characters/pemma/pemma_" + name, 2, 48, 120, [SERVER_COLOUR], "box")
    for name in PLANNER_STATES:
        write_animation(root, "characters/brisel/brisel_" + name, 2, 48, 120, [PLANNER_COLOUR], "box")
    for i, name in enumerate(CHARACTER_SOUNDS):
        write_caf(os.path.join(root, "audio/sfx/%s.caf" % name), 220 + 20 * (len(SOUNDS) + len(MUSIC) + i), 0.1)
    write_dj_table(root)
    write_boxes(root)
    write_problems(root)
    write_heard_sounds(root)
    write_food_counter(root)
    write_requests(root)
    write_level_scripts(root)
    write_tutorial_level(content)
    write_head_table(root)
    write_scoring_texts(root)
    write_crasher_level(content)
    write_outro(root)
    write_main_menu(root)
    write_venue_map(root)
    write_upgrades(root)
    write_arcade(root)
    write_comics(root)
    write_wedding_preparation(root)
    write_designed_notes(root)
    write_profiles_and_options(root)
    write_credits(root)
    write_boosts_menu(root)
    write_hiscores(root)
    write_effects(root)
    write_request_guests(root)
    write_request_sounds(root)
    write_side_events(root)
    write_derived_levels(root)


if __name__ == "__main__":
    main()

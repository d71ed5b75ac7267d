// The names of the planning screen that the level reads too: the default
// head-table picture and the four-seat head table the level puts in its
// place. The planning screen itself belongs to the front end, which
// completes this class; the level, below the front end, needs the names
// only.
//
// Configuration read: none.
#pragma once

class TSelectionDialog {
 public:
  static constexpr const char* BRIDALTABLE_ASSET_DEFAULT = "assets/tables/tables_head";
  static constexpr const char* BRIDALTABLE_ASSET_DEFAULT_X4 = "assets/tables/bridaltable_03_x4";
};

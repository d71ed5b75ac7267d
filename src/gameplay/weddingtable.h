// A guest table with a row of chairs: which seats are taken, how many guests
// sit at it, how many coffee and tissue requests are open at it, and the
// table mark that is also the icon of guests who wish for this table.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingobject.h"

class TWeddingChair;

class TWeddingTable : public TWeddingObject {
 public:
  static constexpr int kMaxSeats = 16;

  explicit TWeddingTable(int layer = 0);
  ~TWeddingTable() override;

  JX_CLASS_IDENTITY(TWeddingTable, TWeddingObject)

  static std::shared_ptr<TWeddingTable> Create(int layer);

  // Places the table at (x, y) and seats its chairs; a seat count outside 1
  // to 16 is refused with a log line (false) and the table keeps no chairs.
  bool LoadTable(const CV52::str& image, int seats, int x, int y, const CV52::str& chairImage);
  void AddChairs(const CV52::str& chairImage);
  void SetTableGraphic(const CV52::str& image);
  void ChangeChairTexture(const CV52::str& image);
  // The mark takes MarkPicture(image).
  void SetMarkFile(const CV52::str& image, bool addToTable);
  // The picture the mark shows for a level file's mark image: `image` with
  // "table_icons" read as "icon".
  static CV52::str MarkPicture(const CV52::str& image);

  // Null outside the seats.
  std::shared_ptr<TWeddingChair> GetChair(int seat) const;
  // False outside the seats.
  bool IsSeatEmpty(int seat) const;
  int GetNumEmptySeatsNextToSeat(int seat) const;
  int GetNumAdjacentSeats(int seat) const;

  bool mSeatTaken[kMaxSeats] = {};
  int32_t mNumSeats = 0;
  int32_t mSeatSpacing = 0;
  int32_t mTableId = -1;
  int32_t mGuestCount = 0;
  int32_t mOpenCoffeeRequests = 0;
  int32_t mOpenTissueRequests = 0;
  int32_t mLevelValue = 0;  // kept by the level
  bool mBlue = false;        // the table's colour: blue, else red
  std::shared_ptr<TWeddingSprite> mMark;
  CV52::str mIconName;
  std::vector<std::shared_ptr<TWeddingChair>> mChairs;
};

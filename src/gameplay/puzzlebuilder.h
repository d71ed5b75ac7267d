// Seating wishes. A guest's wish code says where it wants to sit:
//   -1          no wish
//   0 to 19     next to a guest of type = code
//   20 to 99    not next to a guest of type = code - 20
//   100 to 149  at the table whose id = code - 100
//   150 and on  not at the table whose id = code - 150
// The icon shown is the wanted type's image base name or the table's icon.
// TPuzzleBuilder writes wishes; it keeps no state.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

class TWeddingGuest;
class TWeddingTable;

namespace SeatingWish {
constexpr int32_t kNone = -1;
constexpr int32_t kNotNextTo = 20;
constexpr int32_t kAtTable = 100;
constexpr int32_t kNotAtTable = 150;
}  // namespace SeatingWish

class TPuzzleBuilder {
 public:
  TPuzzleBuilder() = delete;

  static void SetPositiveRequest(TWeddingGuest* guest, TWeddingGuest* partner);
  static void SetNegativeRequest(TWeddingGuest* guest, TWeddingGuest* partner);
  static void SetTableRequest(TWeddingGuest* guest, TWeddingTable* table);
  // The guest likes the type of left or right, counting a candidate only
  // when it exists and the guest does not already sit beside that type.
  static bool IsPositiveRequestPossible(TWeddingGuest* guest, TWeddingGuest* left, TWeddingGuest* right);
  // Both liked: one of the two at random; only left liked: left; else
  // right (also null). A missing candidate is of type -1.
  static TWeddingGuest* ChooseLikedGuest(TWeddingGuest* guest, TWeddingGuest* left, TWeddingGuest* right);
  // How the guest's wish counts one neighbour (null: an empty seat): 1 for
  // no wish or the wanted type, -1 for the unwanted type, 1 for any other
  // type against an unwanted one, else 0.
  static int MatchWithNeighbor(const TWeddingGuest& guest, const TWeddingGuest* neighbour);
};

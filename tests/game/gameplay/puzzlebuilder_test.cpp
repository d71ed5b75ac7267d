// Seating wishes: the codes the builder writes, how a wish counts one
// neighbour, and the choice of a liked partner.
#include <gtest/gtest.h>

#include "gameplay/puzzlebuilder.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;

// Checks how a seating wish is packed into the one number mMatchType and how it's read back. A
// wish for a guest type is the type itself, a wish to avoid one is 20 plus the type, and a wish
// for a table is 100 plus its id. The first two tests write such codes and match them against a
// neighbour; the last two cover the choice of a partner, which goes by the guest's mLikes and the
// candidates on offer.
class PuzzleBuilder : public guesttest::GuestTest {
 protected:
  // The image name matters because the builder hands the partner's name to the wishing guest as
  // mMatchIcon.
  TWeddingGuest& Named(int type, const char* image) {
    TWeddingGuest& guest = MakeGuest(type);
    guest.mImageName = str(image);
    return guest;
  }
};

TEST_F(PuzzleBuilder, TheBuilderWritesCodesAndIcons) {
  TWeddingGuest& guest = Named(2, "aunt");
  TWeddingGuest& uncle = Named(0, "uncle");
  TWeddingGuest& cousin = Named(7, "cousin");
  const struct {
    void (*write)(TWeddingGuest*, TWeddingGuest*);
    TWeddingGuest* partner;
    int code;
    const char* icon;
  } cases[] = {
      {&TPuzzleBuilder::SetPositiveRequest, &uncle, 0, "uncle"},
      {&TPuzzleBuilder::SetPositiveRequest, &cousin, 7, "cousin"},
      {&TPuzzleBuilder::SetNegativeRequest, &uncle, 20, "uncle"},
      {&TPuzzleBuilder::SetNegativeRequest, &cousin, 27, "cousin"},
  };
  // One guest takes all the wishes in turn, so each write has to replace both the code and the
  // icon of the one before.
  for (const auto& c : cases) {
    c.write(&guest, c.partner);
    EXPECT_EQ(guest.mMatchType, c.code);
    EXPECT_EQ(guest.mMatchIcon, str(c.icon));
  }
  const struct {
    int id;
    const char* icon;
    int code;
  } tables[] = {{0, "table_icons/heart", 100}, {6, "table_icons/star", 106}};
  for (const auto& t : tables) {
    mTable->mTableId = t.id;
    mTable->mIconName = str(t.icon);
    TPuzzleBuilder::SetTableRequest(&guest, mTable.get());
    EXPECT_EQ(guest.mMatchType, t.code);
    EXPECT_EQ(guest.mMatchIcon, str(t.icon));
  }
}

TEST_F(PuzzleBuilder, AWishCountsEachNeighbour) {
  TWeddingGuest& guest = MakeGuest(2);
  TWeddingGuest& typeZero = MakeGuest(0);
  TWeddingGuest& typeThree = MakeGuest(3);
  TWeddingGuest& typeFive = MakeGuest(5);
  // Code 23 is 20 + 3: a neighbour of type 3 breaks the wish and gives -1, one of type 0 keeps it
  // and gives 1. Code -1 is content with the neighbour of type 3 it's given. An empty place gives
  // 0 even for a wish to avoid someone, so it neither keeps nor breaks a wish.
  const struct {
    int code;
    const TWeddingGuest* neighbour;
    int match;
  } cases[] = {
      {-1, &typeThree, 1},     {-1, nullptr, 0},
      {5, &typeFive, 1},       {5, &typeThree, 0},        {0, &typeZero, 1},
      // Not next to type 0: that type counts -1, any other 1.
      {20, &typeZero, -1},     {20, &typeThree, 1},       {20, &typeFive, 1},   {20, nullptr, 0},
      {23, &typeThree, -1},    {23, &typeZero, 1},
      // Table wishes are not about neighbours.
      {100, &typeZero, 0},     {150, &typeThree, 0},      {103, &typeFive, 0},
  };
  for (const auto& c : cases) {
    guest.mMatchType = c.code;
    EXPECT_EQ(TPuzzleBuilder::MatchWithNeighbor(guest, c.neighbour), c.match)
        << "code " << c.code << " type " << (c.neighbour ? c.neighbour->mGuestType : -1);
  }
}

TEST_F(PuzzleBuilder, ALikedPartnerIsChosenByTheTypesTheGuestLikes) {
  TWeddingGuest& guest = MakeGuest(2);
  TWeddingGuest& left = MakeGuest(4);
  TWeddingGuest& right = MakeGuest(6);
  // When neither candidate is liked, the right one is the answer, as with the empty list. The last
  // case returns null although a right candidate is there: the missing left one counts as type -1,
  // which the list likes. A caller must therefore be ready for null.
  const struct {
    std::vector<int32_t> likes;
    TWeddingGuest* left;
    TWeddingGuest* right;
    TWeddingGuest* chosen;
  } cases[] = {
      {{4, 6}, nullptr, nullptr, nullptr},  // both missing: the right one
      {{4}, &left, &right, &left},
      {{6}, &left, &right, &right},
      {{}, &left, &right, &right},
      {{4}, &left, nullptr, &left},
      {{-1}, nullptr, &right, nullptr},    // a missing candidate is of type -1
  };
  for (const auto& c : cases) {
    guest.mLikes = c.likes;
    EXPECT_EQ(TPuzzleBuilder::ChooseLikedGuest(&guest, c.left, c.right), c.chosen);
  }
  // Both liked: either, at random.
  guest.mLikes = {4, 6};
  bool sawLeft = false, sawRight = false;
  // Stops as soon as both have been chosen; the 200 only bounds the loop should one side never
  // come up.
  for (int i = 0; i < 200 && !(sawLeft && sawRight); ++i) {
    TWeddingGuest* chosen = TPuzzleBuilder::ChooseLikedGuest(&guest, &left, &right);
    ASSERT_TRUE(chosen == &left || chosen == &right);
    (chosen == &left ? sawLeft : sawRight) = true;
  }
  EXPECT_TRUE(sawLeft && sawRight);
}

TEST_F(PuzzleBuilder, APositiveWishIsPossibleOnlyForALikedTypeNotAlreadyBeside) {
  TWeddingGuest& guest = MakeGuest(2);
  TWeddingGuest& neighbour = MakeGuest(3);
  TWeddingGuest& three = MakeGuest(3);
  TWeddingGuest& five = MakeGuest(5);
  // Puts the type 3 neighbour on the chair next to the guest, so a wish for type 3 would be met
  // before it's made.
  Seat(guest, 1);
  Seat(neighbour, 0);
  // With likes 3 and 5, type 3 already sits beside the guest, but the right candidate of type 5 is
  // liked and not yet there, so a wish is possible. A liked type isn't enough without a candidate
  // of that type, and candidates aren't enough without a like.
  const struct {
    std::vector<int32_t> likes;
    TWeddingGuest* left;
    TWeddingGuest* right;
    bool possible;
  } cases[] = {
      {{3}, &three, nullptr, false},  // already next to the only liked type
      {{3}, nullptr, &three, false},
      {{3, 5}, &three, &five, true},
      {{5}, &five, nullptr, true},
      {{5}, nullptr, nullptr, false},
      {{}, &three, &five, false},
  };
  for (const auto& c : cases) {
    guest.mLikes = c.likes;
    EXPECT_EQ(TPuzzleBuilder::IsPositiveRequestPossible(&guest, c.left, c.right), c.possible);
  }
  // Away from the type-3 neighbour the same wish becomes possible.
  guest.SetCurrentTable(mTable.get(), 3);
  // The last case left the likes empty, so they're set again. Likes and candidates now equal the
  // first case, which was false, so the move to chair 3 alone changes the answer.
  guest.mLikes = {3};
  EXPECT_TRUE(TPuzzleBuilder::IsPositiveRequestPossible(&guest, &three, nullptr));
}

}  // namespace

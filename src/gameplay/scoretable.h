// The head table of a wedding level: the table of the bride and groom. It
// keeps the level's score and its two goals, and runs the couple: their
// happiness, which moves toward its pending amount in steps, their mood
// (happy, normal, mad, and bridezilla when happiness runs out), their
// kisses and comments in a thought bubble, their own drink and music
// requests when the table is laid out as a guest table, and their dance.
//
// Two layouts: normally the table seats only the couple; LoadAsGuestTable
// gives it four seats, the couple on seats 1 and 2, and there the couple
// request like guests and show neither the bubble nor the mood effects.
//
// Random draws: the request roll and the mad bride's shake come from the
// platform's seeded generator, the comments from
// Utilities::GetRandomRange.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingtable.h"

namespace CV52 {
class TLuaTable;
class TSound;
class TSprite;
}  // namespace CV52

class THintBox;
class TLevelFileReader;
class TWeddingGuest;
class TWeddingSprite;
class TWeddingStateAnim;

class TScoreTable : public TWeddingTable {
 public:
  // Moods.
  enum EMood : int32_t { kMoodNone = -1, kMoodNormal = 0, kMoodHappy = 1, kMoodMad = 2, kMoodBridezilla = 4 };
  // The couple's animation states; the bride alone has bridezilla.
  enum EState : int32_t { kStateNormal = 0, kStateHappy = 1, kStateMad = 2, kStateKiss = 3, kStateBridezilla = 4 };
  static constexpr int32_t kObjectType = 1303;
  static constexpr int kCommentCount = 23;
  static constexpr int32_t kBubbleHideTime = 8000;
  static constexpr int32_t kKissTime = 10000;
  static constexpr float kStepTime = 0.75f;
  static constexpr float kStepSize = 25.0f;

  // The wait between couple requests; a level file that gives
  // "timeToNextRequest" replaces it for the rest of the run (kept in the
  // gameplay process state, so a reset run starts at 10000).
  static int32_t& TIME_TO_NEXT_REQUEST();

  explicit TScoreTable(int layer = 0);
  ~TScoreTable() override;

  JX_CLASS_IDENTITY(TScoreTable, TWeddingTable)

  static std::shared_ptr<TScoreTable> Create(int layer);
  // Takes the bubble, and in the guest-table layout the couple, out of the
  // level's root and depth order, and forgets the level.
  void LeaveLevel();

  // --- Layouts ---

  using TWeddingTable::LoadTable;
  // The couple's own table: no guest seats.
  void LoadTable(const CV52::str& image);
  // Four seats, the couple's on 1 and 2; the second argument is not used.
  void LoadAsGuestTable(const CV52::str& image, int unused, int x, int y, const CV52::str& chairImage);
  // Moves the couple of the guest-table layout to the level's root and
  // depth order, seats them and gives them the wish for this table.
  void SettingCoupleAsGuests();
  // The couple's part of the level file; nothing for a null table.
  // `reader` bounds the numbers as its file's and names the file in its
  // lines; without one they are only held within int32.
  void LoadCoupleData(CV52::TLuaTable* couple, const TLevelFileReader* reader = nullptr);
  bool HasChairsForGuests() const { return mNumSeats > 0; }

  // --- The couple's characters ---

  void SetBride(int n);
  void SetGroom(int n);
  // "characters/couples/<name><NN>/<name><NN>_<k><ext>", NN with a leading
  // 0 up to 9.
  static void GetCharacterAssetPath(CV52::str* out, int n, int k, const CV52::str& name, const CV52::str& ext);
  bool IsOneOfCouples(const TWeddingStateAnim* sprite) const;
  // The bride or groom on `seat`, else null.
  TWeddingGuest* GetGuest(int seat) const;

  // --- Score and happiness ---

  int32_t GetScore() const { return mScore; }
  // The score never goes below 0.
  void SetScore(int32_t score) { mScore = score < 0 ? 0 : score; }
  // Losses also lower the couple's happiness.
  void AddScore(int32_t points);
  void BoostHappiness(int points);
  // The couple start fully happy.
  void SetMaxHappiness(int value);

  // --- The couple's tick ---

  void UpdateCouple(unsigned dt);
  void UpdateMoodLevel(unsigned dt);
  void UpdateHappiness(int dt);
  void UpdateCoupleRequests(unsigned dt);
  // The heroine's event for an upset bride, placed by the table's layout;
  // without guest seats the bride's effect starts as well.
  void RegisterBridezillaEvent(bool guestSeats);
  // who: 0 the bride, 1 the groom; need 5 music or 6 drink.
  void StartRequest(int who, int need);
  void CancelRequest();
  // The bride's need when she asks for music or a drink, else the groom's
  // when he does, else -3.
  int GetNeedOfCouple() const;
  // Ends bridezilla: the couple are fully happy again.
  void FixBride();
  // The bride's heroine event: the planner calms her by visiting the table.
  static constexpr int kBridezillaEvent = 1004;
  void Kiss();
  // Comment `comment` (0 from 23 on) in the bubble; not in the guest-table
  // layout.
  void PanicCouple(int comment);
  void SendToDance(const std::shared_ptr<CV52::TSprite>& floor);
  void HideDancers();

  // --- Comments ---

  void SetCommentList();
  CV52::str GetRandomHappyString();
  CV52::str GetRandomNormalString();
  CV52::str GetRandomMadToNormalString();
  CV52::str GetRandomMadString();
  CV52::str GetRandomString(const char* format, int count);

  // --- Data ---

  int32_t mElapsed = 0;
  int32_t mGoalScore = 0;
  int32_t mExpertScore = 1000;
  // Set while the bride is bridezilla: the level's arcade loss counts it.
  bool mBridePanic = false;
  CV52::str mComments[kCommentCount];
  // The thought bubble: a hint box whose text is its own child.
  std::shared_ptr<THintBox> mBubble;
  std::shared_ptr<TWeddingGuest> mBride;
  std::shared_ptr<TWeddingGuest> mGroom;
  int32_t mBrideNumber = 0;
  int32_t mGroomNumber = 0;
  std::shared_ptr<TWeddingGuest> mRequester;
  std::shared_ptr<TWeddingStateAnim> mDancers;
  std::shared_ptr<CV52::TSound> mBridezillaSound;
  std::shared_ptr<CV52::TSound> mSadSound;
  std::shared_ptr<CV52::TSound> mKissSound;
  float mHappiness = 0.0f;
  float mMaxHappiness = 0.0f;
  float mPendingHappiness = 0.0f;
  float mStepAccumulator = 0.0f;
  int32_t mMood = kMoodNone;
  int32_t mPrevMood = kMoodNone;
  uint32_t mTimeInMood = 0;
  bool mSteamShown = false;
  int32_t mKissTimer = 0;
  int32_t mKissCount = 0;
  int32_t mBrideX, mBrideY, mGroomX, mGroomY;
  std::shared_ptr<TWeddingSprite> mCoupleChair;
  int32_t mNextRequestTimer;
  int32_t mDrinkChance = 0;
  int32_t mMusicChance = 0;
  int32_t mRequestTolerance = 15000;

 private:
  void ShowBubble(const CV52::str& text);
  void HideBubble();
  void StartEffect(const char* script);
  void PlayBoth(int brideState, int groomState);
  static void PlaySound(const std::shared_ptr<CV52::TSound>& sound);

  int32_t mScore = 0;
};

// The wedding-planning picks of the current level: what the level serves
// and shows (the three courses, the cake, the flowers, the head table and
// the guest tables' style) and how many picks were right, which the level
// reads while it loads. The planning screen (TSelectionDialog) resets and
// writes them; the invitation's skip gives them their defaults. A new
// instance holds what skipping the planning gives, so a level opened
// without either still has its courses, cake and tables. The picks are for
// the one level opened after them: a level opened later without a planning
// of its own (straight from the menu) gets the skipped planning's again,
// not the flowers and cake an earlier wedding was played with.
//
// It lives with the gameplay because the level reads it and the front end,
// which sits above the gameplay, writes it. The one instance is a game
// service (the services context's mGameServices), made on first use.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>

#include "base/str.h"

class TPlanningSelections {
 public:
  enum ECourse : int32_t { kAppetizer = 0, kDinner = 1, kCake = 2, kCourseCount = 3 };

  // One course: the food picture, a second picture that planning leaves
  // empty, the thought-bubble icon and the serving picture. Consumers copy
  // it whole.
  struct SCourse {
    CV52::str mFood;
    CV52::str mSecond;
    CV52::str mIcon;
    CV52::str mServing;
  };

  TPlanningSelections();

  static TPlanningSelections* GetInstance();

  // The default course of each row, the second pictures emptied.
  void SetDefaultFoods();
  // The food, icon and serving pictures of `course`; the second picture
  // stays. A course outside the three changes nothing.
  void SetFood(int32_t course, const CV52::str& food, const CV52::str& icon, const CV52::str& serving);
  // The picks of a level whose planning was skipped: the default cake and
  // head table, cheese and chicken, lilies, every pick right.
  void SetSkippedPlanning();
  // What a planning starts from before its rows set the picks: no right
  // picks, the default cake, flowers and head table, plain guest tables.
  void ResetForPlanning();
  // A planning has ended: its picks are for the next level that opens.
  void FinishPlanning();
  // Called by a level as it opens, before it reads the picks: a level
  // opened after another without a planning or a skip between them gets
  // the skipped planning's.
  void TakeForLevel();

  int32_t mCorrectChoices = 0;
  std::array<SCourse, kCourseCount> mCourses;
  CV52::str mCakeImage;
  CV52::str mCakeTippedImage;
  CV52::str mFlowersImage;
  CV52::str mHeadTableImage;
  // A prefix for the guest tables' pictures; empty for none.
  CV52::str mGuestTableStyle;

 private:
  // A level has opened since a planning or a skip last made the picks.
  bool mTaken = false;
};

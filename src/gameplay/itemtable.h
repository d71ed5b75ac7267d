// The food counter, where the chef's dishes wait: one stack of plates per
// course (appetizer, dinner, cake), each an animated sprite whose frame is
// the number of plates ready. A tap on a stack claims one ready plate for
// the server (the level queues the stack's next pickup slot as her
// destination) and puts a check mark on the slot; when she arrives the
// counter hands her the plate as a carried item of the course's kind,
// which guests' needs are matched against. A stack holds two plates, three
// for the dinner (one plate upgrade) and the appetizer (two), the cake
// always two, and never more than two claims at once.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingobject.h"

class TRequestItem;

// A course of the counter, in the order of its stacks; a plate slot beyond
// those of the three stacks is kCourseNone.
enum CourseEnum : int32_t { kCourseAppetizer = 0, kCourseDinner = 1, kCourseCake = 2, kCourseNone = 3 };

// One pickup slot of a stack: the marker the server walks to, and the
// picture of the plate she takes from it.
struct TFoodRequestItem {
  static constexpr int kLayer = 10517;

  // A new, empty marker.
  void Reset();
  // The slot's marker loses its check mark; the plate, a new item showing
  // the plate's picture.
  std::shared_ptr<TRequestItem> SpawnNewRequestItem();

  std::shared_ptr<TRequestItem> mRequestItem;
  CV52::str mPlateImage;
};

class TFoodItem : public TWeddingAnimSprite {
 public:
  static constexpr int kSlots = 2;
  static constexpr int kMaxClaims = 2;

  // Paused on frame 0, holding no plate.
  explicit TFoodItem(int layer = 0);
  ~TFoodItem() override;

  JX_CLASS_IDENTITY(TFoodItem, TWeddingAnimSprite)

  static std::shared_ptr<TFoodItem> Create(int layer);

  // The stack's animation (a legacy animated texture) and the plates'
  // picture; both slots get new markers.
  void SetFood(const CV52::str& animation, const CV52::str& plateImage);
  // Both slots' markers take the course's carried-item kind.
  void SetItemType(CourseEnum course);
  // One more plate, up to the plates allowed; the frame follows.
  void AddFood();
  // A claimed plate leaves the stack as a new carried item; without a
  // claim nothing changes and the answer is empty.
  std::shared_ptr<TRequestItem> RemoveFood();
  // A claim is withdrawn and its slot's check mark goes; nothing without a
  // claim.
  void DecClickCountAndRemoveCheckMark();
  // The slot's marker at the middle of the stack, `slot` x 20 design units
  // to the right, shown.
  void UpdateRequestItemPos(int slot);
  // Inside the stack's absolute rectangle: left and top edges in, right and
  // bottom edges out.
  bool CheckForCollision(const CV52::TPoint& point);

  CourseEnum mItemType = kCourseNone;
  int32_t mPlatesReady = 0;
  int32_t mPlatesAllowed = 2;
  std::array<TFoodRequestItem, kSlots> mSlots;
  int32_t mClaimed = 0;
};

class TItemTable : public TWeddingObject {
 public:
  static constexpr int kObjectType = 1304;
  static constexpr int kCourses = 3;
  static constexpr int kClaimAction = 1304;
  // The pigeons on the counter: no plate is claimed while they are there.
  static constexpr int kPigeonsEvent = 1000;
  static constexpr const char* kTableImage = "tables/tables_chef";
  // Where each stack stands on the counter, design units.
  static constexpr std::array<int, kCourses> COURSE_SERVING_X = {-5, 45, 100};
  static constexpr std::array<int, kCourses> COURSE_SERVING_Y = {-15, 70, 155};
  // Columns of a course's row of food files.
  enum EFoodFile : int32_t { kFullPlate = 0, kEmptyPlate = 1, kBubble = 2, kStack = 3, kFoodFiles = 4 };

  explicit TItemTable(int layer = 0);
  ~TItemTable() override;

  JX_CLASS_IDENTITY(TItemTable, TWeddingObject)

  static std::shared_ptr<TItemTable> Create(int layer);

  // The kind of a carried plate of the course (1, 2, 3; 9 for none), and
  // the course of a carried kind (kCourseNone for any other kind).
  static int GetCarriedItemType(CourseEnum course);
  static CourseEnum GetCourseForCarriedItem(int kind);

  // The counter's picture; the dinner stack holds three plates from one
  // plate upgrade, the appetizer stack too from two.
  void LoadFoodTable(int upgrade);
  // The stacks take their animations and plates, stand at their places
  // and join the counter with their slots' markers.
  void SetFoodFile(const CV52::str files[kCourses][kFoodFiles]);
  int GetNumPlatesAllowed() const;
  // The course whose stack holds plate place `slot` of the counter, the
  // stacks taken in order; kCourseNone past the last.
  CourseEnum GetCourseTypeForSlot(int slot) const;
  // The stack's absolute rectangle; `out` is left alone for a course that
  // has no stack.
  void GetObstacleRect(int course, CV52::TRect* out);
  // Forwarded to the course's stack; a course without a stack changes
  // nothing (and hands out nothing).
  void AddFood(CourseEnum course);
  std::shared_ptr<TRequestItem> RemoveFood(CourseEnum course);
  void DecClickCount(CourseEnum course);
  // The first stack under the point with a plate ready and unclaimed and
  // fewer than two claims, while the pigeons are away, that the level
  // accepts as the server's destination takes a claim: 1. Otherwise 0.
  int OnMouseDown(const CV52::TPoint& point) override;

  std::array<std::shared_ptr<TFoodItem>, kCourses> mFoodItems;
  CV52::str mFoodFiles[kCourses][kFoodFiles];
  int32_t mPlateUpgrade = 0;

 private:
  TFoodItem* Stack(int course) const;
};

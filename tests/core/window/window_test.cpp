/*
 * Checks the window base class through small trees of windows: ids and flags, creation by class
 * id, child order, hit testing, and the way mouse, focus and key events travel. Events go either
 * straight to a window's HandleEvent or through the window manager, and probe windows write what
 * reaches them into a log that is compared as a whole. The fixture resets the engine services
 * around each test. The id counter sWindowId is set by the tests that compare exact ids or flag
 * words, since a window's id also shows in its flags.
 */
#include <gtest/gtest.h>

#include "base/debug.h"
#include "core/window/window_support.h"

namespace jxtest {
namespace {

// Counts constructions, so that the registry test can tell that one CreateFromId call made exactly
// one object. The counter outlives the windows, so the test sets it to zero first.
int gMadeA = 0;
int gMadeB = 0;

// A window class with its own class id. Both kind checks fall back on TWindow::_IsKindOf, which is
// why a TKindA can be cast to TKindA and to TWindow but not to TModalWindow.
class TKindA : public TWindow {
 public:
  TKindA() { ++gMadeA; }
  static int ClassId() {
    // The function-local static registers the class on the first call; later calls return the same
    // id.
    static const int sId = TWindow::RegisterClass<TKindA>("TKindA");
    return sId;
  }
  const char* GetTypeName() const override { return "TKindA"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
};

// Has no ClassId of its own: it gets into the registry through the factory that the replacement
// test passes, and is recognised there by its type name.
class TKindB : public TWindow {
 public:
  TKindB() { ++gMadeB; }
  const char* GetTypeName() const override { return "TKindB"; }
};

using WindowBasics = WindowFixture;

TEST_F(WindowBasics, ConstructionGivesConsecutiveIdsTheDefaultFlagsAndAnEmptyWindow) {
  // Starting at 250 takes the eight windows across the step from 255 to 256. The top byte of the
  // flags is the low byte of the id: 250 gives 0xFA, 256 wraps to 0x00 and 257 gives 0x01, while
  // GetIdNumber keeps the full number.
  sWindowId = 250;
  const struct {
    int id;
    uint32_t flags;
  } kCases[] = {{250, 0xFA000300u}, {251, 0xFB000300u}, {252, 0xFC000300u}, {253, 0xFD000300u}, {254, 0xFE000300u},
                {255, 0xFF000300u}, {256, 0x00000300u}, {257, 0x01000300u}};
  for (const auto& c : kCases) {
    TWindow w;
    EXPECT_EQ(w.GetIdNumber(), c.id);
    EXPECT_EQ(w.GetFlags(), c.flags) << c.id;
    EXPECT_TRUE(w.GetName().empty());
    const TRect r = w.GetLocalRect();
    // The OR of the four edges is 0 only when every one of them is 0.
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  }
  sWindowId = 42;
  TWindow w42;
  // The id text is hexadecimal, padded with spaces to eight characters: 42 is 2a after six spaces.
  EXPECT_EQ(std::string(w42.GetID().get_utf8()), "      2a");
}

TEST_F(WindowBasics, SetFlagsKeepsTheUnchangeableBitsAndNamesThem) {
  // The id 0x17 makes the top byte of the flags easy to spot in the values below.
  sWindowId = 0x17;
  TWindow w;
  {
    TDbgCapture log;
    // Asking for 0 clears the default 0x300 but leaves the id byte, and the line names just the
    // bits that were refused: 17000000.
    w.SetFlags(0);
    EXPECT_EQ(w.GetFlags(), 0x17000000u);
    EXPECT_TRUE(log.Contains("will ignore your attempt to change these unchangeable flags: 17000000")) << log.Lines()[0];
  }
  {
    TDbgCapture log;
    // Of the requested 0x309, the bits 0x308 are taken and 0x1 is refused, so the window does not
    // become modal and the line names 00000001 alone.
    w.SetFlags(w.GetFlags() | 0x1 | 0x300 | 0x8);
    EXPECT_FALSE(w.IsModal());
    EXPECT_EQ(w.GetFlags(), 0x17000308u);
    EXPECT_EQ(log.Count("unchangeable flags: 00000001"), 1u);
  }
  {
    TDbgCapture log;
    w.SetFlags(w.GetFlags() | 0x8000);
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST_F(WindowBasics, TheRegistryGivesDistinctIdsMakesTheRightClassAndLetsANameBeReplaced) {
  std::vector<int> ids;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "TRegistryProbe" + std::to_string(i);
    ids.push_back(TClassRegistry::Register(name.c_str(), jxClassFamily<TWindow>(), nullptr));
  }
  // std::unique returns the end of the range only if no two neighbours are equal, and sorting
  // makes equal ids neighbours. The smallest id is above 0, so 0 can stand for no class, as in
  // CreateFromId(0) below.
  std::vector<int> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_GT(sorted.front(), 0);

  gMadeA = gMadeB = 0;
  std::unique_ptr<TWindow> a(TWindow::CreateFromId(TKindA::ClassId()));
  ASSERT_TRUE(a);
  EXPECT_EQ(gMadeA, 1);
  EXPECT_STREQ(a->GetTypeName(), "TKindA");
  EXPECT_EQ(TWindow::GetCast<TKindA>(a.get()), a.get());
  EXPECT_EQ(TWindow::GetCast<TWindow>(a.get()), a.get());
  EXPECT_EQ(TWindow::GetCast<TModalWindow>(a.get()), nullptr);
  // The cast gives the template a TWindow pointer to work with; a null pointer comes back as null.
  EXPECT_EQ(TWindow::GetCast<TKindA>(static_cast<TWindow*>(nullptr)), nullptr);
  // Classes without a factory, and ids of another family, make nothing.
  {
    TDbgCapture log;
    EXPECT_EQ(TWindow::CreateFromId(TModalWindow::ClassId()), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(TMessage::ClassId()), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(0), nullptr);
    // Three failed attempts, three lines: a failure returns null but is reported too.
    EXPECT_EQ(log.Count("TClassRegistry::Create"), 3u);
  }

  // The same name again with another class: the name stands for the new
  // class, the old one keeps its id.
  const int first = TClassRegistry::Register("TReplaced", jxClassFamily<TWindow>(), &jxDefaultFactory<TKindA>);
  // The same name with the same factory is no replacement, so the id stays the same. Only another
  // factory, as on the next line, gets a new id.
  EXPECT_EQ(TClassRegistry::Register("TReplaced", jxClassFamily<TWindow>(), &jxDefaultFactory<TKindA>), first);
  const int second = TClassRegistry::Register("TReplaced", jxClassFamily<TWindow>(), &jxDefaultFactory<TKindB>);
  EXPECT_NE(first, second);
  EXPECT_EQ(TClassRegistry::Find("TReplaced"), second);
  std::unique_ptr<TWindow> b(TWindow::CreateFromId(TClassRegistry::Find("TReplaced")));
  ASSERT_TRUE(b);
  EXPECT_STREQ(b->GetTypeName(), "TKindB");
  std::unique_ptr<TWindow> old(TWindow::CreateFromId(first));
  ASSERT_TRUE(old);
  EXPECT_STREQ(old->GetTypeName(), "TKindA");
}

TEST_F(WindowBasics, AdoptionKeepsOneEntryAndTheNewestChildIsOnTop) {
  std::vector<std::string> log;
  TWindow parent;
  parent.SetWindowSize(100, 100);
  TProbe* older = new TProbe(&log, "older", TRect(0, 0, 50, 50));
  TProbe* newer = new TProbe(&log, "newer", TRect(10, 10, 60, 60));
  EXPECT_TRUE(parent.AdoptChild(older, false));
  EXPECT_TRUE(parent.AdoptChild(newer, false));
  // Adopting a child again succeeds but neither adds a second entry nor brings it to the front:
  // newer is still child 0.
  EXPECT_TRUE(parent.AdoptChild(older, false));
  ASSERT_EQ(parent.GetChildCount(), 2);
  // Front first: the newest child is topmost (hit first, drawn last).
  EXPECT_EQ(parent.GetChild(0), newer);
  EXPECT_EQ(parent.ChildWindowFromPoint(TPoint(20, 20), 1), newer);
  EXPECT_EQ(parent.ChildWindowFromPoint(TPoint(5, 5), 1), older);
  // No child covers (90, 90), so the window that was asked is itself the answer.
  EXPECT_EQ(parent.ChildWindowFromPoint(TPoint(90, 90), 1), &parent);
  EXPECT_EQ(older->GetParent(), &parent);
  EXPECT_FALSE(parent.OrphanChild(&parent));
}

TEST_F(WindowBasics, DepthMoves) {
  struct SCase {
    const char* what;
    int mover;  // index into a, b, c, d (adopted in that order: front is d)
    TWindow::EDepth depth;
    int other;  // -1 none, 4 a window outside
    const char* order;  // front to back after the move
  };
  // Each case starts from the order "dcba", front to back. Moving d above a, for example, takes d
  // out, leaving "cba", and puts it just in front of a: "cbda".
  const SCase kCases[] = {
      {"to the back", 3, TWindow::kBottom, -1, "cbad"},
      {"to the front", 0, TWindow::kTop, -1, "adcb"},
      {"above a sibling", 3, TWindow::kAbove, 0, "cbda"},
      {"above a stranger goes to the back", 2, TWindow::kAbove, 4, "dbac"},
      {"one step forward", 1, TWindow::kForward, -1, "dbca"},
      {"forward at the front stays", 3, TWindow::kForward, -1, "dcba"},
      {"one step back", 2, TWindow::kBackward, -1, "dbca"},
      {"back at the back stays", 0, TWindow::kBackward, -1, "dcba"},
  };
  for (const SCase& c : kCases) {
    TWindow parent;
    TWindow stranger;
    TWindow* kids[4];
    for (int i = 0; i < 4; ++i) {
      kids[i] = new TWindow();
      // The name is built from a character code, so the children are called a to d and the names
      // can be strung together as the order.
      kids[i]->SetName(str(static_cast<int>('a' + i)));
      parent.AdoptChild(kids[i], false);
    }
    TWindow* other = c.other < 0 ? nullptr : c.other == 4 ? &stranger : kids[c.other];
    // SetWindowDepth has two forms: given a window it places the mover above that window, given an
    // EDepth value it makes the move that the value names.
    if (c.depth == TWindow::kAbove)
      kids[c.mover]->SetWindowDepth(other);
    else
      kids[c.mover]->SetWindowDepth(c.depth);
    std::string order;
    for (int i = 0; i < parent.GetChildCount(); ++i) order += parent.GetChild(i)->GetName().get_utf8();
    EXPECT_EQ(order, c.order) << c.what;
  }
}

TEST_F(WindowBasics, FitToChildrenGrowsButNeverShrinks) {
  TWindow parent;
  parent.SetWindowSize(100, 80);
  TWindow* inside = new TWindow();
  inside->SetWindowPos(10, 10);
  inside->SetWindowSize(20, 20);
  parent.AdoptChild(inside, false);
  parent.FitToChildren();
  EXPECT_EQ(parent.GetWindowWidth(), 100);
  EXPECT_EQ(parent.GetWindowHeight(), 80);
  TWindow* wide = new TWindow();
  wide->SetWindowPos(90, 5);
  // The child reaches from x = 90 to 130 and from y = 5 to 15, so the width grows to 130 while the
  // height of 80 already holds it.
  wide->SetWindowSize(40, 10);
  parent.AdoptChild(wide, false);
  parent.FitToChildren();
  EXPECT_EQ(parent.GetWindowWidth(), 130);
  EXPECT_EQ(parent.GetWindowHeight(), 80);
}

TEST_F(WindowBasics, ConstructionErrorLinesAreWrittenOncePerWindow) {
  TWindow a;
  TWindow b;
  a.SetName(str("a"));
  // The two pending flags are set by hand to make both windows look unfinished. The capture starts
  // afterwards, so it holds what the lookups write.
  for (TWindow* w : {&a, &b}) w->SetFlags(w->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
  TDbgCapture log;
  for (int i = 0; i < 3; ++i) {
    a.ChildWindowFromPoint(TPoint(0, 0), -1);
    b.ChildWindowFromPoint(TPoint(0, 0), -1);
  }
  // Three rounds over two windows make six lookups, yet each message appears twice: once for a and
  // once for b.
  EXPECT_EQ(log.Count("being used before TWindow::Init() was called"), 2u);
  EXPECT_EQ(log.Count("being used before TWindow::PostChildrenInit() was called"), 2u);
  EXPECT_TRUE(log.Contains("ERROR: TWindow[a]["));
}

TEST_F(WindowBasics, HitTestingEdgesAndHiddenOrDisabledAncestors) {
  // Edges: left and top inside, right and bottom outside.
  TWindow parent;
  parent.SetWindowSize(100, 100);
  TWindow* child = new TWindow();
  child->SetWindowPos(10, 20);
  child->SetWindowSize(30, 40);
  parent.AdoptChild(child, false);
  // The child covers x from 10 to 39 and y from 20 to 59. The first two points are its corners;
  // the other four each lie one step past one edge.
  const struct {
    int x, y;
    bool hit;
  } kEdges[] = {{10, 20, true}, {39, 59, true}, {40, 30, false}, {20, 60, false}, {9, 30, false}, {20, 19, false}};
  for (const auto& e : kEdges)
    EXPECT_EQ(parent.ChildWindowFromPoint(TPoint(e.x, e.y), -1) == child, e.hit) << e.x << "," << e.y;

  // screen > outer (plain) > dialog (modal) > box (plain) > leaf
  struct SCase {
    const char* what;
    int which;  // 0 outer, 1 box
    uint32_t clear;
    bool leafHit;
  };
  const SCase kCases[] = {
      {"all shown", -1, 0, true},
      {"box hidden", 1, TWindow::kVisible, false},
      {"box disabled", 1, TWindow::kEnabled, false},
      {"outer disabled above the modal", 0, TWindow::kEnabled, true},
      {"outer hidden above the modal", 0, TWindow::kVisible, true},
  };
  for (const SCase& c : kCases) {
    TWindow outer;
    outer.SetWindowSize(200, 200);
    TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
    outer.AdoptChild(dialog, false);
    TWindow* box = new TWindow();
    box->SetWindowSize(100, 100);
    dialog->AdoptChild(box, false);
    TWindow* leaf = new TWindow();
    leaf->SetWindowSize(50, 50);
    box->AdoptChild(leaf, false);
    if (c.which == 0) outer.SetFlags(outer.GetFlags() & ~c.clear);
    if (c.which == 1) box->SetFlags(box->GetFlags() & ~c.clear);
    // The lookup starts at the dialog, so the flags of outer, above it, make no difference. Hiding
    // or disabling box, which lies between the dialog and the leaf, takes the leaf out of reach.
    EXPECT_EQ(dialog->ChildWindowFromPoint(TPoint(10, 10), -1) == leaf, c.leafHit) << c.what;
  }
}

TEST_F(WindowBasics, AnUntakenMouseDownFallsThroughToTheSiblingBelowThenParentsAndStopsAtTheModal) {
  std::vector<std::string> log;
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  // This dialog is not handed to the window manager, so the test owns it. The log is declared
  // earlier and is therefore destroyed after the dialog, which matters because the probes keep a
  // pointer to it.
  std::unique_ptr<TModalWindow> own(dialog);
  TProbe* panel = new TProbe(&log, "panel", TRect(10, 10, 190, 190));
  dialog->AdoptChild(panel, false);
  TProbe* below = new TProbe(&log, "below", TRect(0, 0, 100, 100));
  panel->AdoptChild(below, false);
  TProbe* belowInner = new TProbe(&log, "belowInner", TRect(20, 20, 80, 80));
  below->AdoptChild(belowInner, false);
  TProbe* top = new TProbe(&log, "top", TRect(30, 30, 60, 60));
  panel->AdoptChild(top, false);

  struct SCase {
    const char* taker;
    std::vector<std::string> expected;
  };
  const SCase kCases[] = {
      // Point (50, 50) of the dialog: top at (10,10), then the deepest
      // window of the sibling below (belowInner at (20,20)), then up.
      {"", {"top down 10,10", "belowInner down 20,20", "below down 40,40", "panel down 40,40"}},
      {"belowInner", {"top down 10,10", "belowInner down 20,20"}},
      {"panel", {"top down 10,10", "belowInner down 20,20", "below down 40,40", "panel down 40,40"}},
  };
  for (const SCase& c : kCases) {
    log.clear();
    // At most one probe takes the event; the empty name of the first case matches none of them.
    for (TProbe* p : {panel, below, belowInner, top}) p->mTakeDown = std::string(p->GetName().get_utf8()) == c.taker;
    TWindow* hit = dialog->ChildWindowFromPoint(TPoint(50, 50), -1);
    ASSERT_EQ(hit, top);
    // The event carries coordinates local to the window that was hit: (50, 50) in the dialog is
    // (40, 40) in panel and (10, 10) in top. Each window further along gets the point in its own
    // coordinates.
    TEvent e = MouseEvent(TEvent::kMouseDownEvent, 10, 10);
    const bool taken = hit->HandleEvent(&e, false);
    // With "panel" as the taker the log is the same as with no taker, so only the returned value
    // tells those two cases apart.
    EXPECT_EQ(taken, *c.taker != 0);
    EXPECT_EQ(log, c.expected) << c.taker;
  }
}

// A window that can hold the focus and counts how often it gets it, so that a repeated focus
// change to the same window would show.
class TFocusable : public TWindow {
 public:
  TFocusable() { SetConstructionFlags(kFocusable); }
  void OnSetFocus(TWindow* previous) override {
    (void)previous;
    ++mFocused;
  }
  int mFocused = 0;
};

TEST_F(WindowBasics, AMouseDownMovesTheFocusToTheNearestFocusableActiveWindow) {
  MakeScreen(200, 200);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TFocusable* edit = new TFocusable();
  edit->SetWindowSize(100, 100);
  dialog->AdoptChild(edit, false);
  TWindow* inner = new TWindow();
  inner->SetWindowSize(50, 50);
  // The inner window has no focusable flag, so a click on it has to look upwards and finds edit.
  edit->AdoptChild(inner, false);

  TEvent e = MouseEvent(TEvent::kMouseDownEvent, 5, 5);
  EXPECT_TRUE(inner->HandleEvent(&e, false));  // the focus moved: taken
  EXPECT_EQ(mWm->GetFocus(), edit);
  EXPECT_EQ(edit->mFocused, 1);
  EXPECT_FALSE(inner->HandleEvent(&e, false));  // already focused: not taken
  EXPECT_EQ(edit->mFocused, 1);
  // Moves the focus away from edit, so that the next two calls would visibly bring it back if they
  // changed it.
  mWm->SetFocus(dialog);
  EXPECT_FALSE(inner->HandleEvent(&e, true));  // skipFocus
  EXPECT_EQ(mWm->GetFocus(), dialog);
  edit->SetFlags(edit->GetFlags() & ~TWindow::kEnabled);  // not active: no focus
  EXPECT_FALSE(inner->HandleEvent(&e, false));
  EXPECT_EQ(mWm->GetFocus(), dialog);
}

TEST_F(WindowBasics, ACharacterRightAfterAHotkeyIsSwallowedOnce) {
  std::vector<std::string> log;
  MakeScreen(100, 100);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 100, 100));
  mWm->PushModal(dialog);
  TProbe* field = new TProbe(&log, "field", TRect(0, 0, 100, 100));
  dialog->AdoptChild(field, false);
  mWm->SetFocus(field);
  // The dialog has no button called "save", so the hotkey is recognised but ends in the error line
  // expected below. The next character is to be ignored all the same.
  dialog->AddHotkey(str("ctrl-s"), str("save"));

  TEvent down(TEvent::kKeyDownEvent, 's');
  down.modifiers = TEvent::kControlModifier;
  {
    TDbgCapture errors;
    mWm->HandleEvent(&down);
    EXPECT_TRUE(errors.Contains("ERROR: Hot key button not found. Button:'save'"));
  }
  EXPECT_TRUE(jxGetIgnoreNextChar());
  TEvent ch(TEvent::kCharEvent, 's');
  // The same character event is sent twice: the first is dropped and uses up the flag, the second
  // reaches the focused field.
  mWm->HandleEvent(&ch);
  EXPECT_TRUE(log.empty());
  mWm->HandleEvent(&ch);
  EXPECT_EQ(log, std::vector<std::string>{"field char s"});
}

}  // namespace
}  // namespace jxtest

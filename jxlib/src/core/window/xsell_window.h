// The cross-sell panel: advertises other games. Up to seven entries, each a
// description that ends in an underlined link, a link to a web site and two
// free text lines, read from an XML file ("xsell/xsell.xml" unless the style
// names another). The script that builds the panel lays out its children
// (texts, buttons, logos); the panel finds them by name, fills them and
// centres the buttons and logos on the positions the script gave them.
//
// Each panel defines two Lua globals on the window script's state, bound to
// it while it lives: SetupXSell() fills the children from the file, and
// LaunchGameLink(index) opens the site (0) or entry 1 to 7 in the browser.
// A panel made later takes them over; once their panel is gone they do
// nothing but log a line.
//
// The file: root "xsell"; "gameinfo" children (the first seven count) with
// "description", "linktext", "color" (RRGGBB) and "link"; "sitelink" with
// "link"; "centertext" with "text1" and "text2".
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "base/str.h"
#include "core/window/window.h"

class TiXmlElement;

namespace CV52 {

class TXSellWindow : public TWindow {
 public:
  static const int kGameLinks = 7;

  TXSellWindow();
  ~TXSellWindow() override;

  JX_CLASS_IDENTITY(TXSellWindow, TWindow)
  // Style keys: "config" (the file SetupXSell reads), "autoexpand" (the
  // centring reads the children's positions in their parents' coordinates).
  // Does not read the file.
  void Init(TWindowStyle& style) override;

  // Reads the file, fills the entries and the centre texts, hides the
  // entries beyond the last and the site control without a site link, and
  // centres the buttons and logos. Each call repeats every step.
  void SetupXSell();
  // What a file's tree says (its "xsell" root, or null): the entry texts
  // with their link markup, the links, the site link and the centre texts.
  // `path` names the file in the one line about entries beyond the seventh.
  struct SEntries {
    int mCount = 0;
    str mTexts[kGameLinks];
    str mLinks[kGameLinks];
    bool mHasSite = false;
    str mSiteLink;
    bool mHasCentre = false;
    str mCentre[2];
  };
  static SEntries ReadEntries(const TiXmlElement* root, const str& path);
  // Opens the site link (0) or game link 1 to 7 through the browser opening,
  // an empty one too; any other index does nothing but log a line.
  void LaunchGameLink(int index);

 private:
  void HideChild(const str& name);
  void CentreChild(const str& name);

  str mGameLinks[kGameLinks];
  str mSiteLink;
  str mConfigPath;
  bool mAutoExpand = false;
  TLiveness mLiveness;
};

}  // namespace CV52

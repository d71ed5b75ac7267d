#include "core/window/xsell_window.h"

#include "core/debug.h"
#include "core/file/file.h"
#include "core/services.h"
#include "core/text/text_state.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "core/xml.h"

namespace CV52 {

namespace {

const char kDefaultConfigPath[] = "xsell/xsell.xml";
const char kDefaultLinkColour[] = "003cff";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of an attribute; an absent one reads as empty.
str Attribute(const TiXmlElement* element, const char* name) {
  const char* value = element ? element->Attribute(name) : nullptr;
  return value ? str(value) : str();
}

// The colour goes inside a quoted attribute of the markup, so only six hex
// digits are let through: anything else could close the quote.
str LinkColour(const str& colour) {
  if (colour.bytes() != 6) return str(kDefaultLinkColour);
  const char* s = colour.get_utf8();
  for (int i = 0; i < 6; ++i)
    if (!IsHexDigit(s[i])) return str(kDefaultLinkColour);
  return colour;
}

// The description and, when there is link text, an underlined link in the
// colour that names the entry's button, so a tap on it presses the button.
// The file's texts are escaped: they come from downloads and may hold "<".
str EntryText(const TiXmlElement* info, int entry) {
  str text = jxEscapeTextMarkup(Attribute(info, "description"));
  const str linkText = Attribute(info, "linktext");
  if (linkText.empty()) return text;
  text += " <u><font color=\"";
  text += LinkColour(Attribute(info, "color"));
  text += "\"><a id='";
  text += str::getFormatted("xsellbutton%d", entry);
  text += "'>";
  text += jxEscapeTextMarkup(linkText);
  text += "</a></font></u>";
  return text;
}

}  // namespace

TXSellWindow::TXSellWindow() : mConfigPath(kDefaultConfigPath) {
  TWindowManager* wm = TWindowManager::GetInstance();
  TWindowScript* script = wm ? wm->GetScript() : nullptr;
  lua_State* L = script ? script->GetOwnState() : nullptr;
  if (!L) {
    jxWriteDbg("TXSellWindow: no window script; SetupXSell and LaunchGameLink are not defined");
    return;
  }
  jxLuaBind(L, "SetupXSell", this, &TXSellWindow::SetupXSell, mLiveness.Token());
  jxLuaBind(L, "LaunchGameLink", this, &TXSellWindow::LaunchGameLink, mLiveness.Token());
}

TXSellWindow::~TXSellWindow() = default;

void TXSellWindow::Init(TWindowStyle& style) {
  TWindow::Init(style);
  mConfigPath = style.GetString(str("config"), str(kDefaultConfigPath));
  mAutoExpand = style.GetBool(str("autoexpand"), false);
}

void TXSellWindow::HideChild(const str& name) {
  if (TWindow* child = GetChildWindow(name, -1)) child->SetFlags(child->GetFlags() & ~kVisible);
}

void TXSellWindow::CentreChild(const str& name) {
  TWindow* child = GetChildWindow(name, -1);
  if (!child) return;
  TRect r;
  child->GetWindowRect(&r);
  if (mAutoExpand)
    if (TWindow* parent = child->GetParent()) {
      TPoint topLeft(r.left, r.top);
      TPoint bottomRight(r.right, r.bottom);
      parent->ScreenToClient(&topLeft);
      parent->ScreenToClient(&bottomRight);
      r = TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
  // The position the script gave becomes the centre.
  child->SetWindowPos(r.left - (r.right - r.left) / 2, r.top - (r.bottom - r.top) / 2);
}

void TXSellWindow::SetupXSell() {
  TXmlDocument doc;
  const bool loaded = doc.LoadFile(mConfigPath);
  const TiXmlElement* root = loaded ? doc.FirstChildElement("xsell") : nullptr;
  // A file that does not parse was reported by the reader, with its place.
  if (loaded && !root)
    jxWriteDbg(str::getFormatted("TXSellWindow::SetupXSell: %s has no \"xsell\" root element; every entry is hidden",
                                 mConfigPath));
  else if (!loaded && !TFile::Exists(mConfigPath))
    jxWriteDbg(str::getFormatted("TXSellWindow::SetupXSell: %s not found; every entry is hidden", mConfigPath));

  int entries = 0;
  if (root) {
    for (const TiXmlElement* info = root->FirstChildElement("gameinfo"); info;
         info = info->NextSiblingElement("gameinfo")) {
      // The panel has seven places; later entries are ignored.
      if (entries == kGameLinks) {
        jxWriteDbg(str::getFormatted("TXSellWindow::SetupXSell: %s has more than %d \"gameinfo\" entries; the rest "
                                     "are ignored",
                                     mConfigPath, kGameLinks));
        break;
      }
      ++entries;
      if (TText* text = GetCast<TText>(GetChildWindow(str::getFormatted("descrip%d", entries), -1)))
        text->SetText(EntryText(info, entries));
      mGameLinks[entries - 1] = Attribute(info, "link");
    }
    if (const TiXmlElement* site = root->FirstChildElement("sitelink"))
      mSiteLink = Attribute(site, "link");
    else
      HideChild(str("gamesite"));
    if (const TiXmlElement* centre = root->FirstChildElement("centertext")) {
      if (TText* text = GetCast<TText>(GetChildWindow(str("centertext1"), -1)))
        text->SetText(Attribute(centre, "text1"));
      if (TText* text = GetCast<TText>(GetChildWindow(str("centertext2"), -1)))
        text->SetText(Attribute(centre, "text2"));
    }
  }

  for (int k = entries + 1; k <= kGameLinks + 1; ++k) {
    HideChild(str::getFormatted("descrip%d", k));
    HideChild(str::getFormatted("xsellbutton%d", k));
  }

  for (int k = 1; k <= kGameLinks; ++k) CentreChild(str::getFormatted("xsellbutton%d", k));
  CentreChild(str("sitelogo"));
  CentreChild(str("vantrellogo"));
  CentreChild(str("gamesite"));
}

void TXSellWindow::LaunchGameLink(int index) {
  if (index < 0 || index > kGameLinks) {
    jxWriteDbg(str::getFormatted("TXSellWindow::LaunchGameLink: no link %d (0 is the site, 1 to %d the games)", index,
                                 kGameLinks));
    return;
  }
  // The browser opening checks the scheme, and reports an empty or refused
  // address as a failed connection.
  TEngineServices::Get().OpenBrowser(index == 0 ? mSiteLink : mGameLinks[index - 1]);
}

}  // namespace CV52

#include "core/window/xsell_window.h"

#include "base/debug.h"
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

bool IsHexChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
    if (!IsHexChar(s[i])) return str(kDefaultLinkColour);
  return colour;
}

// A text that ends inside a character (its last lead byte promises bytes
// that are not there) would take the first bytes of what follows it, the
// markup the panel adds, as that character's: such a tail is cut.
str WholeCharacters(const str& text) {
  const char* s = text.get_utf8();
  const char* last = s;
  const char* p = s;
  while (*p) {
    last = p;
    p = jx_utf8::next_char(p);
  }
  if (p == s || p - last >= jx_utf8::sizeof_utf8_char(last)) return text;
  return str(s, static_cast<unsigned long>(last - s));
}

// The description and, when there is link text, an underlined link in the
// colour that names the entry's button, so a tap on it presses the button.
// The file's texts are escaped: they come from downloads and may hold "<".
str EntryText(const TiXmlElement* info, int entry) {
  str text = jxEscapeTextMarkup(WholeCharacters(Attribute(info, "description")));
  const str linkText = WholeCharacters(Attribute(info, "linktext"));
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
  lua_State* L = jxWindowScriptState();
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

TXSellWindow::SEntries TXSellWindow::ReadEntries(const TiXmlElement* root, const str& path) {
  SEntries out;
  if (!root) return out;
  for (const TiXmlElement* info = root->FirstChildElement("gameinfo"); info;
       info = info->NextSiblingElement("gameinfo")) {
    // The panel has seven places; later entries are ignored.
    if (out.mCount == kGameLinks) {
      jxWriteDbg(str::getFormatted(
          "TXSellWindow::SetupXSell: %s has more than %d \"gameinfo\" entries; the rest are ignored", path,
          kGameLinks));
      break;
    }
    out.mTexts[out.mCount] = EntryText(info, out.mCount + 1);
    out.mLinks[out.mCount] = Attribute(info, "link");
    ++out.mCount;
  }
  if (const TiXmlElement* site = root->FirstChildElement("sitelink")) {
    out.mHasSite = true;
    out.mSiteLink = Attribute(site, "link");
  }
  if (const TiXmlElement* centre = root->FirstChildElement("centertext")) {
    out.mHasCentre = true;
    out.mCentre[0] = Attribute(centre, "text1");
    out.mCentre[1] = Attribute(centre, "text2");
  }
  return out;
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

  const SEntries read = ReadEntries(root, mConfigPath);
  for (int k = 1; k <= read.mCount; ++k) {
    if (TText* text = GetCast<TText>(GetChildWindow(str::getFormatted("descrip%d", k), -1)))
      text->SetText(read.mTexts[k - 1]);
    mGameLinks[k - 1] = read.mLinks[k - 1];
  }
  if (root) {
    if (read.mHasSite)
      mSiteLink = read.mSiteLink;
    else
      HideChild(str("gamesite"));
    if (read.mHasCentre)
      for (int k = 0; k < 2; ++k)
        if (TText* text = GetCast<TText>(GetChildWindow(str::getFormatted("centertext%d", k + 1), -1)))
          text->SetText(read.mCentre[k]);
  }

  for (int k = read.mCount + 1; k <= kGameLinks + 1; ++k) {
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

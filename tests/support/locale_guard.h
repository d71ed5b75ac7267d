// Switches a locale category to one whose decimal point is a comma for the
// life of the guard, so tests can prove that numbers ignore the locale.
#pragma once

#include <clocale>
#include <string>

class TDecimalCommaLocale {
 public:
  explicit TDecimalCommaLocale(int category) : mCategory(category) {
    const char* old = std::setlocale(category, nullptr);
    mSaved = old ? old : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
      if (std::setlocale(category, name) && std::localeconv()->decimal_point[0] == ',') {
        mActive = true;
        break;
      }
    }
  }
  ~TDecimalCommaLocale() { std::setlocale(mCategory, mSaved.c_str()); }
  // False when the machine has no such locale (tools/install-deps makes one).
  bool Active() const { return mActive; }

 private:
  int mCategory;
  std::string mSaved;
  bool mActive = false;
};

// Number parsing and printing in the C locale, whatever locale the process
// has chosen: stored files and protocols always use '.' as decimal point.
#pragma once

#include <locale.h>

namespace CV52 {

// The process-wide C locale object, for the *_l functions.
locale_t jxCLocale();

// Makes the calling thread use the C locale for as long as it lives.
class TCLocaleScope {
 public:
  TCLocaleScope() : mOld(uselocale(jxCLocale())) {}
  ~TCLocaleScope() { uselocale(mOld); }
  TCLocaleScope(const TCLocaleScope&) = delete;
  TCLocaleScope& operator=(const TCLocaleScope&) = delete;

 private:
  locale_t mOld;
};

}  // namespace CV52

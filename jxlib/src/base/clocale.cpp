#include "base/clocale.h"

#include <cstdlib>

namespace CV52 {

locale_t jxCLocale() {
  static const locale_t sLocale = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (!l) std::abort();  // the C locale always exists; without it nothing can be parsed
    return l;
  }();
  return sLocale;
}

}  // namespace CV52

#include "mobile/system/prefsholder.h"

#include <memory>

TPrefsHolder* TPrefsHolder::Create(CV52::TPrefsBase* prefs) {
  static const std::unique_ptr<TPrefsHolder> sHolder(new TPrefsHolder(prefs));
  return sHolder.get();
}

// The asset loader: runs a small Lua asset list (a script) that names the assets a
// screen keeps ready, turns its masks into resource names (with the support
// chunk "assetloadersupport.lua", Lua source beside this file), creates every
// named asset through the asset manager and holds it until the loader goes.
// Assets are created without their data; each reads its file at first use.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/asset.h"
#include "core/lua/binding.h"
#include "base/str.h"

namespace CV52 {

class TAssetLoaderData {
 public:
  // Creates the assets of the pending set (see TAssetLoader::StartLoading).
  void StartLoading();

  // Name prefix -> flag text, in byte order.
  std::map<str, str> mFlags;
  // Resource names to load, each possibly with "?" flags appended.
  std::set<str> mPending;
  // The assets made so far, in creation order.
  std::vector<std::shared_ptr<TAsset>> mLoaded;
};

class TAssetLoader {
 public:
  TAssetLoader();
  virtual ~TAssetLoader();
  TAssetLoader(const TAssetLoader&) = delete;
  TAssetLoader& operator=(const TAssetLoader&) = delete;

  // The next resource key after `cursor` below `folder`, or "" at the end.
  virtual str GetNextFile(const str& folder, const str& cursor, bool subfolders);

  // Runs the asset list in a Lua state of its own with the globals _AddFiles,
  // SetFlags, Start and GetNextFile bound to this loader, after the support
  // chunk; then, unless `tableName` is empty, hands the global table of that
  // name to Load. False when the file does not run or the table is missing;
  // what the list added before failing stays pending.
  bool LoadSpec(const str& listFile, const str& tableName);
  // Prunes the names covered by a pending animation description ("x.xml"
  // drops every other name that begins with "x"), then creates each pending
  // name's asset, logging "TAssetLoader Failed to load %s" for one that does
  // not load, and empties the pending set.
  void StartLoading();
  // Adds (or with `exclude` removes) every key GetNextFile yields for the
  // name. Answers 0.
  int AddFiles(const str& name, bool exclude, bool subfolders);
  void SetFlags(const str& prefix, const str& flags);
  // The name with the flags of every prefix in the flag table that begins it
  // (a prefix equal to the whole name excepted), longest prefix first: "?"
  // before the first, "," before the others.
  str AppendFlags(const str& name) const;
  // The file's size in bytes, 0 when it cannot be opened.
  int GetSize(const str& name);

  const TAssetLoaderData& GetData() const { return *mData; }

 private:
  std::unique_ptr<TAssetLoaderData> mData;
  TLiveness mLiveness;
};

}  // namespace CV52

// A played user folder, faults done to its store files, and the promise a
// start must keep whatever the faults and the key: under another key it is
// refused with every file as it was, or it is a first start where nothing
// could tell; under the right key every player value and score row that
// still deciphers somewhere comes back, and no damaged file is lost. The
// property test and the user-folder fuzz target share it; what deciphers is
// worked out from the format and the faults alone, not by the stores' code.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/byteorder.h"
#include "core/config.h"
#include "core/encrypt.h"
#include "core/hiscores/jxhiscores.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "core/storejudge.h"

namespace jxstorefaults {

using CV52::str;

// The four store files of a user folder.
inline const std::vector<std::string>& StoreFileNames() {
  static const std::vector<std::string> kNames = {"prefs.dat", "prefs.dat.bak", "hiscore.dat", "hiscore.dat.bak"};
  return kNames;
}

enum class EFault { kWhole, kMissing, kEmpty, kCut, kFlip, kZeroRun, kZeros, kOnes, kForeign, kRandom, kCount };
inline const char* FaultName(EFault fault) {
  static const char* const kNames[] = {"whole",     "missing",  "empty",         "cut",         "one byte flipped",
                                       "16 bytes zeroed", "all zeros", "all 0xFF", "another key's", "random bytes"};
  return kNames[static_cast<int>(fault)];
}

// A file as the faults left it, and which of its original bytes are still
// there as written.
struct SFaultedFile {
  EFault fault = EFault::kWhole;
  bool present = true;
  std::string bytes;
  std::vector<bool> intact;
  // Bytes that decipher under no part of the key: what proves a key wrong.
  bool foreign = false;
};

// `a` and `b` place the fault (an offset, a length, a byte): random in the
// property test, the input's in the fuzz target.
inline SFaultedFile ApplyFault(const std::string& original, const std::string& foreign, EFault fault, uint32_t a,
                               uint32_t b) {
  SFaultedFile out;
  out.fault = fault;
  out.bytes = original;
  out.intact.assign(original.size(), true);
  const size_t size = original.size();
  switch (fault) {
    case EFault::kWhole: break;
    case EFault::kMissing: out.present = false; [[fallthrough]];
    case EFault::kEmpty:
      out.bytes.clear();
      out.intact.assign(size, false);
      break;
    case EFault::kCut: {
      const size_t length = 1 + a % (size - 1);
      out.bytes.resize(length);
      for (size_t i = length; i < size; ++i) out.intact[i] = false;
      break;
    }
    case EFault::kFlip: {
      const size_t at = a % size;
      out.bytes[at] = static_cast<char>(out.bytes[at] ^ (1 + b % 255));
      out.intact[at] = false;
      break;
    }
    case EFault::kZeroRun: {
      const size_t at = a % (size - 15);
      for (size_t i = at; i < at + 16; ++i) {
        out.intact[i] = out.bytes[i] == 0;
        out.bytes[i] = 0;
      }
      break;
    }
    case EFault::kZeros:
    case EFault::kOnes:
      out.bytes.assign(size, fault == EFault::kZeros ? '\0' : '\xFF');
      out.intact.assign(size, false);
      break;
    case EFault::kForeign:
      out.bytes = foreign;
      out.intact.assign(size, false);
      out.foreign = true;
      break;
    case EFault::kRandom: {
      uint32_t state = a ^ (b << 16) ^ 0x9E3779B9u;
      for (char& c : out.bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
      out.intact.assign(size, false);
      out.foreign = true;
      break;
    }
    case EFault::kCount: break;
  }
  return out;
}

inline bool Intact(const SFaultedFile& file, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (i >= file.intact.size() || !file.intact[i]) return false;
  return true;
}

// A value of a preference store as written: its chunk, its profile.
struct SStoreValue {
  size_t at = 0;
  size_t end = 0;
  int32_t profile = 0;
  std::string name;
  std::string value;
};

// With `anyTag` every chunk of whole blocks is tried as a value chunk, as a
// reader tells a garbled tag by the chunk's shape.
inline std::vector<SStoreValue> StoreValues(const CV52::TEncrypt& cipher, const std::string& file,
                                            std::vector<size_t>* headers = nullptr, bool anyTag = false) {
  std::vector<SStoreValue> out;
  int32_t profile = -1;
  for (size_t at = 0; at + 8 <= file.size();) {
    const std::string tag = file.substr(at, 4);
    const size_t length = CV52::ReadLe32(file.data() + at + 4);
    if (length > file.size() - at - 8) break;
    if (headers) headers->push_back(at);
    if (tag == "USER" && length >= 2) profile = static_cast<int32_t>(CV52::ReadLe16(file.data() + at + 8)) - 1;
    if ((tag == "KVPR" || (anyTag && tag != "USER")) && length % 8 == 0 && length >= 8) {
      std::string plain(length, '\0');
      cipher.DecryptBlocks(file.data() + at + 8, length, plain.data());
      const int64_t plainBytes =
          CV52::TBlowfish::PlainLength(reinterpret_cast<const uint8_t*>(plain.data()) + length - 8, length);
      if (plainBytes >= 3) {
        plain.resize(static_cast<size_t>(plainBytes));
        const size_t n = CV52::ReadLe16(plain.data());
        if (n >= 1 && plain.size() >= n + 2)
          out.push_back({at, at + 8 + length, profile, plain.substr(2, n - 1), plain.substr(2 + n)});
      }
    }
    if (length == 0) break;
    at += 8 + length;
  }
  return out;
}

using TValueKey = std::pair<int32_t, std::string>;

// The values of a faulted store that must come back: each whose chunk is as
// written, behind a chunk frame whose lengths are as written. Into
// `allowed` go those and what a chunk garbled before its last block
// deciphers to (the format has no check that could tell).
inline void StoreValuesThatDecipher(const CV52::TEncrypt& cipher, const std::string& original,
                                    const SFaultedFile& file, std::map<TValueKey, std::string>* must,
                                    std::map<TValueKey, std::set<std::string>>* allowed) {
  if (file.foreign) return;
  std::vector<size_t> headers;
  for (const SStoreValue& v : StoreValues(cipher, original, &headers)) {
    bool frame = true;
    for (const size_t h : headers)
      if (h < v.at && !Intact(file, h + 4, h + 8)) frame = false;
    if (frame && Intact(file, v.at, v.end)) {
      (*must)[{v.profile, v.name}] = v.value;
      (*allowed)[{v.profile, v.name}].insert(v.value);
    }
  }
  if (file.bytes.size() == original.size())
    for (const SStoreValue& v : StoreValues(cipher, file.bytes, nullptr, true))
      (*allowed)[{v.profile, v.name}].insert(v.value);
}

// The rows of a faulted score file that must come back: each whose line,
// and its table's line, lie in blocks as written, with no run of two
// garbled blocks between them (which could hide where one table ends and
// the next begins). Rows are "name score" of the table `table`.
inline std::set<std::string> ScoreRowsThatDecipher(const CV52::TEncrypt& cipher, const std::string& original,
                                                   const SFaultedFile& file, const std::string& table) {
  std::set<std::string> out;
  if (file.foreign || !file.present || file.bytes.empty() || original.size() < 16) return out;
  std::string plain(original.size() - 8, '\0');
  cipher.DecryptBlocks(original.data(), plain.size(), plain.data());
  const size_t opener = plain.find("<score name=\"" + table + "\">");
  if (opener == std::string::npos || opener == 0) return out;
  const size_t tableFrom = opener - 1;
  const size_t tableTo = plain.find('\n', opener) + 1;
  const size_t tableEnd = plain.find("</score>", opener);
  // The blocks a reader has: the last whole block of a file of whole blocks
  // is taken for its check block.
  size_t blocks = file.bytes.size() / 8;
  if (file.bytes.size() % 8 == 0 && blocks > 0) blocks -= 1;
  auto blockIntact = [&](size_t b) { return b < blocks && Intact(file, b * 8, b * 8 + 8); };
  auto spanIntact = [&](size_t from, size_t to) {
    for (size_t b = from / 8; b <= (to - 1) / 8; ++b)
      if (!blockIntact(b)) return false;
    return true;
  };
  for (size_t at = plain.find("<row ", tableTo); at != std::string::npos && at < tableEnd;
       at = plain.find("<row ", at + 1)) {
    const size_t from = plain.rfind('\n', at);
    const size_t to = plain.find('\n', at) + 1;
    if (!spanIntact(from, to) || !spanIntact(tableFrom, tableTo)) continue;
    bool run = false;
    for (size_t b = tableTo / 8; b < from / 8 && !run; ++b) run = !blockIntact(b) && !blockIntact(b + 1);
    if (run) continue;
    const size_t name = plain.find("name=\"", at) + 6;
    const size_t score = plain.find("score=\"", at) + 7;
    out.insert(plain.substr(name, plain.find('"', name) - name) + " " +
               plain.substr(score, plain.find('"', score) - score));
  }
  return out;
}

// "name score" of each row of a table.
inline std::set<std::string> TableRows(const CV52::TJxHiscores& scores, const char* table) {
  std::set<std::string> rows;
  const auto& tables = scores.GetData().mLocalTables;
  const auto it = tables.find(str(table));
  if (it == tables.end()) return rows;
  for (const CV52::TJxHiscoreRow& row : it->second->mRows)
    rows.insert(std::string(row.mName.get_utf8()) + " " + std::to_string(row.mScore));
  return rows;
}

inline void UseStoreKey(const std::string& key) {
  CV52::TPlatform::SetConfig(CV52::TPlatform::kEncryptionKey, key.c_str());
}

// Every regular file of a folder and its bytes.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string path = folder + "/" + entry->d_name;
      struct stat st;
      if (entry->d_name[0] == '.' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::ifstream in(path, std::ios::binary);
      files[entry->d_name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    closedir(dir);
  }
  return files;
}

inline void EmptyFolder(const std::string& folder) {
  for (const auto& [name, bytes] : FolderFiles(folder)) unlink((folder + "/" + name).c_str());
}

inline void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Plays a user folder under the configured key (the store's user folder,
// emptied first): Ann and Bob, each save keeping the one before as the
// backup, so that the two files differ in one score; two score rows, the
// backup holding the first. Answers its four files.
inline std::map<std::string, std::string> PlayStoreFolder(const std::string& user) {
  EmptyFolder(user);
  {
    CV52::TPrefs prefs(true);
    prefs.SetInt("curuser", 0, -1, false);
    prefs.SetStr("name", "Ann", 0, false);
    prefs.SetInt("l1", 100, 0, false);
    prefs.SetInt("l2", 20000, 0, false);
    prefs.SetInt("l3", 300, 0, false);
    prefs.SetStr("name", "Bob", 1, false);
    prefs.SetInt("l1", 50, 1, true);
    prefs.SetInt("l1", 101, 0, true);
  }
  {
    CV52::TJxHiscores scores(true);
    scores.SetProperty(CV52::TJxHiscores::kTableName, str("story"));
    scores.SetProperty(CV52::TJxHiscores::kProfileName, str("Bob"));
    scores.RecordScore(870, true, str());
    scores.SetProperty(CV52::TJxHiscores::kProfileName, str("Ann"));
    scores.RecordScore(3250, true, str());
  }
  std::map<std::string, std::string> files = FolderFiles(user);
  EmptyFolder(user);
  return files;
}

// What one run over a faulted folder is given.
struct SStoreStart {
  std::string user;  // the store's user folder
  std::string away;  // where files the refusal line names are moved
  std::string rightKey;
  std::string wrongKey;  // empty: the right key alone
  std::map<std::string, std::string> played;
  std::map<std::string, SFaultedFile> files;
  bool saveToo = false;
};

// Lays the faulted files down and runs the starts: another key (when
// given), then the right one, moving away what its refusal names. Answers
// the first broken promise, or "" when all were kept.
inline std::string CheckStoreStarts(const SStoreStart& s) {
  EmptyFolder(s.user);
  EmptyFolder(s.away);
  for (const auto& [name, file] : s.files)
    if (file.present) PutFile(s.user + "/" + name, file.bytes);
  const CV52::TEncrypt cipher{str(s.rightKey.c_str())};
  std::map<TValueKey, std::string> mustValues;
  std::map<TValueKey, std::set<std::string>> allowedValues;
  std::set<std::string> mustRows;
  for (const char* name : {"prefs.dat", "prefs.dat.bak"})
    StoreValuesThatDecipher(cipher, s.played.at(name), s.files.at(name), &mustValues, &allowedValues);
  for (const char* name : {"hiscore.dat", "hiscore.dat.bak"})
    for (const std::string& row : ScoreRowsThatDecipher(cipher, s.played.at(name), s.files.at(name), "story"))
      mustRows.insert(row);
  const std::map<std::string, std::string> before = FolderFiles(s.user);
  auto judge = [](const std::string& key) {
    return CV52::jxJudgeStoreFiles(CV52::TEncrypt(str(key.c_str())), {});
  };

  std::set<std::string> madeUnderOtherKey;
  if (!s.wrongKey.empty()) {
    const CV52::TStoreKeyJudge wrong = judge(s.wrongKey);
    if (wrong.Verdict() == CV52::EKeyVerdict::kRight) return "another key was proven right";
    if (wrong.Verdict() == CV52::EKeyVerdict::kNone) {
      // A first start: what it sets aside keeps its bytes, and its fresh
      // store is what the right key meets.
      UseStoreKey(s.wrongKey);
      {
        CV52::TPrefs prefs(true);
        CV52::TJxHiscores scores(true);
        if (!prefs.SetStr("name", "Zed", 0, true)) return "a first start under another key could not save";
      }
      UseStoreKey(s.rightKey);
      std::set<std::string> earlier;
      for (const auto& [name, bytes] : before) earlier.insert(bytes);
      for (const auto& [name, bytes] : FolderFiles(s.user))
        if (!earlier.count(bytes)) madeUnderOtherKey.insert(s.user + "/" + name);
    } else if (FolderFiles(s.user) != before) {
      return "judging a refused key changed a file";
    }
  }

  // The right key: refused only for files that decipher under no part of
  // it; moved away as the line says, the next start reads the rest.
  for (int tries = 0;; ++tries) {
    const CV52::TStoreKeyJudge right = judge(s.rightKey);
    if (right.Verdict() != CV52::EKeyVerdict::kWrong) break;
    if (tries == 2) return "the right key stays refused";
    for (const std::string& path : right.FilesProvingWrong()) {
      const std::string name = path.substr(s.user.size() + 1);
      const std::string original = name.substr(0, name.find(".corrupt"));
      const bool foreign = s.files.count(original) && s.files.at(original).foreign;
      if (!foreign && !madeUnderOtherKey.count(path)) return path + " proves the right key wrong";
      if (rename(path.c_str(), (s.away + "/" + name).c_str()) != 0) return "cannot move " + path;
    }
  }
  UseStoreKey(s.rightKey);
  {
    CV52::TPrefs prefs(true);
    for (const auto& [key, value] : mustValues) {
      const std::string read = prefs.GetStr(str(key.second.c_str()), "<none>", key.first).get_utf8();
      bool ok = false;
      for (const std::string& v : allowedValues.at(key)) ok = ok || v.substr(0, v.find('\0')) == read;
      if (!ok)
        return "profile " + std::to_string(key.first) + " " + key.second + " reads " + read + ", not " +
               value.substr(0, value.find('\0'));
    }
    CV52::TJxHiscores scores(true);
    const std::set<std::string> rows = TableRows(scores, "story");
    for (const std::string& row : mustRows)
      if (!rows.count(row)) return "the score row " + row + " was not read";
    // No damaged file is lost: its bytes are still in the folder, or where
    // the line had them moved. (A save then replaces a backup beside a
    // store read whole, as every save does.)
    std::set<std::string> kept;
    for (const auto& [name, bytes] : FolderFiles(s.user)) kept.insert(bytes);
    for (const auto& [name, bytes] : FolderFiles(s.away)) kept.insert(bytes);
    for (const auto& [name, file] : s.files)
      if (file.present && !file.bytes.empty() && file.bytes != s.played.at(name) && !kept.count(file.bytes))
        return name + " was lost";
    if (s.saveToo) {
      if (!prefs.SetInt("l4", 400, 0, true)) return "the store could not save";
      scores.SetProperty(CV52::TJxHiscores::kTableName, str("story"));
      scores.SetProperty(CV52::TJxHiscores::kProfileName, str("Dee"));
      scores.RecordScore(5, true, str());
    }
  }
  if (s.saveToo) {
    if (CV52::TPrefs(false).GetInt("l4", 0, 0) != 400) return "a saved value did not read back";
    if (!TableRows(CV52::TJxHiscores(false), "story").count("Dee 5")) return "a saved score did not read back";
  }
  return "";
}

}  // namespace jxstorefaults

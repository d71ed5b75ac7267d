/*
 * Keeps values and timers for game-state keys in memory and puts metrics lines and the total play
 * time into files of the user's folder. SetPath has to come first: while mFolder is empty,
 * loading, saving and writing do nothing. Paths are checked when they are chosen, and
 * OpenInUserFolders walks them again when the play time is read or a line is appended, since the
 * disk may have changed in between. On destruction the specs configuration becomes two last lines,
 * sent through the same Write as the others.
 */
#include "core/metrics/gamedata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/config.h"
#include "base/debug.h"
#include "core/file/beneathfolder.h"
#include "core/file/file.h"
#include "host/safewrite.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

bool HasPrefix(const str& text, const char* prefix) {
  return std::strncmp(text.get_utf8(), prefix, std::strlen(prefix)) == 0;
}

// The text from byte `offset` on; "" when the text is shorter.
str Tail(const str& text, size_t offset) {
  const char* bytes = text.get_utf8();
  return std::strlen(bytes) >= offset ? str(bytes + offset) : str();
}

// A path's part below the root it lies in (see TFile::GetWritableRoot).
const char* BelowRoot(const str& path, const str& root) {
  // Skips the root's length without comparing, so root must be the one found for this very path.
  // Root "/u" and path "/u//a/b" give "a/b"; the root's own path gives "".
  const char* rest = path.get_utf8() + root.bytes();
  while (*rest == '/') ++rest;
  return rest;
}

// Opens a file of the metrics folder (`path`, real) through no link: from
// the user's folder it lies in, each folder on the way and the file itself.
// -1 with errno set when it cannot.
int OpenInUserFolders(const str& path, int flags) {
  const str root = TFile::GetWritableRoot(path);
  std::vector<std::string> names;
  // At least one name has to remain for the file itself, so a path that is just the root fails
  // here with EACCES.
  if (root.empty() || !TBeneathFolder::Split(BelowRoot(path, root), &names) || names.empty()) {
    errno = EACCES;
    return -1;
  }
  const std::string leaf = names.back();
  names.pop_back();
  TBeneathFolder folder;
  if (!folder.Open(root.get_utf8(), names, false)) {
    errno = folder.Error();
    return -1;
  }
  return folder.OpenFile(leaf, flags, 0600);
}

// Why a folder a script names cannot hold the metrics and the play time, or
// "" when it can: it must be one of the user's folders (those the file
// system writes: user, common, cache, desktop) or below one, reached through
// no ".." and no link.
std::string WhyNotAMetricsFolder(const str& folder) {
  const str root = TFile::GetWritableRoot(folder);
  if (root.empty()) return "it is not in the user's folders";
  std::vector<std::string> names;
  if (!TBeneathFolder::Split(BelowRoot(folder, root), &names)) return "it has a \"..\"";
  TBeneathFolder below;
  // Of the ways Open can fail, just a link counts as a reason to refuse. A folder that cannot be
  // opened for another cause is accepted here, and the trouble shows when a file in it is opened.
  if (!below.Open(root.get_utf8(), names, false) && below.Error() == ELOOP)
    return "it is reached through a link (" + below.Where() + "), which is not followed";
  return "";
}

// True when a name given for a file inside the folder has a ".." segment.
bool LeavesFolder(const str& name) {
  const std::string path(name.get_utf8());
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Whole segments are compared: "/a/../b" splits into "", "a", ".." and "b" and gives true,
    // while "/a..b" gives false. After the last segment start is one past the size, which ends the
    // loop.
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Appends a comma and then the value. 12 stays bare, while "1,5" is quoted for its comma, and text
// such as level is quoted because it does not begin with a digit. An empty value becomes a pair of
// quotes, so its column is kept.
void AppendCsvValue(std::string& line, const char* value) {
  std::string text;
  for (const char* p = value; *p; ++p) {
    if (*p == '"') text += '"';
    text += *p;
  }
  line += ',';
  const bool digitFirst = !text.empty() && text[0] >= '0' && text[0] <= '9';
  if (!digitFirst || text.find(',') != std::string::npos) {
    line += '"';
    line += text;
    line += '"';
  } else {
    line += text;
  }
}

}  // namespace

TGameData::TGameData() : mStartTime(jxGetMsSinceStart()), mOutputFile(kDefaultOutputFile) {}

TGameData::~TGameData() { WriteComputerSpecs(); }

str TGameData::GetValue(const str& key) const {
  auto it = mValues.find(key);
  return it == mValues.end() ? str() : it->second;
}

void TGameData::UpdateTime(const str& key, const str& value) {
  if (HasPrefix(key, kElapsedTimePrefix)) {
    // The prefix has 12 characters and the separator one, so the name starts at offset 13:
    // "elapsed-time:level" sets the timer "level". A key with nothing after the prefix sets the
    // timer named "".
    STimer& timer = mTimers[Tail(key, std::strlen(kElapsedTimePrefix) + 1)];
    timer.mMs = value.to_int(0);
    timer.mRunning = false;
    return;
  }
  STimer& timer = mTimers[key];
  const uint32_t now = jxGetMsSinceStart();
  if (value == "0") {
    if (timer.mRunning) {
      // GetTimerMs adds the running part only while mRunning is set, so the total must be taken
      // before the flag is cleared.
      timer.mMs = GetTimerMs(key);
      timer.mRunning = false;
    }
  } else if (HasPrefix(value, "restart")) {
    timer.mMs = 0;
    timer.mStartedAt = now;
    timer.mRunning = true;
  } else if (!timer.mRunning) {
    // mMs is left alone, so a stopped timer goes on from its total. A timer already running skips
    // this branch, and its start is not moved by a further value.
    timer.mStartedAt = now;
    timer.mRunning = true;
  }
}

// Worked across the wrap: started at 0xFFFFFF00 with mMs 0 and read at 0x00000100, the unsigned
// difference is 0x200, so 512 ms are returned.
int32_t TGameData::GetTimerMs(const str& name) const {
  auto it = mTimers.find(name);
  if (it == mTimers.end()) return 0;
  const STimer& timer = it->second;
  if (!timer.mRunning) return timer.mMs;
  // In 32 bits, as the game's timer counts: the difference survives its wrap.
  return static_cast<int32_t>(static_cast<uint32_t>(timer.mMs) + (jxGetMsSinceStart() - timer.mStartedAt));
}

str TGameData::GetTime(const str& key, const str& value) const {
  if (!HasPrefix(key, kElapsedTimePrefix)) return value;
  return str::getFormatted("%12d", GetTimerMs(Tail(key, std::strlen(kElapsedTimePrefix) + 1)));
}

uint32_t TGameData::ElapsedTime() const { return mPreviousPlayTime + (jxGetMsSinceStart() - mStartTime); }

void TGameData::LoadElapsedTime() {
  if (mFolder.empty()) return;
  jxRemoveStaleTemporaries(mPlayTimePath);
  const int fd = OpenInUserFolders(mPlayTimePath, O_RDONLY);
  if (fd < 0) {
    // A missing file is the normal state before the first save, so it is not logged.
    if (errno != ENOENT)
      jxWriteDbg(str::getFormatted("TGameData: play time %s cannot be read (%s); counting on", mPlayTimePath,
                                   str(std::strerror(errno))));
    return;
  }
  struct stat st;
  unsigned char bytes[4];
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool whole = regular && st.st_size == 4 && read(fd, bytes, 4) == 4;
  close(fd);
  if (whole) {
    // The lowest byte comes first, as SaveElapsedTime writes it, whatever the machine's own byte
    // order: 10 27 00 00 in hex is 10000 ms, ten seconds.
    mPreviousPlayTime = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return;
  }
  const long long size = regular ? static_cast<long long>(st.st_size) : -1;
  const TSetAside aside = jxSetAsideDamaged(mPlayTimePath);
  if (aside.mResult == TSetAside::kMoved)
    jxWriteDbg(str::getFormatted("TGameData: play time %s is damaged (%lld bytes, not 4); set aside as %s", mPlayTimePath,
                                 size, str(aside.mAside.c_str())));
  else
    jxWriteDbg(str::getFormatted("TGameData: play time %s is damaged (%lld bytes, not 4) and cannot be set aside (%s)",
                                 mPlayTimePath, size, str(std::strerror(aside.mError))));
}

bool TGameData::SaveElapsedTime() {
  if (mFolder.empty()) return false;
  const uint32_t ms = ElapsedTime();
  const unsigned char bytes[4] = {static_cast<unsigned char>(ms), static_cast<unsigned char>(ms >> 8),
                                  static_cast<unsigned char>(ms >> 16), static_cast<unsigned char>(ms >> 24)};
  TSafeWriteOptions options;
  options.mLogPrefix = str::getFormatted("TGameData: play time %s not saved", mPlayTimePath);
  return jxSafeWriteFile(mPlayTimePath, bytes, sizeof bytes, options);
}

bool TGameData::SetPath(const str& folder) {
  // The check runs before anything is assigned, so a refusal leaves the folder and both derived
  // paths as they were, still matching each other.
  const std::string why = WhyNotAMetricsFolder(folder);
  if (!why.empty()) {
    jxWriteDbg(str::getFormatted("TGameData: folder \"%s\" refused for metrics and play time: %s; %s kept",
                                 str(jxLogExcerpt(folder)), str(why.c_str()),
                                 mFolder.empty() ? str("no folder is") : mFolder));
    return false;
  }
  mFolder = folder;
  mOutputPath = mFolder + mOutputFile;
  mPlayTimePath = mFolder + kPlayTimeFile;
  TConfig::Set(kCollectSpecsKey, mFolder);
  return true;
}

bool TGameData::SetOutputFile(const str& name) {
  // The paths are made by plain joining, so the slash must be part of the name: "a.txt" is stored
  // as "/a.txt".
  const str file = HasPrefix(name, "/") ? name : str("/") + name;
  if (LeavesFolder(file)) {
    jxWriteDbg(str::getFormatted("TGameData: output file \"%s\" would leave the metrics folder; %s kept",
                                 str(jxLogExcerpt(name)), mOutputFile));
    return false;
  }
  mOutputFile = file;
  // Without a folder this is the bare name, but Write returns before using it, and SetPath builds
  // the path anew from mOutputFile.
  mOutputPath = mFolder + mOutputFile;
  return true;
}

str TGameData::GetTimeStamp() const {
  const std::time_t now = static_cast<std::time_t>(jxGetWallSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900. With an hour of play, 5 March 2024 at 14:07:09
  // reads "05.03.2024,14:07:09,3600".
  return str::getFormatted("%02d.%02d.%04d,%02d:%02d:%02d,%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                           local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ElapsedTime() / 1000));
}

std::string TGameData::FormatLine(const str& name, const std::vector<str>& values) const {
  std::string line(name.get_utf8());
  line += ',';
  line += GetTimeStamp().get_utf8();
  for (const str& value : values) AppendCsvValue(line, value.get_utf8());
  line += "\r\n";
  return line;
}

void TGameData::Write(const str& name, const std::vector<str>& values) {
  if (mFolder.empty()) return;
  const std::string line = FormatLine(name, values);
  // The file is opened and closed for each line, so a changed folder or output name takes effect
  // with the next one.
  const int fd = OpenInUserFolders(mOutputPath, O_WRONLY | O_APPEND | O_CREAT);
  bool written = fd >= 0;
  int error = errno;
  for (size_t done = 0; written && done < line.size();) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    // An interrupted write is tried again, and a partial one goes on from done. A result of 0 sets
    // no errno, so EIO stands in for it in the log.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      written = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (fd >= 0) close(fd);
  if (written) {
    mFailedPath = str();
    return;
  }
  // One log line per failing path: repeated failures stay silent until a line goes in, which
  // clears mFailedPath, or the output path changes.
  if (mFailedPath == mOutputPath) return;
  mFailedPath = mOutputPath;
  jxWriteDbg(str::getFormatted("TGameData: metrics line \"%s\" not written to %s (%s); lines are dropped until one goes in",
                               name, mOutputPath, str(std::strerror(error))));
}

void TGameData::WriteComputerSpecs() {
  if (mFolder.empty()) return;
  TConfig::Set(kGetSpecsKey, mFolder);
  const str specs = TConfig::Get(kSpecsKey);
  if (specs.empty()) return;
  TiXmlDocument doc;
  doc.Parse(specs.get_utf8(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = doc.Error() ? nullptr : doc.RootElement();
  if (!root) {
    jxWriteDbg(str::getFormatted("TGameData: configuration \"%s\" is no XML document (%s); no computer specs written",
                                 str(kSpecsKey), str(doc.Error() ? doc.ErrorDesc() : "no root element")));
    return;
  }
  std::vector<str> fields;
  std::vector<str> specValues;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    fields.push_back(str(e->Value()));
    const char* text = e->GetText();
    // An element without text still adds "", so the two lists keep equal length and each value
    // stands in the column of its field name.
    specValues.push_back(str(text ? text : ""));
  }
  Write("ComputerSpecFields", fields);
  Write("ComputerSpecs", specValues);
}

}  // namespace CV52

// What the game-state metrics handlers keep between commands: the last value
// of every plain game-state key, a timer per key (how long it has held a
// value other than "0"), the play time carried across launches in
// "<folder>/time.dat", and where the metrics lines go ("<folder>/metrics.txt"
// unless "outputfile" names another file in the folder).
//
// Both files stay in the user's folders: a folder elsewhere is refused, and
// neither file is opened through a link.
//
// Lines are appended as comma-separated values: the line's name, the local
// date, time and total play seconds, then the values. The play time is
// written with the crash-safe write; a "time.dat" that is not four bytes is
// set aside and play counts from 0.
//
// Times are milliseconds of the game's timer (jxGetMsSinceStart), dates the
// wall clock, both through the engine's time source.
//
// Main thread only.
//
// Configuration read: "specs" (the computer's specifications as an XML
// document, written when the data goes). Configuration written:
// "collectspecs" and "getspecs" (the folder, when it is set and when the data
// goes: requests to the platform to collect and to hand over the specs;
// nothing in the engine answers them).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/str.h"

namespace CV52 {

class TGameData {
 public:
  static constexpr const char* kCollectSpecsKey = "collectspecs";
  static constexpr const char* kGetSpecsKey = "getspecs";
  static constexpr const char* kSpecsKey = "specs";
  static constexpr const char* kDefaultOutputFile = "/metrics.txt";
  static constexpr const char* kPlayTimeFile = "/time.dat";
  // Keys whose value sets a timer directly: "elapsed-time" and one separator
  // character, then the timer's name.
  static constexpr const char* kElapsedTimePrefix = "elapsed-time";

  // Starts the play time of this launch at the game's timer now.
  TGameData();
  // Writes the computer-spec lines (when there is a folder).
  ~TGameData();
  TGameData(const TGameData&) = delete;
  TGameData& operator=(const TGameData&) = delete;

  // The last value of a plain key; "" for a key never set.
  void SetValue(const str& key, const str& value) { mValues[key] = value; }
  str GetValue(const str& key) const;

  // The timer of a plain key: an "elapsed-time" key sets its timer (stopped)
  // to the value in milliseconds; "0" stops the key's timer, a value
  // beginning with "restart" runs it again from zero, any other value runs
  // it on from what it holds.
  void UpdateTime(const str& key, const str& value);
  // The timer's milliseconds, the running part included; 0 when unknown.
  int32_t GetTimerMs(const str& name) const;
  // For an "elapsed-time" key the named timer's milliseconds, right-aligned
  // in 12 characters; for any other key `value`.
  str GetTime(const str& key, const str& value) const;

  // The play time of earlier launches plus this one's, in milliseconds.
  uint32_t ElapsedTime() const;
  uint32_t GetPreviousPlayTime() const { return mPreviousPlayTime; }
  // Reads the earlier launches' play time; a missing file leaves it as it
  // is. Nothing without a folder.
  void LoadElapsedTime();
  // Writes the total play time; false (logged) when it was not written.
  // Nothing without a folder.
  bool SaveElapsedTime();

  // The folder the files go into: the output and play-time paths follow it.
  // Scripts choose it (through "userdatadir"), so it must be one of the
  // user's folders or below one, reached through no ".." and no link;
  // another is refused with one log line (false), and the folder stays.
  bool SetPath(const str& folder);
  // The output file's name inside the folder ("/" is put in front when
  // missing); a name that would leave the folder is refused and logged
  // (false).
  bool SetOutputFile(const str& name);
  const str& GetFolder() const { return mFolder; }
  const str& GetOutputFile() const { return mOutputFile; }
  const str& GetOutputPath() const { return mOutputPath; }
  const str& GetPlayTimePath() const { return mPlayTimePath; }

  // "dd.mm.yyyy,hh:mm:ss,<total play seconds>" in local time.
  str GetTimeStamp() const;
  // Appends one line to the output file; without a folder, or when the file
  // cannot be written (logged once until a line goes in again), the line is
  // dropped.
  void Write(const str& name, const std::vector<str>& values);
  // The line Write appends: the name, the time stamp, each value (quotes
  // doubled; quoted unless it begins with a digit and holds no comma), and
  // CR LF.
  std::string FormatLine(const str& name, const std::vector<str>& values) const;

 private:
  // A timer holds its accumulated milliseconds; while it runs, the game's
  // timer at its start is kept beside them, so a timer started at time 0 or
  // across the 32-bit wrap reads right.
  struct STimer {
    int32_t mMs = 0;
    uint32_t mStartedAt = 0;
    bool mRunning = false;
  };

  void WriteComputerSpecs();

  std::map<str, str> mValues;
  std::map<str, STimer> mTimers;
  uint32_t mStartTime;
  uint32_t mPreviousPlayTime = 0;
  str mFolder;
  str mOutputFile;
  str mOutputPath;
  str mPlayTimePath;
  // The output path whose write failure was logged last.
  str mFailedPath;
};

}  // namespace CV52

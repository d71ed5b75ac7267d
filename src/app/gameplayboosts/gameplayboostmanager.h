// The gameplay boost inventory: the boost kinds defined by
// "gameplayboosts.json" (read once at start through the engine's file
// system, not enciphered) and the count the player owns of each, kept in
// the preference store through the settings ("%s_count" per identifier).
// A count reaches the store whenever it changes, and again on each
// deactivation (SaveState), so a quit that skips the deactivation, or a
// crash, loses no boost.
//
// "gameplayboosts.json": a root object whose member "boosts" is an array;
// each element that is an object defines one boost (members "ID",
// "iconPath", "prerequisiteBoostID", "metricsCategory",
// "iTunesIDPostFix", strings; missing or not a string reads ""); other
// elements are skipped; of two definitions with one ID the first stays.
// A file that cannot be read or parsed (no boost is then defined), an
// element that is no object, a member that is no string and a cycle of
// prerequisites are each named in one line with the file and what is
// wrong, once.
//
// The boosts are named by their identifier or, by the level and the boost
// menu's script, by an external identifier whose part from its first
// "currency" on equals a boost's "iTunesIDPostFix". An identifier that names
// no boost is answered as a count of 0; an operation on it changes nothing
// and writes one log line.
//
// The manager is one of the game's services (the services context's
// mGameServices). Its Lua globals, GetBoostCount and AwardFreeBoost (the
// Lua module "gameplayboosts"), reach the manager of the moment and do
// nothing without one.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/gameplayboosts/gameplayboost.h"
#include "base/str.h"

struct lua_State;

class TGameplayBoostManager {
 public:
  // Identifiers in byte order.
  struct SByteOrder {
    bool operator()(const CV52::str& a, const CV52::str& b) const { 
      return std::string_view(a.get_utf8(), static_cast<size_t>(a.bytes())) <
             std::string_view(b.get_utf8(), static_cast<size_t>(b.bytes()));
    }
  };
  using TBoosts = std::map<CV52::str, TGameplayBoost, SByteOrder>;

  static constexpr const char* kGameplayBoostDefinitionsJsonFilePath = "gameplayboosts.json";
  static constexpr const char* kJsonDefinitionsField_Boosts = "boosts";
  // The modal window of the boost menu and the level's window.
  static constexpr const char* kBoostsMenuName = "gameplayboostsmenu";
  static constexpr const char* kGameWindowName = "GameWindow";

  // Makes the manager (empty) as the game's service, replacing one there is.
  static TGameplayBoostManager* Create();
  static TGameplayBoostManager* GetInstance();
  static void Destroy();
  // Registers the Lua module of the globals, for the window scripts alive
  // now and every later one.
  static void RegisterLuaModule();
  static void RegisterLuaGlobals(lua_State* L);

  TGameplayBoostManager() = default;
  TGameplayBoostManager(const TGameplayBoostManager&) = delete;
  TGameplayBoostManager& operator=(const TGameplayBoostManager&) = delete;

  // Reads the definitions, then each boost's stored count (a negative one
  // as 0). On failure: one log line, an empty inventory, false.
  bool LoadBoosts();
  // Writes every count to the store.
  void SaveState();
  int GetBoostCount(const CV52::str& id) const;
  // The count becomes count + n (count - n), 0 when that is negative, and
  // is stored.
  void IncrementBoostCount(const CV52::str& id, int n);
  void DecrementBoostCount(const CV52::str& id, int n);
  // The first boost in identifier order whose suffix equals the part of
  // `externalId` from its first "currency" on; null when there is none.
  const TGameplayBoost* GetBoostFromITunesID(const CV52::str& externalId) const;
  // Awards one boost of the external identifier, marks the free boost as
  // received, closes the boost menu when it is the top modal window and
  // has the level refresh its boost button and resume.
  void AwardFreeBoost(const CV52::str& externalId);

  const TBoosts& GetBoosts() const { return mBoosts; }

 private:
  // One line, once: "TGameplayBoostManager: " + lead + the file's name +
  // what.
  static void ReportDefinitions(const char* lead, const std::string& what);
  // The members of a definition that are there but no string.
  static void ReportWrongMembers(const Json::Value& definition, const std::string& entry);
  // Every cycle of prerequisites among the loaded boosts, one line each.
  void ReportPrerequisiteCycles() const;
  // Sets the count of a defined boost and stores it; false when `id` names
  // none.
  bool StoreCount(const CV52::str& id, long long count, const char* what);

  TBoosts mBoosts;
};

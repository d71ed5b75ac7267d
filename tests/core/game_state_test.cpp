// The game state store on assembled services: "mute" read back as the gain
// OpenAL gives a playing sound, the handler chain, deletion, and the Lua
// globals before and after the store exists.
#include "core/game_state.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "base/debug.h"
#include "core/platform.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sound/sound_test_support.h"
#include "core/sound/soundmanager.h"
#include "support/app_sandbox.h"

using namespace CV52;

namespace {

std::vector<std::string> gLog;

// Appends its letter to every value it is asked about, consumes "mute" while
// told to, answers the queries as configured and writes what happens to it
// into gLog.
class TLetterHandler : public TGameStateHandler {
 public:
  explicit TLetterHandler(const char* letter) : mLetter(letter) {}
  ~TLetterHandler() override { gLog.push_back("delete " + mLetter); }

  bool SetState(const char* key, const char* value) override {
    gLog.push_back("set " + mLetter + " " + key + "=" + value);
    return mConsumeMute && std::string(key) == "mute";
  }
  str GetState(const char*, const char* value) override {
    mLast = std::string(value) + mLetter;
    return mLast.c_str();
  }
  bool QueryRestartMode() override {
    gLog.push_back("restart? " + mLetter);
    return mRestart;
  }
  bool QueryPauseGame() override {
    gLog.push_back("pause? " + mLetter);
    return true;
  }
  void ShutdownHandler() override {
    TGameStateHandler::ShutdownHandler();
    gLog.push_back("shutdown " + mLetter);
    if (mOnShutdown) mOnShutdown();
  }

  bool mConsumeMute = false;
  std::function<void()> mOnShutdown;
  bool mRestart = false;

 private:
  std::string mLetter;
  std::string mLast;
};

class GameState : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxgamestate", TAppSandbox::InfoPlist("org.test.gamestate"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    jxTestWriteFile(mSandbox->Content("assets/sfx/tone.caf"),
                    jxsoundtest::Caf(jxsoundtest::Sine(22050, 1, 22050, 441.0, 0.5), 1, 22050));
    gLog.clear();
  }
  void TearDown() override {
    mTone.reset();
    mSandbox.reset();
  }

  // The services with a looping tone playing through the sound manager.
  void Assemble() {
    jxCVInit();
    mBoot.AssembleServices();
    ASSERT_NE(TGameState::GetInstance(), nullptr);
    ASSERT_NE(TSoundManager::GetInstance(), nullptr);
    std::shared_ptr<TSound> sound = TSound::Get("sfx/tone", true);
    ASSERT_TRUE(sound);
    mTone = sound->Play(true, 0.0f);
    ASSERT_TRUE(mTone);
  }

  // The gain OpenAL holds for the playing tone's source.
  float ToneGain() const {
    ALfloat gain = -1;
    alGetSourcef(mTone->GetData()->GetSourceName(), AL_GAIN, &gain);
    return alGetError() == AL_NO_ERROR ? gain : -1.0f;
  }

  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  std::shared_ptr<TSoundInstance> mTone;
};

}  // namespace

TEST_F(GameState, MuteSilencesTheMasterVolumeAndGivesBackOnlyAVolumeItSaved) {
  Assemble();
  TGameState* state = TGameState::GetInstance();
  TSoundManager* sound = TSoundManager::GetInstance();
  sound->SetVolume(0.8f);
  ASSERT_FLOAT_EQ(ToneGain(), 0.8f);

  state->SetState("mute", "1");
  EXPECT_FLOAT_EQ(ToneGain(), 0.0f);
  EXPECT_TRUE(state->QueryMuteGame());
  state->SetState("mute", "1");  // no change: the saved volume stays 0.8
  EXPECT_FLOAT_EQ(ToneGain(), 0.0f);
  state->SetState("mute", "0");
  EXPECT_FLOAT_EQ(ToneGain(), 0.8f);
  EXPECT_FALSE(state->QueryMuteGame());

  // A handler consumes the mute, so nothing was saved: the unmute after it
  // must not set the master volume to 0.
  auto* handler = new TLetterHandler("a");
  TGameState::RegisterHandler(handler);
  handler->mConsumeMute = true;
  state->SetState("mute", "1");
  EXPECT_FLOAT_EQ(ToneGain(), 0.8f);
  EXPECT_TRUE(state->QueryMuteGame());  // the stored value says so
  handler->mConsumeMute = false;
  state->SetState("mute", "0");
  EXPECT_FLOAT_EQ(ToneGain(), 0.8f);
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.8f);

  // Muted, then an unmute the handler consumes, then muted again: the volume
  // given back at last is the one saved first, not the silence.
  state->SetState("mute", "1");
  handler->mConsumeMute = true;
  state->SetState("mute", "0");
  handler->mConsumeMute = false;
  state->SetState("mute", "1");
  EXPECT_FLOAT_EQ(ToneGain(), 0.0f);
  state->SetState("mute", "0");
  EXPECT_FLOAT_EQ(ToneGain(), 0.8f);
}

TEST_F(GameState, HandlersAreAskedInOrderNeverAboutPausingAndGoWithTheStore) {
  Assemble();
  TGameState* state = TGameState::GetInstance();
  auto* a = new TLetterHandler("a");
  auto* b = new TLetterHandler("b");
  TGameState::RegisterHandler(a);
  TGameState::RegisterHandler(b);

  state->SetState("level", "4");
  EXPECT_EQ(state->GetState("level"), str("4ab"));
  EXPECT_EQ(state->GetState("unset"), str("ab"));
  EXPECT_FALSE(state->QueryRestartMode());
  a->mRestart = true;
  EXPECT_TRUE(state->QueryRestartMode());  // stops at a
  EXPECT_FALSE(state->QueryJumpToMenu());
  EXPECT_FALSE(state->QueryMuteGame());
  a->mConsumeMute = true;
  state->SetState("mute", "1");  // b never sees it
  EXPECT_EQ(gLog, (std::vector<std::string>{"set a level=4", "set b level=4", "restart? a", "restart? b",
                                            "restart? a", "set a mute=1"}));

  gLog.clear();
  TGameState::Delete();
  EXPECT_EQ(TEngineServices::Get().mGameState.Get(), nullptr);
  EXPECT_EQ(gLog, (std::vector<std::string>{"shutdown a", "delete a", "shutdown b", "delete b"}));

  // The store is made again on next use, without the old handlers; a handler
  // registered while no store exists is still shut down and deleted.
  ASSERT_NE(TGameState::GetInstance(), nullptr);
  EXPECT_EQ(TGameState::GetInstance()->GetState("level"), str(""));
  TGameState::Delete();
  gLog.clear();
  TGameState::RegisterHandler(new TLetterHandler("c"));
  TGameState::Delete();
  EXPECT_EQ(gLog, (std::vector<std::string>{"shutdown c", "delete c"}));
}

// Each handler is told and then deleted before the next one is told. A
// handler that asks the store while it is told reaches only the handlers
// not yet told: the ones before it are gone, and so is itself.
TEST_F(GameState, DeletionTellsAndDeletesEachHandlerInTurnAndTheGoneOnesAreNotAsked) {
  Assemble();
  TGameState* state = TGameState::GetInstance();
  state->SetState("level", "4");
  auto* a = new TLetterHandler("a");
  auto* b = new TLetterHandler("b");
  auto* c = new TLetterHandler("c");
  for (TLetterHandler* h : {a, b, c}) TGameState::RegisterHandler(h);
  b->mOnShutdown = [] {
    TGameState* store = TGameState::GetInstance();
    ASSERT_NE(store, nullptr) << "the store is still answered while it goes";
    gLog.push_back("b reads " + std::string(store->GetState("level").get_utf8()));
    store->SetState("bye", "b");
    gLog.push_back(store->QueryRestartMode() ? "restart" : "no restart");
  };
  gLog.clear();
  TGameState::Delete();
  EXPECT_EQ(gLog, (std::vector<std::string>{"shutdown a", "delete a", "shutdown b", "b reads 4c", "set c bye=b",
                                            "restart? c", "no restart", "delete b", "shutdown c", "delete c"}));
}

TEST_F(GameState, LuaGlobalsReachTheStoreOnceItExists) {
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  TGameState::RegisterLuaGlobals(L);
  auto run = [L](const char* chunk) -> std::string {
    if (luaL_dostring(L, chunk) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + error;
    }
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
    lua_settop(L, 0);
    return out;
  };

  {
    // Before the platform object there is no store: every global answers
    // its empty value and logs one line.
    TDbgCapture log;
    EXPECT_EQ(run("_SetState('level', '2') return GetState('level')"), "");
    EXPECT_EQ(run("return tostring(QueryMuteGame()) .. tostring(QueryRestartMode()) .. tostring(QueryJumpToMenu())"),
              "falsefalsefalse");
    EXPECT_EQ(log.Count("there is no game state yet"), 5u);
    EXPECT_TRUE(log.Contains("_SetState: there is no game state yet"));
  }

  Assemble();
  auto* handler = new TLetterHandler("h");
  struct SCase {
    const char* chunk;
    std::string result;
  };
  const SCase cases[] = {
      {"_SetState('++score', 'x') return GetState('score')", "1h"},
      {"_SetState('++score') return GetState('score')", "2h"},
      {"_SetState('score', 'abc') _SetState('++score', 7) return GetState('score')", "1h"},
      {"_SetState('level', 3) return GetState('level')", "3h"},
      {"return GetState('never')", "h"},
      {"return tostring(QueryMuteGame())", "false"},
      {"_SetState('mute', '1') return tostring(QueryMuteGame())", "true"},
      {"return tostring(QueryRestartMode())", "false"},
      {"return tostring(QueryJumpToMenu())", "false"},
  };
  TGameState::RegisterHandler(handler);
  for (const SCase& c : cases) EXPECT_EQ(run(c.chunk), c.result) << c.chunk;
  EXPECT_FLOAT_EQ(ToneGain(), 0.0f);  // "mute" from Lua silenced the sound
  handler->mRestart = true;
  EXPECT_EQ(run("return tostring(QueryRestartMode())"), "true");
  for (const std::string& line : gLog) EXPECT_EQ(line.rfind("pause?", 0), std::string::npos) << line;

  // The globals outlive the store: after its deletion they answer empty.
  TGameState::Delete();
  mBoot.DestroyServices();
  mTone.reset();
  EXPECT_EQ(run("return GetState('score')"), "");
  lua_close(L);
}

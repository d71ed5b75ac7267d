// Every effect and screen script and every effect texture, loaded once at
// start and kept for the whole run, so that levels and effects never wait
// for these files and the asset manager's weak registry never drops them.
// Destroying the precache releases every handle it holds.
//
// The precache is one of the game's services (the services context's
// mGameServices), made last at start and destroyed at exit.
//
// Main thread only. Configuration read: none.
#pragma once

#include "app/precache/scriptcache.h"
#include "app/precache/texturecache.h"

class TPrecache {
 public:
  // Makes the precache, filling both caches, as the game's service,
  // replacing one there is.
  static TPrecache* Create();
  // Null while there is none.
  static TPrecache* GetInstance();
  static void Destroy();

  // Caches, in this order, the scripts below "fx", the scripts below
  // "scripts" and the textures below "fx", subfolders included.
  TPrecache();
  TPrecache(const TPrecache&) = delete;
  TPrecache& operator=(const TPrecache&) = delete;

  const TScriptCache& GetScriptCache() const { return mScripts; }
  const TTextureCache& GetTextureCache() const { return mTextures; }

 private:
  TScriptCache mScripts;
  TTextureCache mTextures;
};

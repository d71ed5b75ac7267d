// The engine's composition root: the one unit that knows every subsystem and
// states, once, the order in which the engine starts, shuts down and is put
// back for the next test. Everything else reaches the services through the
// services context (core/services.h), which knows none of them.
//
// Start-up, in order:
// 1. jxCVInit (below): the main thread's id, the platform's early set-up
//    (device facts, install identifier), the user's folders made and handed
//    to the file system (the game's pre-initialisation, which follows,
//    looks for its store there), the build version, the content's
//    "settings.xml" into the configuration, the console's verbose output
//    when the settings ask for it, the texture flags file.
// 2. TEngineServices::Assemble (core/assembly.cpp): window manager, asset
//    manager, string table, the game's timer, platform data, the platform
//    (its own settings and random seed); then the engine's start-up steps:
//    the window script, the computer id, the user folders, the file scan
//    and the localisation overlay, the string tables, the product name and
//    version, the content loaders, the first asset idle; then the game
//    state's folders, the metrics manager, the analytics events, the sound
//    manager and the renderer.
// TBootstrapper and the application shell call these; neither the platform's
// constructor nor the shell repeats a step.
//
// Shutdown (TEngineServices::Destroy): the window manager stops taking work,
// the game state goes, the windows and the platform's tasks are emptied;
// then each service goes in the reverse order of its making; then the usage
// report, the configuration and the resource map; the event bus and the
// display last. TEngineServices::Reset does the shutdown and puts the context
// back as a new process has it.
//
// Configuration read: "verbosedebug" (TConfig::kVerboseDebug), once, after
// the settings file: on, the console shows every log line from then on, as
// --verbose does from the start (base/debug.h).
#pragma once

class TiXmlDocument;

namespace CV52 {

// The engine's first start-up routine (step 1 above). Does nothing past the
// thread id without a content folder; runs on the defaults when the settings
// file does not load.
void jxCVInit();

// Puts each element under the settings document's root into the
// configuration: its name is the key, its text the value (empty without
// text). jxCVInit calls it with the content's "settings.xml".
void jxApplySettings(const TiXmlDocument& settings);

}  // namespace CV52

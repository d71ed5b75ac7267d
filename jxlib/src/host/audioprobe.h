// Keeps the audio libraries quiet while the sound back end looks for an
// output device: on a machine without sound, ALSA and OpenAL Soft would
// each write their own error lines to standard error before the engine's
// one line saying that sounds stay silent. Someone who sets
// ALSOFT_LOGLEVEL asks for the libraries' own messages, and gets them.
#pragma once

namespace CV52 {

// Once per process, before the first OpenAL device is opened.
void jxQuietAudioProbing();

}  // namespace CV52

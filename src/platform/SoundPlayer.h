#pragma once

// Plays a wave file once, in the background: reminders and the reminder page's test button use it.
// Playing never blocks and never fails loudly: a file that is missing, not a wave file, or a
// machine without an audio device simply stays silent.

#include <string>

namespace qel {

// Starts playing the file and returns at once; true when playback could be started.
bool PlaySoundFile(const std::string& path);

} // namespace qel

// software_device.h -- a sound device in memory, for platforms without DirectSound.
//
// It keeps each buffer's samples, format, volume, pan and frequency, and moves a play
// cursor on in real time at the buffer's frequency (read from the clock the device is handed when it opens),
// looping or stopping at the end. It makes no sound: it answers the calls a script's
// sounds make as DirectSound would, statuses and positions included.
#pragma once

#include "sound/device.h"
#include "sound/wave.h"

namespace quorvel::sound {

DeviceFactory& software_factory() noexcept;

// How far the write cursor runs ahead of the play cursor while a buffer plays.
constexpr std::uint32_t kWriteLeadMs = 10;

}  // namespace quorvel::sound

/* ChannelMode: how a MIDI track treats the channels it plays: all pass,
 * only those of a 16-bit mask pass, or everything is moved to one channel. */
#pragma once

namespace SORREL {

enum ChannelMode {
	AllChannels = 0,
	FilterChannels = 1,
	ForceChannel = 2,
};

} // namespace SORREL

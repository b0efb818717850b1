/* Timecode::TimecodeFormat: the frame rates of timecode. The numbers are
   stored in session files, so they are never renumbered.

   Plain values; any thread. */

#ifndef SORREL_TIMECODE_FORMAT_H
#define SORREL_TIMECODE_FORMAT_H

namespace Timecode {

enum TimecodeFormat {
	timecode_23976 = 0,
	timecode_24 = 1,
	timecode_24976 = 2,
	timecode_25 = 3,
	timecode_2997 = 4,
	timecode_2997drop = 5,
	timecode_2997000 = 6,
	timecode_2997000drop = 7,
	timecode_30 = 8,
	timecode_30drop = 9,
	timecode_5994 = 10,
	timecode_60 = 11
};

} // namespace Timecode

#endif

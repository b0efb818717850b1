/* NoteMode and ColorMode: how the editor draws a MIDI track's notes, apart
 * from the track so that views can name them without the track's header. */
#pragma once

namespace SORREL {

/* how the editor draws a MIDI track's notes: as bars from start to end, or
 * as hits at their start */
enum NoteMode { Sustained = 0, Percussive = 1 };
/* what colours the editor gives notes: by velocity, by channel, or the
 * track's own colour */
enum ColorMode { MeterColors = 0, ChannelColors = 1, TrackColor = 2 };

} // namespace SORREL

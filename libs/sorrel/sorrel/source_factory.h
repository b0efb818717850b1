/* SourceFactory: the engine's makers of sources (the MIDI ones are in
 * midi_source.h) and the state of its waveform peak-file work.
 *
 * Any thread; nothing here blocks or allocates. */
#pragma once

namespace SORREL {

namespace SourceFactory {

/* Peak-file jobs waiting: always 0, as the engine builds no peak files. */
int peak_work_queue_length ();

} // namespace SourceFactory

} // namespace SORREL

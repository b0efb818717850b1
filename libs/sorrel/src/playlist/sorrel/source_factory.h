/* SourceFactory: the engine's makers of sources (the MIDI ones are in
 * midi_source.h) and its waveform peak-file work.
 *
 * Peak files are made by one peak thread of the engine's own, from a
 * queue of sources, oldest first; never by the GUI or the process
 * thread. Any thread may queue work, count it or cancel a session's;
 * the count does not block. */
#pragma once

#include <boost/shared_ptr.hpp>

namespace SORREL {

class Session;
class Source;

namespace SourceFactory {

/* Peak-file jobs waiting or being done. */
int peak_work_queue_length ();

/* Has the peaks of an audio source checked (made when missing, stale or
 * damaged): queued for the peak thread when async, else at once in this
 * thread. Other sources are left alone. 0, or -1 when done at once and
 * it failed. */
int setup_peakfile (boost::shared_ptr<Source>, bool async);

/* Drops the queued peak work of the session's sources and waits for the
 * source being done, if it is the session's, to stop (it stops early and
 * writes nothing). Before the session's sources or peak files go. */
void cancel_peak_work (Session const&);

} // namespace SourceFactory

} // namespace SORREL

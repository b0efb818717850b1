/* InterThreadInfo and ImportStatus: what the GUI thread and an import
 * worker share about a file import (the files asked for, progress,
 * cancel, the sources made). ProcessThread: the part of such a worker
 * that runs engine processing outside the engine's own thread.
 *
 * Plain fields read and written by both threads; the flags and counters
 * are atomics, the vectors belong to the worker until `done` is set. */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <tessera/smf.h>

#include "sorrel/types.h"

namespace SORREL {

/* What an import takes of a MIDI file (its size, length, tracks and tempo
 * map): past it the file, or its tempo map, is refused with a message
 * naming the file, so that a small file cannot make the import write or
 * work without end. */
Tessera::SMF::Limits midi_import_limits ();

/* A regular file that starts as a Standard MIDI File does; never waits
 * on a FIFO. */
bool looks_like_smf (std::string const& path);

class ProcessThread
{
public:
	ProcessThread () {}
	virtual ~ProcessThread () {}
};

class InterThreadInfo
{
public:
	InterThreadInfo ()
		: done (false)
		, cancel (false)
		, progress (0.f)
	{
	}
	virtual ~InterThreadInfo () {}

	std::atomic<bool> done;
	std::atomic<bool> cancel;
	std::atomic<float> progress;
	ProcessThread process_thread;
};

class ImportStatus : public InterThreadInfo
{
public:
	ImportStatus () {}
	~ImportStatus () override { clear (); }

	/* Drops the sources made, the paths asked for and the messages. */
	virtual void clear ();

	std::string doing_what;
	/* doing_what from the other thread: the worker sets it, the GUI reads
	 * it, under the lock */
	void set_doing_what (std::string const& t)
	{
		std::lock_guard<std::mutex> lm (_text_lock);
		doing_what = t;
	}
	std::string doing_what_now () const
	{
		std::lock_guard<std::mutex> lm (_text_lock);
		return doing_what;
	}
	uint32_t current = 0;
	uint32_t total = 0;
	bool freeze = false;
	/* the whole import is over (done is per file) */
	std::atomic<bool> all_done { false };
	std::vector<std::string> paths;
	bool replace_existing_source = false;
	/* a MIDI file gives a source for each channel a track uses */
	bool split_midi_channels = false;
	SrcQuality quality = SrcBest;
	/* what names the sources of a MIDI file with several tracks */
	MidiTrackNameSource midi_track_name_source = SMFTrackNumber;
	std::vector<boost::shared_ptr<Source>> sources;
	/* one message per file that was refused, naming it */
	std::vector<std::string> errors;

private:
	mutable std::mutex _text_lock;
};

} // namespace SORREL

/* SessionContext: what the layers below the session (sources, regions,
 * playlists, the disk reader and writer, processors, routes) call of the
 * session they belong to; routes reach more through RouteContext. The session is one; below it only this is
 * seen, so nothing there reaches the session's own parts.
 *
 * The transport's rt_ queries and transport_sample, transport_rolling and
 * actively_recording are the process thread's reads (no lock); the rest
 * are called where the session's own members are: set_dirty and
 * note_repair from the thread of the change, the wakes from any thread,
 * also the process thread. */
#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

class Command;

namespace Kiln {
class ID;
}

namespace SORREL {

class AudioEngine;
class Playlist;
class RouteContext;
class Session;
class SessionConfiguration;
class Source;
class TempoMap;

class SessionContext
{
public:
	/* the session itself, for the layers above that hold a part of it */
	virtual Session& session () const = 0;
	/* what routes and their processors reach beyond this (route_context.h) */
	virtual RouteContext& route_context () = 0;
	/* the engine: its process lock, whether it freewheels */
	virtual AudioEngine& engine () = 0;
	virtual SessionConfiguration& configuration () const = 0;

	virtual samplecnt_t sample_rate () const = 0;
	virtual TempoMap& tempo_map () = 0;
	virtual TempoMap const& tempo_map () const = 0;
	/* the session has changes to save */
	virtual void set_dirty () = 0;
	/* what a load repaired, told once per kind */
	virtual void note_repair (std::string const& kind) = 0;

	/* its folder, the folders of its own audio and MIDI files, the
	 * format it writes audio in, and where a file's peaks are kept */
	virtual std::string path () const = 0;
	virtual std::string audio_path () const = 0;
	virtual std::string midi_path () const = 0;
	virtual SampleFormat native_file_data_format () const = 0;
	virtual std::string peak_file_path (std::string const& source_path, uint16_t channel) const = 0;
	/* no MIDI source of the session has this file, nor will */
	virtual bool midi_path_free (std::string const&) const = 0;
	/* the session's sources: one made below it is added, one named in
	 * a state is found by its id (null: the session has none such) */
	virtual void add_source (boost::shared_ptr<Source>) = 0;
	virtual boost::shared_ptr<Source> source_by_id (Kiln::ID const&) const = 0;

	/* an edit made below the session, kept for undo: the command is
	 * added to the step begun (and committed) around it */
	virtual void begin_reversible_command (std::string const& name) = 0;
	virtual void add_command (::Command*) = 0;
	virtual void commit_reversible_command () = 0;

	/* a playlist's name and extent changed */
	virtual void playlist_renamed (Playlist const&, std::string const& was) = 0;
	virtual void maybe_update_session_range (samplepos_t start, samplepos_t end) = 0;

	/* the butler reads ahead, the disk writer writes what was captured */
	virtual void wake_butler () = 0;
	virtual void wake_disk_writer () = 0;

	/* the transport as the process thread plays this block */
	virtual samplepos_t transport_sample () const = 0;
	virtual bool transport_rolling () const = 0;
	virtual bool actively_recording () const = 0;
	virtual double rt_speed () const = 0;
	virtual double rt_fraction () const = 0;
	virtual int rt_direction () const = 0;
	virtual gain_t rt_speed_gain () const = 0;
	virtual bool rt_loop_range (samplepos_t& start, samplepos_t& end) const = 0;
	virtual void rt_capture_window (samplecnt_t latency, samplepos_t& from, samplepos_t& to) const = 0;

protected:
	~SessionContext () {}
};

} // namespace SORREL

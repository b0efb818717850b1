/* Track: a route that plays a playlist.
 *
 * Non-audio threads, except fill_buffers() (audio thread, through
 * Route::process). */
#pragma once

#include <memory>

#include "sorrel/disk_writer.h"
#include "sorrel/import_status.h"
#include "sorrel/monitor_control.h"
#include "sorrel/record_enable_control.h"
#include "sorrel/route.h"

namespace SORREL {

class RouteContext;

class Track : public Route
{
public:
	Track (RouteContext&, std::string const& name, PresentationInfo::Flag, uint32_t n_channels);
	~Track () override;

	void init () override;
	bool is_track () const override { return true; }

	/* Arms the track for recording (a switch, off at first and after a
	 * load: arming is not kept in the state); refused while the
	 * record-safe switch is on. */
	boost::shared_ptr<AutomationControl> rec_enable_control () const override { return _record_enable_control; }
	boost::shared_ptr<AutomationControl> rec_safe_control () const override { return _record_safe_control; }
	boost::shared_ptr<MonitorControl> monitoring_control () const override { return _monitoring_control; }
	boost::shared_ptr<AutomationControl> control_of_type (AutomationType) const override;

	/* What the track hears now (any thread, the audio thread too: it
	 * reads atomics only). The session's "session-monitoring" goes over
	 * the track's own choice unless it is MonitorAuto; both choices
	 * automatic, an unarmed track plays its playlist (its input while
	 * the transport is stopped with "auto-input" and
	 * "auto-input-does-talkback" on), an armed one its input while the
	 * session records, while the transport is stopped or without
	 * "auto-input", else its playlist. The input is heard through the
	 * program only with "monitoring-model" SoftwareMonitoring; else the
	 * track is silent where it would hear it, unless the input was
	 * chosen outright. */
	MonitorState monitoring_state () const;

	boost::shared_ptr<Playlist> playlist () const { return _playlist; }
	/* Switches to another playlist (in the session's list). */
	int use_playlist (boost::shared_ptr<Playlist>);
	/* A new empty playlist named after the track: a tape track's first
	 * one, never another (its tape region would be left behind); -1
	 * then. */
	int use_new_playlist ();
	/* emitted (in the switching thread) after use_playlist changed it */
	Kiln::Signal0<void> PlaylistChanged;
	/* non-audio: the session removed the track; its playlist is unused from
	 * now on, though the process thread may hold the track a while longer */
	void removed_from_session ();

	/* Freezing renders the track's processing (up to its main outputs,
	 * its mute left out) from the session's start to past its playlist's
	 * end into new audio files, which it then plays instead, its
	 * processing bypassed; unfreezing goes back to live processing. Both
	 * are saved with the track. Only an audio track whose processing
	 * keeps its channel count can be frozen. freeze () runs in a worker
	 * (it waits for a render), writes the progress into the record and
	 * stops when it sees its cancel flag; cancelled or failed, it leaves
	 * no file and the track as it was. 0 on success. FreezeChange is
	 * emitted (in the calling thread) when the state changed. */
	enum FreezeState { NoFreeze = 0, Frozen = 1, UnFrozen = 2 };
	FreezeState freeze_state () const { return _freeze_state; }
	bool can_be_frozen () const;
	int freeze (InterThreadInfo&);
	void unfreeze ();
	/* what a frozen track plays; null while it is not frozen */
	boost::shared_ptr<Playlist> frozen_playlist () const { return _frozen_playlist; }
	Kiln::Signal0<void> FreezeChange;
	/* how long the processing may ring on after the playlist's end */
	static samplecnt_t freeze_tail (samplecnt_t rate) { return 2 * rate; }

	/* Bounce: [start, end) of the playlist as new audio files in the
	 * session's audio folder and a region over them (named after the
	 * track, not placed in any playlist; its sources are the session's).
	 * With processing, through the track's processing as freeze renders
	 * it (an audio track whose processing keeps its channel count only);
	 * without, the playlist's own channels. Null when there is nothing to
	 * bounce, when it was cancelled or failed; then nothing is left. */
	boost::shared_ptr<Region> bounce_range (samplepos_t start, samplepos_t end, InterThreadInfo&,
						bool with_processing);

	/* The mode the track was made in, saved with it: normal and
	 * non-layered tracks record new takes (layered over what is there, or
	 * in its place with the session's "layered-record-mode" off), a tape
	 * (destructive) audio track writes its takes over its tape in place
	 * (AudioTrack::tape_region). TrackModeChanged tells the views of a
	 * change. */
	TrackMode mode () const { return _mode; }
	void set_mode (TrackMode);
	/* a tape track: its playlist stays (no new one, no rename, no clear) */
	bool destructive () const { return _mode == Destructive; }
	Kiln::Signal0<void> TrackModeChanged;

	/* the speed the track plays at took a new value (the session's
	 * transport speed, other than stopped); in the GUI thread */
	Kiln::Signal0<void> SpeedChanged;

	/* the capture of this track's inputs */
	DiskWriter* disk_writer () const { return _disk_writer.get (); }
	/* any thread: the timeline span of the pass being captured (of the
	 * take while the transport does not loop); both the transport
	 * position while none is */
	samplepos_t current_capture_start () const;
	samplepos_t current_capture_end () const;
	/* any thread: the start and the captured length of pass n of this
	 * roll (its takes from 0; the one being captured as far as it came) */
	samplepos_t get_capture_start_sample (uint32_t n) const { return _disk_writer->capture_start (n); }
	samplecnt_t get_captured_samples (uint32_t n) const { return _disk_writer->captured (n); }
	/* non-audio: how long ago what reaches the inputs now was played (the
	 * inputs' capture latency and the master's playback latency), by
	 * which a take is placed earlier */
	void update_capture_latency ();
	samplecnt_t capture_latency () const { return _capture_latency.load (); }

	/* How takes are lined up (Automatic at first; saved with the track):
	 * with existing material a take goes earlier by the master's playback
	 * latency too. Automatic lines up what comes in from the device with
	 * existing material and what comes from another port at its capture
	 * time. alignment_style () is what the choice comes to now. */
	AlignChoice alignment_choice () const { return _alignment_choice; }
	AlignStyle alignment_style () const { return _alignment_style; }
	void set_align_choice (AlignChoice, bool force = false);

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	boost::shared_ptr<Playlist> _playlist;
	FreezeState _freeze_state = NoFreeze;
	AlignChoice _alignment_choice = Automatic;
	AlignStyle _alignment_style = ExistingMaterial;
	TrackMode _mode = Normal;
	std::atomic<Playlist*> _rt_playlist { nullptr };
	boost::shared_ptr<AutomationControl> _record_enable_control;
	boost::shared_ptr<AutomationControl> _record_safe_control;
	boost::shared_ptr<MonitorControl> _monitoring_control;
	/* the route's, then record safe and monitoring (arming is not kept) */
	std::vector<boost::shared_ptr<AutomationControl>> own_controls () const override;

	/* audio thread: this block of the inputs (or of these channels, what
	 * the processors before the disk writer made of them) to the disk
	 * writer while the session records and the track is armed, or the
	 * take's end */
	void capture_inputs (samplepos_t position, pframes_t nframes, bool rolling,
			     Sample const* const* chans = nullptr);
	/* audio thread: the same for the MIDI of this block (a MIDI track's) */
	void capture_midi_inputs (samplepos_t position, pframes_t nframes, bool rolling, MidiBuffer const&);
	/* non-audio: use_playlist switched to another, or a freeze changed
	 * what is played */
	virtual void playlist_changed () {}
	/* what the track plays: the frozen playlist while frozen */
	boost::shared_ptr<Playlist> playing_playlist () const
	{
		return _frozen_playlist ? _frozen_playlist : _playlist;
	}
	void processed (samplepos_t position, pframes_t nframes) noexcept override;
	bool may_reshape () const override;
	bool prepare_channels (uint32_t n) override;
	void take_channels (uint32_t n) noexcept override;
	void channels_taken () override;

private:
	/* audio thread: what of this block is kept (false: nothing, the take
	 * ended) */
	bool capture_span (samplepos_t position, pframes_t nframes, bool rolling, pframes_t& skip, pframes_t& keep,
			   samplecnt_t& latency);
	boost::shared_ptr<DiskWriter> _disk_writer;
	std::atomic<samplecnt_t> _capture_latency { 0 };
	bool _playlist_released = false;
	boost::shared_ptr<Playlist> _frozen_playlist;
	/* the render of the processing that freeze and bounce collect (the
	 * process thread writes it while armed) */
	struct Capture {
		samplepos_t start;
		std::vector<std::vector<Sample>> chans;
	};
	std::atomic<Capture*> _capture { nullptr };
	/* [start, end) through the processing into chans; 0 when complete */
	int render_processing (samplepos_t start, samplepos_t end, InterThreadInfo&,
			       std::vector<std::vector<Sample>>& chans);
	/* new session sources of the channels, or none (nothing left) */
	std::vector<boost::shared_ptr<Source>> write_sources (std::string const& name,
							      std::vector<std::vector<Sample>> const& chans);
	void set_frozen_playlist (boost::shared_ptr<Playlist>);
	std::vector<Sample const*> _capture_ptrs;
	std::vector<Sample const*> _pending_capture_ptrs;
	SampleBuffer _zeros;
	Kiln::ScopedConnectionList _track_connections;
};

} // namespace SORREL

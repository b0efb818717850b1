/* MidiTrack: a track of MIDI regions. While the transport rolls forward
 * its regions' events go to its instrument with the MIDI that comes in at
 * its input; a stop, a locate or a loop's wrap ends the notes they left
 * sounding. Its MIDI output port ("<name>/midi_out 1") carries the MIDI
 * its processors hand on past the last of them (all of it when it has no
 * instrument or one that passes MIDI on): its regions, what comes in at
 * its input, the editor's auditions and patch changes, as late as the
 * audio of the same moment leaves the master (the master's output
 * latency); nothing while the track is muted (what it left sounding
 * ends); and the panic, at once.
 *
 * The events are laid out on the timeline in sample time (from the
 * regions, their sources and the tempo map) whenever one of those changes,
 * in the changing thread, and handed to the audio thread whole.
 *
 * Non-audio threads, except fill_buffers, add_playback_midi and
 * publish_outputs (audio thread, no allocation); request_panic from any
 * thread. */
#pragma once

#include <atomic>
#include <map>
#include <memory>

#include <vector>

#include <glibmm/threads.h>

#include <kiln/ringbuffer.h>
#include <kiln/ringbufferNPT.h>

#include <tessera/parameter.h>

#include "sorrel/channel_mode.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midi_delay_line.h"
#include "sorrel/midi_event_rules.h"
#include "sorrel/note_mode.h"
#include "sorrel/rcu.h"
#include "sorrel/track.h"

namespace SORREL {

class RouteContext;

class MidiModel;
class MidiRegion;
class MidiSource;

class MidiTrack : public Track
{
public:
	MidiTrack (RouteContext&, std::string const& name, uint32_t n_channels = 2);
	~MidiTrack () override;

	MidiPort& midi_output () const { return *_midi_out; }
	/* the next cycle sends all notes off, all sound off and a controller
	 * reset on all 16 channels */
	void request_panic () { _panic_pending.store (true, std::memory_order_release); }

	/* One MIDI message (1 to 3 bytes, a status byte first) that the
	 * track's instrument gets at the start of the next cycle, whether the
	 * transport rolls or the input is active: the editor's auditions.
	 * False for what is no such message or when the queue is full. Any
	 * non-audio thread. */
	bool write_immediate_event (size_t size, uint8_t const* buf);
	/* "initial-program-change" to the instrument on channel 1 (-1: none;
	 * past 127 a bank, value / 128, selected first, then the program,
	 * value % 128): the session sends it as it starts and as it makes
	 * the track. Any non-audio thread. */
	void send_initial_program_change ();

	/* The track's own controllers and program of each channel: controls
	 * of MidiCCAutomation (the id is the controller) and
	 * MidiPgmChangeAutomation (id 0), from 0 to 127. A value set goes to
	 * the instrument at once as that controller or program change (a bank
	 * select followed by the channel's program, when it has that control),
	 * and the values are saved with the track: the bank and program the patch
	 * selector chooses. Null for any other parameter, and for one not
	 * made yet unless create is set. GUI thread. */
	using Route::automation_control;
	boost::shared_ptr<AutomationControl> automation_control (Tessera::Parameter const&, bool create);

	/* Step entry: the GUI enters notes one by one instead of the track
	 * recording them. Not kept in the state; StepEditStatusChange tells
	 * of every change, in the setter's thread. */
	bool step_editing () const { return _step_editing.load (); }
	void set_step_editing (bool);
	Kiln::Signal1<void, bool> StepEditStatusChange;
	/* While step editing, what comes in at the track's MIDI input (after
	 * its capture channels) is also written here by the audio thread,
	 * each event whole or not at all: its time (a session sample, signed,
	 * 8 bytes), its type (4 bytes, 1 for MIDI), its size n (unsigned, 4
	 * bytes, host byte order) and its n bytes. The step editor in the GUI
	 * thread is the one reader. */
	Kiln::RingBufferNPT<unsigned char>& step_edit_ring_buffer () { return _step_edit_ring; }

	/* Whether the track takes what comes in at its MIDI input (on at
	 * first); off, the input's events are dropped before they reach the
	 * track's instrument. Saved with the track. GUI thread. */
	bool input_active () const { return _midi_input_active.load (); }
	void set_input_active (bool);
	Kiln::Signal0<void> InputActiveChanged;

	/* The channels the track plays, bit n for channel n + 1; all at
	 * first. The editor's controller menus offer these channels. GUI
	 * thread. */
	uint16_t playback_channel_mask () const { return _playback_channels.load () & 0xffff; }
	void set_playback_channel_mask (uint16_t);

	/* How the track treats the channels of what it plays (its regions)
	 * and of what comes in at its input: all pass (at first), only those
	 * of the mask pass, or all are moved to the mask's lowest channel.
	 * Saved with the track; each change is told by its signal, in the
	 * changing thread. GUI thread. */
	ChannelMode playback_channel_mode () const { return (ChannelMode) (_playback_channels.load () >> 16); }
	ChannelMode capture_channel_mode () const { return (ChannelMode) (_capture_channels.load () >> 16); }
	uint16_t capture_channel_mask () const { return _capture_channels.load () & 0xffff; }
	void set_playback_channel_mode (ChannelMode, uint16_t mask);
	void set_capture_channel_mode (ChannelMode, uint16_t mask);
	void set_capture_channel_mask (uint16_t);
	Kiln::Signal0<void> PlaybackChannelMaskChanged;
	Kiln::Signal0<void> PlaybackChannelModeChanged;
	Kiln::Signal0<void> CaptureChannelMaskChanged;
	Kiln::Signal0<void> CaptureChannelModeChanged;

	/* Recording: while the session records and the track is armed, what
	 * comes in at its MIDI input (after its capture channels) goes into
	 * a new MIDI source of the take. DataRecorded tells of each stretch
	 * written to it, in the disk-writer thread; get_gui_feed_buffer hands
	 * out the events written since the last call (any non-audio thread),
	 * packed one after another as their session sample (signed, 8 bytes)
	 * and their MIDI bytes. */
	Kiln::Signal1<void, boost::weak_ptr<MidiSource>> DataRecorded;
	typedef std::vector<uint8_t> GuiFeedBuffer;
	boost::shared_ptr<GuiFeedBuffer> get_gui_feed_buffer () const;
	/* the source the take being recorded, or else the next one, goes to */
	boost::shared_ptr<MidiSource> write_source () const { return disk_writer ()->midi_write_source (); }

	/* Sustained at first; saved with the track. GUI thread. */
	NoteMode note_mode () const { return _note_mode; }
	void set_note_mode (NoteMode m) { _note_mode = m; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	/* One event of the laid-out playback, at its session sample: up to
	 * three bytes held here, a longer one's (a system-exclusive message)
	 * in the layout's data from at. */
	struct PlaybackEvent {
		samplepos_t time;
		uint32_t size;
		uint32_t at;
		uint8_t bytes[3];
	};
	struct PlaybackEvents {
		std::vector<PlaybackEvent> events; // in time order
		std::vector<uint8_t> data;
		uint8_t const* bytes_of (PlaybackEvent const& e) const
		{
			return e.size <= 3 ? e.bytes : data.data () + e.at;
		}
		void put (samplepos_t at, uint32_t size, uint8_t const* bytes);
		/* in time order, note-offs first at a time */
		void sort ();
	};
	/* what the track plays now (non-audio threads) */
	boost::shared_ptr<PlaybackEvents const> playback_events () const { return _playback.reader (); }
	/* what a MIDI region plays (a muted one too), added to ev unsorted:
	 * its events at their session samples, cut at its end; non-audio */
	static void lay_out_region (RouteContext&, MidiRegion const&, PlaybackEvents& ev);

protected:
	void fill_buffers (samplepos_t position, pframes_t nframes, bool rolling) override;
	void add_playback_midi (samplepos_t position, pframes_t nframes, bool rolling) override;
	void publish_outputs (pframes_t nframes) override;
	void playlist_changed () override;

private:
	void lay_out_playback ();
	/* a parameter's points as a line from each to the next, within
	 * [from, to) of a region whose source starts at origin (quarter notes) */
	template <typename Put>
	static void lay_out_ramps (RouteContext&, MidiModel const&, Tessera::Parameter const&, double origin,
				   samplepos_t from, samplepos_t to, Put const&);
	/* audio thread */
	void play_span (PlaybackEvents const&, samplepos_t from, samplepos_t to, double offset, double speed);
	void end_sounding_notes (pframes_t at);

	SerializedRCUManager<PlaybackEvents> _playback;
	Kiln::ScopedConnectionList _layout_connections;
	Kiln::ScopedConnection _playlist_connection;
	/* the played sources' edits */
	Kiln::ScopedConnectionList _source_connections;
	MidiBuffer _playback_buf;
	MidiBuffer _merge_buf { Route::midi_block_bytes + 8192 };
	MidiEventRules::SoundingNotes _sounding;
	samplepos_t _rt_next = -1; // where the last rolling block ended
	boost::shared_ptr<MidiPort> _midi_out;
	/* audio thread: what goes out, held back to leave with the audio */
	MidiEventRules::SoundingNotes _out_sounding;
	MidiBuffer _out_buf;
	MidiBuffer _out_delayed;
	MidiDelayLine _out_line;
	std::atomic<samplecnt_t> _out_delay { 0 };
	std::atomic<bool> _panic_pending { false };
	struct ImmediateEvent {
		uint8_t size;
		uint8_t bytes[3];
	};
	/* written under the lock (the ring has one writer), read by the audio thread */
	Kiln::RingBuffer<ImmediateEvent> _immediate_events { 512 };
	Glib::Threads::Mutex _immediate_write_lock;
	std::atomic<bool> _step_editing { false };
	Kiln::RingBufferNPT<unsigned char> _step_edit_ring { 64 * 1024 };
	/* audio thread */
	void write_step_edit_input (samplepos_t position);
	NoteMode _note_mode = Sustained;
	/* mode << 16 | mask, read whole by the audio thread */
	std::atomic<uint32_t> _playback_channels { 0xffff };
	std::atomic<uint32_t> _capture_channels { 0xffff };
	void set_channels (std::atomic<uint32_t>&, ChannelMode, uint16_t mask, Kiln::Signal0<void>& mode_changed,
			   Kiln::Signal0<void>& mask_changed);
	/* audio thread: false for an event the channels drop; a kept one may move */
	static bool pass_channel (uint32_t channels, uint8_t* bytes, uint32_t size);
	Kiln::ScopedConnectionList _midi_connections;
	std::map<Tessera::Parameter, boost::shared_ptr<AutomationControl>> _midi_controls;
	Kiln::ScopedConnectionList _midi_control_connections;
	void send_midi_control (Tessera::Parameter const&, AutomationControl const&);
};

} // namespace SORREL

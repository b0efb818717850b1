/*
 * Lays out the MIDI regions of a track's playlist as one time-ordered event list and plays it in
 * the process cycle. lay_out_playback rebuilds the list whenever the playlist, a source's model or
 * the tempo map changes, and publishes it whole through _playback. For each block,
 * add_playback_midi filters and records the input, then merges queued immediate events and the
 * list's span into _midi_buf. publish_outputs sends the buffer behind _rt_midi_out to the port,
 * held back by the stored latency. _sounding and _out_sounding count open notes for playback and
 * port, so that a stop, jump or mute can end them.
 */
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/enumwriter.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_event_rules.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/mute_master.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/route_context.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

std::string
midi_out_name (std::string const& track)
{
	return track + "/midi_out 1";
}

} // namespace

MidiTrack::MidiTrack (RouteContext& s, std::string const& name, uint32_t n_channels)
	: Track (s, name, PresentationInfo::MidiTrack, n_channels)
	, _playback (boost::shared_ptr<PlaybackEvents> (new PlaybackEvents))
	, _midi_out (make_port<MidiPort> (midi_out_name (name), true))
{
	// A renamed track renames its port too: "Bass" gives "Bass/midi_out 1".
	NameChanged.connect_same_thread (_midi_connections,
					 [this] () { _midi_out->set_name (midi_out_name (this->name ())); });
	disk_writer ()->MidiDataRecorded.connect_same_thread (_midi_connections,
							      [this] (boost::weak_ptr<MidiSource> w) {
								      DataRecorded (w); /* EMIT SIGNAL */
							      });
	s.latency_updated ().connect_same_thread (_midi_connections,
						  [this] () { _out_delay.store (_session.worst_output_latency ()); });
	// The signal reports later changes, so the first value is fetched here; publish_outputs then
	// just loads the atomic.
	_out_delay.store (s.worst_output_latency ());
	/* bars and beats move with the tempo map, and the notes with them */
	s.tempo_map ().PropertyChanged.connect_same_thread (
		_layout_connections, [this] (Kiln::PropertyChange const&) { lay_out_playback (); });
}

// Moves the listener from the old playlist to the new one; without the disconnect, edits to the
// old playlist would still trigger a new layout. With no playlist the layout comes out empty.
void
MidiTrack::playlist_changed ()
{
	_playlist_connection.disconnect ();
	if (boost::shared_ptr<Playlist> pl = playlist ()) {
		pl->ContentsChanged.connect_same_thread (_playlist_connection, [this] () { lay_out_playback (); });
	}
	lay_out_playback ();
}

// Up to three bytes are kept in the event itself. Longer messages go into data, and the event
// keeps their offset, which stays right when data reallocates and when the events are sorted: with
// 10 bytes already stored, a 6-byte message gets offset 10.
void
MidiTrack::PlaybackEvents::put (samplepos_t at, uint32_t size, uint8_t const* b)
{
	PlaybackEvent pe { at, size, 0, { 0, 0, 0 } };
	if (size <= 3) {
		std::copy (b, b + size, pe.bytes);
	} else {
		pe.at = (uint32_t) data.size ();
		data.insert (data.end (), b, b + size);
	}
	events.push_back (pe);
}

// play_span searches by time and so needs this order. Events at the same time that off_goes_first
// does not rank keep the order they were put in, since the sort is stable; a bank select thus
// stays ahead of its program change.
void
MidiTrack::PlaybackEvents::sort ()
{
	std::stable_sort (events.begin (), events.end (), [this] (PlaybackEvent const& a, PlaybackEvent const& b) {
		if (a.time != b.time) {
			return a.time < b.time;
		}
		return MidiEventRules::off_goes_first (bytes_of (a), a.size, bytes_of (b), b.size);
	});
}

// Builds the whole list anew instead of patching it. The source connections are dropped and made
// again on the way, so that they match the regions now in the playlist.
void
MidiTrack::lay_out_playback ()
{
	boost::shared_ptr<PlaybackEvents> ev (new PlaybackEvents);
	boost::shared_ptr<Playlist> pl = playlist ();
	_source_connections.drop_connections ();
	for (boost::shared_ptr<Region> const& r : pl ? pl->region_list () : std::list<boost::shared_ptr<Region>> ()) {
		boost::shared_ptr<MidiRegion> mr = boost::dynamic_pointer_cast<MidiRegion> (r);
		boost::shared_ptr<MidiSource> src = mr ? mr->midi_source () : boost::shared_ptr<MidiSource> ();
		if (!src) {
			continue;
		}
		MidiModel& model = src->model ();
		model.Edited.connect_same_thread (_source_connections, [this] () { lay_out_playback (); });
		model.ControlSettingsChanged.connect_same_thread (_source_connections,
								  [this] (Tessera::Parameter) { lay_out_playback (); });
		if (!r->muted ()) {
			lay_out_region (_session, *mr, *ev);
		}
	}
	// Regions were added one after another, so overlapping ones interleave in time only after
	// this.
	ev->sort ();
	// The finished list is published in one step: a block being played sees the old list or the
	// new one, not a mixture.
	boost::shared_ptr<PlaybackEvents> w = _playback.write_copy ();
	std::swap (*w, *ev);
	_playback.update (w);
}

// Puts one region's events on the timeline in two passes: first the stored events, clipped to the
// region, then the controls that are played as lines. ev is left unsorted, which is why the caller
// sorts it afterwards.
void
MidiTrack::lay_out_region (RouteContext& session, MidiRegion const& r, PlaybackEvents& ev)
{
	boost::shared_ptr<MidiSource> src = r.midi_source ();
	if (!src) {
		return;
	}
	MidiModel& model = src->model ();
	TempoMap const& map = session.tempo_map ();
	auto put = [&ev] (samplepos_t at, uint32_t size, uint8_t const* b) { ev.put (at, size, b); };
	// The range excludes its end. A region at 48000 with length 24000 covers 48000 to 71999, and a
	// note still open is ended at 71999, inside the region.
	const samplepos_t from = r.position (), to = r.position () + r.length ();
	/* the source's beats count from where the source starts on the timeline */
	const double origin = map.quarter_note_at_sample (r.position () - r.start ());
	const std::map<Tessera::Parameter, MidiModel::ControlSettings> settings = model.changed_control_settings ();
	/* a note that sounds at the region's end stops there */
	MidiEventRules::RegionClip<samplepos_t> clip (from, to, to - 1);
	// Held until the method returns, so lay_out_ramps reads the control points under the same lock
	// as the events.
	Glib::Threads::Mutex::Lock lm (src->mutex ());
	for (MidiModel::Event const& e : model.events ()) {
		/* a system-exclusive message plays whole; stray data does not */
		if (e.size () == 0 || (e.size () > 3 && e.buffer ()[0] != 0xf0)) {
			continue;
		}
		Tessera::Parameter param;
		if (MidiModel::control_parameter_of (e.buffer (), e.size (), param)) {
			// A control without an entry here has no changed settings, and its events play as they
			// are stored.
			auto cs = settings.find (param);
			/* off, or played as a line between its points (below) */
			if (cs != settings.end () &&
			    (cs->second.state == Off || cs->second.style != Tessera::ControlList::Discrete)) {
				continue;
			}
		}
		// With position 96000, start 24000 and 24000 samples to a quarter note, origin is 3; an
		// event at beat 1.5 then falls on quarter note 4.5, sample 108000.
		const samplepos_t at =
			(samplepos_t) std::llround (map.sample_at_quarter_note (origin + e.time ().to_double ()));
		clip.add (at, e.size (), e.buffer (), put);
	}
	clip.finish (put);
	// The loop above skipped the stored events of these controls, so their values are not sent
	// twice.
	for (auto const& cs : settings) {
		if (cs.second.state != Off && cs.second.style != Tessera::ControlList::Discrete) {
			lay_out_ramps (session, model, cs.first, origin, from, to, put);
		}
	}
}

// Plays a control as straight lines between its points. Points ahead of the region send nothing
// themselves but still shape the line, so a region that begins halfway along a ramp starts with
// the value the ramp has there. At 48 kHz a step is 48 samples: from 0 at sample 0 to 100 at
// sample 4800, sample 48 gets 1 and sample 2400 gets 50.
template <typename Put>
void
MidiTrack::lay_out_ramps (RouteContext& session, MidiModel const& model, Tessera::Parameter const& param, double origin,
			  samplepos_t from, samplepos_t to, Put const& put)
{
	TempoMap const& map = session.tempo_map ();
	/* a value at most every millisecond, and only when it changes */
	const samplecnt_t step = std::max<samplecnt_t> (1, session.sample_rate () / 1000);
	const MidiModel::ControlPoints pts = model.control_points (param);
	// Matches no control value, so the first one inside the region is sent.
	int last = -1;
	auto emit = [&] (samplepos_t at, int v) {
		// last changes only when a message goes out; a value skipped ahead of the region does not
		// count as sent.
		if (at >= from && at < to && v != last) {
			uint8_t b[3];
			const uint32_t n = MidiModel::control_message (param, (uint16_t) v, b);
			put (at, n, b);
			last = v;
		}
	};
	for (size_t k = 0; k < pts.size (); ++k) {
		const samplepos_t at =
			(samplepos_t) std::llround (map.sample_at_quarter_note (origin + pts[k].time.to_double ()));
		emit (at, pts[k].value);
		// The last point has no line after it, and its value simply holds.
		if (k + 1 == pts.size ()) {
			break;
		}
		const samplepos_t next =
			(samplepos_t) std::llround (map.sample_at_quarter_note (origin + pts[k + 1].time.to_double ()));
		const double v0 = pts[k].value, v1 = pts[k + 1].value;
		// Two points on the same sample leave this loop without a pass, so the division by next -
		// at cannot be by zero.
		for (samplepos_t t = at + step; t < next && t < to; t += step) {
			emit (t, (int) std::lround (v0 + (v1 - v0) * (double) (t - at) / (double) (next - at)));
		}
	}
}

// Queues a note-off for each note that _sounding holds open. Callers keep to time order: at frame
// 0 before the block's other events, or at the loop's wrap between the two spans.
void
MidiTrack::end_sounding_notes (pframes_t at)
{
	_sounding.end_all ([this, at] (uint8_t const* off) { _playback_buf.push_back (at, 3, off); });
}

// Tells whether a message may pass, and may rewrite its channel in b, so callers hand in a copy
// they own. With mask 0x0001, filtering keeps status 0x90 and drops 0x91.
bool
MidiTrack::pass_channel (uint32_t channels, uint8_t* b, uint32_t size)
{
	/* system messages have no channel */
	if (size < 1 || (b[0] & 0xf0) == 0xf0) {
		return true;
	}
	// The upper 16 bits of the word hold the mode and the lower 16 the mask, one bit per channel.
	const uint16_t mask = channels & 0xffff;
	switch ((ChannelMode) (channels >> 16)) {
	case FilterChannels:
		return mask & (1 << (b[0] & 0x0f));
	case ForceChannel:
		// The lowest set bit wins: mask 0x000c turns 0x95 into 0x92. An empty mask leaves the
		// channel as it is.
		for (uint8_t c = 0; c < 16; ++c) {
			if (mask & (1 << c)) {
				b[0] = (uint8_t) ((b[0] & 0xf0) | c);
				break;
			}
		}
		return true;
	default:
		return true;
	}
}

// Queues the events from from up to but not including to, so adjoining spans neither repeat nor
// skip one. offset is the frame at which from falls in the block.
void
MidiTrack::play_span (PlaybackEvents const& pe, samplepos_t from, samplepos_t to, double offset, double speed)
{
	std::vector<PlaybackEvent> const& ev = pe.events;
	auto i = std::lower_bound (ev.begin (), ev.end (), from,
				   [] (PlaybackEvent const& e, samplepos_t t) { return e.time < t; });
	const uint32_t channels = _playback_channels.load (std::memory_order_relaxed);
	for (; i != ev.end () && i->time < to; ++i) {
		// At speed 2 and offset 0, an event 100 samples after from is due at frame 50.
		const pframes_t at = (pframes_t) (offset + (double) (i->time - from) / speed);
		if (i->size > 3) {
			/* a system message: no channel to filter or count */
			_playback_buf.push_back (at, i->size, pe.bytes_of (*i));
			continue;
		}
		// Copied because pass_channel may change the channel, and the list is played again later.
		uint8_t bytes[3] = { i->bytes[0], i->bytes[1], i->bytes[2] };
		if (!pass_channel (channels, bytes, i->size)) {
			continue;
		}
		/* what sounds is counted on the channel it sounds on */
		_sounding.sent (bytes, i->size);
		_playback_buf.push_back (at, i->size, bytes);
	}
}

// The order of steps matters: the channel filter comes first so that step entry and recording get
// filtered input, and recording comes before the merge so that region playback is not recorded
// again.
void
MidiTrack::add_playback_midi (samplepos_t pos, pframes_t nframes, bool rolling)
{
	const uint32_t capture = _capture_channels.load (std::memory_order_relaxed);
	if ((capture >> 16) != AllChannels && !_midi_buf.empty ()) {
		/* the input's channels, before anything is added to it */
		_merge_buf.clear ();
		_midi_buf.for_each ([this, capture] (pframes_t t, uint32_t size, uint8_t const* d) {
			uint8_t b[3] = { 0, 0, 0 };
			if (size > 3) {
				_merge_buf.push_back (t, size, d);
				return;
			}
			// The buffer's data is const here, and forcing a channel rewrites the status byte, so
			// a copy is passed.
			std::copy (d, d + size, b);
			if (pass_channel (capture, b, size)) {
				_merge_buf.push_back (t, size, b);
			}
		});
		_midi_buf.swap (_merge_buf);
	}
	if (_step_editing.load (std::memory_order_relaxed)) {
		write_step_edit_input (pos);
	}
	/* what came in is recorded, not what the regions play */
	capture_midi_inputs (pos, nframes, rolling, _midi_buf);
	_playback_buf.clear ();
	const double speed = _session.rt_speed ();
	const bool forwards = rolling && speed > 0.0;
	// _rt_next is where the last block left off: after 256 samples from 1000, a block at 1256
	// carries on, and one at any other position is a jump.
	if (!forwards || pos != _rt_next) {
		/* stopped, turned or jumped: what was sounding stops now */
		end_sounding_notes (0);
	}
	/* after a stop's note-offs, so that an audition of a note that was
	 * sounding is not cut at once */
	ImmediateEvent ie;
	// These go in at frame 0, without the channel filter and without being counted in _sounding,
	// so a later stop does not send note-offs for them.
	while (_immediate_events.read (&ie, 1) == 1) {
		_playback_buf.push_back (0, ie.size, ie.bytes);
	}
	if (forwards) {
		// Rounding up still keeps events inside the block: at speed 1.5, 101 frames span 152
		// samples, and the last of them, 151 samples in, falls on frame 100.
		const samplecnt_t span = (samplecnt_t) std::ceil (speed * nframes);
		samplepos_t ls, le;
		// The list may be used up to rt_leave; the reference must not be kept beyond it.
		_playback.rt_enter ();
		PlaybackEvents const& ev = *_playback.reader_raw ();
		// With a loop from 0 to 1000, position 900 and a span of 256 at speed 1, samples 900 to
		// 999 play first, open notes end at frame 100, then samples 0 to 155 play from there and
		// _rt_next becomes 156.
		if (_session.rt_loop_range (ls, le) && pos < le && pos + span > le) {
			/* the loop wraps inside the block */
			play_span (ev, pos, le, 0.0, speed);
			const double at = (double) (le - pos) / speed;
			end_sounding_notes ((pframes_t) at);
			play_span (ev, ls, ls + (pos + span - le), at, speed);
			_rt_next = ls + (pos + span - le);
		} else {
			play_span (ev, pos, pos + span, 0.0, speed);
			_rt_next = pos + span;
		}
		_playback.rt_leave ();
	} else {
		// Makes the next rolling block count as a jump, wherever from 0 upwards it starts.
		_rt_next = -1;
	}
	if (_playback_buf.empty ()) {
		return;
	}
	// From here on the input and the playback are one stream in _midi_buf.
	_merge_buf.merge (_midi_buf, _playback_buf);
	_midi_buf.swap (_merge_buf);
}

MidiTrack::~MidiTrack () {}

boost::shared_ptr<MidiTrack::GuiFeedBuffer>
MidiTrack::get_gui_feed_buffer () const
{
	return boost::shared_ptr<GuiFeedBuffer> (new GuiFeedBuffer (disk_writer ()->take_gui_feed ()));
}

// Serves playback and capture alike. The range test relies on AllChannels being the lowest mode
// and ForceChannel the highest. Setting what is already set neither marks the session dirty nor
// emits a signal.
void
MidiTrack::set_channels (std::atomic<uint32_t>& channels, ChannelMode mode, uint16_t mask,
			 Kiln::Signal0<void>& mode_changed, Kiln::Signal0<void>& mask_changed)
{
	if (mode < AllChannels || mode > ForceChannel) {
		return;
	}
	// Mode and mask share one word so that the process cycle cannot see a new mode with an old
	// mask: mode value 1 with mask 0x0005 is 0x00010005.
	const uint32_t now = ((uint32_t) mode << 16) | mask;
	const uint32_t was = channels.exchange (now);
	if (was == now) {
		return;
	}
	_session.set_dirty ();
	if ((was >> 16) != (uint32_t) mode) {
		mode_changed (); /* EMIT SIGNAL */
	}
	if ((was & 0xffff) != mask) {
		mask_changed (); /* EMIT SIGNAL */
	}
}

void
MidiTrack::set_playback_channel_mode (ChannelMode mode, uint16_t mask)
{
	set_channels (_playback_channels, mode, mask, PlaybackChannelModeChanged, PlaybackChannelMaskChanged);
}

void
MidiTrack::set_capture_channel_mode (ChannelMode mode, uint16_t mask)
{
	set_channels (_capture_channels, mode, mask, CaptureChannelModeChanged, CaptureChannelMaskChanged);
}

void
MidiTrack::set_playback_channel_mask (uint16_t mask)
{
	// The mask is stored together with the mode, so the current mode is passed along unchanged.
	set_playback_channel_mode (playback_channel_mode (), mask);
}

void
MidiTrack::set_capture_channel_mask (uint16_t mask)
{
	set_capture_channel_mode (capture_channel_mode (), mask);
}

// Finds the control for a parameter, or makes one if create is set. The result is null for
// anything other than controllers 0 to 127 or program change with id 0, on channels 0 to 15, and
// for a control that does not exist yet when create is false.
boost::shared_ptr<AutomationControl>
MidiTrack::automation_control (Tessera::Parameter const& p, bool create)
{
	const bool known = p.channel () < 16 && ((p.type () == MidiCCAutomation && p.id () < 128) ||
						 (p.type () == MidiPgmChangeAutomation && p.id () == 0));
	if (!known) {
		return boost::shared_ptr<AutomationControl> ();
	}
	auto const at = _midi_controls.find (p);
	if (at != _midi_controls.end () || !create) {
		return at == _midi_controls.end () ? boost::shared_ptr<AutomationControl> () : at->second;
	}
	ParameterDescriptor desc ((AutomationType) p.type ());
	desc.upper = 127.f;
	desc.integer_step = true;
	desc.step = desc.smallstep = 1.f;
	desc.largestep = 16.f;
	// Names count channels from 1: channel 0, controller 7 is "CC1 7".
	boost::shared_ptr<AutomationControl> c (new AutomationControl (
		p.type () == MidiCCAutomation ? string_compose ("CC%1 %2", (int) p.channel () + 1, p.id ())
					      : string_compose ("Program %1", (int) p.channel () + 1),
		desc));
	// A shared pointer in the lambda would let the control's own signal keep it alive. The plain
	// one is valid whenever Changed is emitted, as the signal is part of the control.
	AutomationControl const* raw = c.get ();
	c->Changed.connect_same_thread (
		_midi_control_connections,
		[this, p, raw] (bool, Kiln::Controllable::GroupControlDisposition) { send_midi_control (p, *raw); });
	_midi_controls[p] = c;
	return c;
}

void
MidiTrack::send_midi_control (Tessera::Parameter const& p, AutomationControl const& c)
{
	// Fractions are cut off and the range is enforced: 63.9 sends 63 and 200 sends 127.
	const uint8_t v = (uint8_t) std::min (127, std::max (0, (int) c.get_value ()));
	if (p.type () == MidiPgmChangeAutomation) {
		const uint8_t msg[2] = { (uint8_t) (0xc0 | p.channel ()), v };
		write_immediate_event (2, msg);
	} else {
		const uint8_t msg[3] = { (uint8_t) (0xb0 | p.channel ()), (uint8_t) p.id (), v };
		write_immediate_event (3, msg);
		/* instruments switch banks at the next program change only */
		auto const pgm = _midi_controls.find (Tessera::Parameter (MidiPgmChangeAutomation, p.channel (), 0));
		// A new bank is followed by the current program, so it takes effect at once. The call goes
		// no deeper, since the program branch does not come back here.
		if ((p.id () == 0 || p.id () == 32) && pgm != _midi_controls.end ()) {
			send_midi_control (pgm->first, *pgm->second);
		}
	}
}

// Queues one short message for the next block. It must begin with a status byte; the result is
// false if it is refused or the queue is full.
bool
MidiTrack::write_immediate_event (size_t size, uint8_t const* buf)
{
	if (size < 1 || size > 3 || !buf || !(buf[0] & 0x80)) {
		return false;
	}
	ImmediateEvent ev = { (uint8_t) size, { 0, 0, 0 } };
	std::copy (buf, buf + size, ev.bytes);
	// Serializes the threads that write; add_playback_midi reads the queue without taking this
	// lock.
	Glib::Threads::Mutex::Lock lm (_immediate_write_lock);
	return _immediate_events.write (&ev, 1) == 1;
}

// The setting holds bank and program in one number, bank times 128 plus program, and a negative
// one sends nothing. 1300 gives bank 10 and program 20 on the first channel. The bank goes first
// because the program change makes it take effect.
void
MidiTrack::send_initial_program_change ()
{
	int32_t const v = Config->get_initial_program_change ();
	if (v < 0) {
		return;
	}
	// 16383 is the largest bank that fits the two 7-bit halves sent below.
	uint32_t const bank = std::min<uint32_t> ((uint32_t) v / 128, 16383);
	if (bank > 0) {
		uint8_t const msb[3] = { 0xb0, 0, (uint8_t) (bank >> 7) };
		uint8_t const lsb[3] = { 0xb0, 32, (uint8_t) (bank & 127) };
		write_immediate_event (3, msb);
		write_immediate_event (3, lsb);
	}
	uint8_t const pc[2] = { 0xc0, (uint8_t) (v % 128) };
	write_immediate_event (2, pc);
}

void
MidiTrack::set_input_active (bool yn)
{
	// exchange returns the previous value, so a call that changes nothing ends here.
	if (_midi_input_active.exchange (yn) == yn) {
		return;
	}
	_session.set_dirty ();
	InputActiveChanged (); /* EMIT SIGNAL */
}

// set_state puts together the channel property names from "playback" and "capture", so the names
// in both places must stay the same.
XMLNode&
MidiTrack::get_state ()
{
	XMLNode& node = Track::get_state ();
	node.set_property ("input-active", input_active ());
	node.set_property ("note-mode", Kiln::EnumWriter::instance ().write (_note_mode));
	node.set_property ("playback-channel-mode", (int) playback_channel_mode ());
	node.set_property ("playback-channel-mask", (int) playback_channel_mask ());
	node.set_property ("capture-channel-mode", (int) capture_channel_mode ());
	node.set_property ("capture-channel-mask", (int) capture_channel_mask ());
	/* where the track's MIDI goes: an external instrument */
	node.add_child ("MidiOutput")->add_child_nocopy (_midi_out->get_state ());
	for (auto const& c : _midi_controls) {
		XMLNode* n = node.add_child ("MidiControl");
		n->set_property ("type", (int) c.first.type ());
		n->set_property ("channel", (int) c.first.channel ());
		n->set_property ("id", (int) c.first.id ());
		n->set_property ("value", (int) c.second->get_value ());
	}
	return node;
}

// Fails only when Track does; missing or unknown values further down are passed over.
int
MidiTrack::set_state (XMLNode const& node, int version)
{
	if (Track::set_state (node, version)) {
		return -1;
	}
	// Saved state without this property makes the input active.
	bool yn = true;
	node.get_property ("input-active", yn);
	std::string mode;
	if (node.get_property ("note-mode", mode)) {
		try {
			const NoteMode m = Kiln::EnumWriter::instance ().read<NoteMode> (mode);
			if (m == Sustained || m == Percussive) {
				_note_mode = m;
			}
		} catch (Kiln::unknown_enumeration const&) {
			/* a name this version does not know: keep the mode */
		}
	}
	if (_midi_input_active.exchange (yn) != yn) {
		InputActiveChanged (); /* EMIT SIGNAL */
	}
	/* a mode this version does not know leaves the channels as they are */
	for (auto side :
	     { std::make_pair ("playback", &_playback_channels), std::make_pair ("capture", &_capture_channels) }) {
		int mode = 0, mask = 0;
		// Both halves must be present, as they are stored as one word.
		if (node.get_property (std::string (side.first) + "-channel-mode", mode) &&
		    node.get_property (std::string (side.first) + "-channel-mask", mask) && mode >= AllChannels &&
		    mode <= ForceChannel) {
			side.second->store (((uint32_t) mode << 16) | (uint16_t) mask);
		}
	}
	if (XMLNode const* out = node.child ("MidiOutput")) {
		if (!out->children ().empty ()) {
			_midi_out->set_state (*out->children ().front (), version);
		}
	}
	/* the instrument gets the saved bank and program again; values out
	 * of range or of unknown controls are left out */
	for (XMLNode const* n : node.children ()) {
		int type = 0, chn = 0, id = 0, value = 0;
		if (n->name () != "MidiControl" || !n->get_property ("type", type) ||
		    !n->get_property ("channel", chn) || !n->get_property ("id", id) ||
		    !n->get_property ("value", value) || chn < 0 || chn > 15 || id < 0 || value < 0 || value > 127) {
			continue;
		}
		// Creates controls as needed and returns null for unknown ones. set_value reaches the
		// instrument through the Changed connection made there, by way of the immediate queue.
		if (boost::shared_ptr<AutomationControl> c = automation_control (
			    Tessera::Parameter ((uint32_t) type, (uint8_t) chn, (uint32_t) id), true)) {
			c->set_value (value, Kiln::Controllable::NoGroup);
		}
	}
	return 0;
}

// Copies the block's input into the ring for step entry. A record is 8 bytes of time, 4 of type, 4
// of size and then the message: a 3-byte note at frame 10 of a block at 48000 takes 19 bytes, with
// time 48010.
void
MidiTrack::write_step_edit_input (samplepos_t pos)
{
	_midi_buf.for_each ([this, pos] (pframes_t t, uint32_t size, uint8_t const* d) {
		/* one write a whole event, so a reader never sees half of one;
		 * long system-exclusive messages are of no use to step entry */
		unsigned char ev[16 + 240];
		// A message over 240 bytes, or one the ring has no room for, is dropped whole.
		if (size > sizeof (ev) - 16 || _step_edit_ring.write_space () < 16 + size) {
			return;
		}
		const int64_t when = pos + (int64_t) t;
		const uint32_t type = 1;
		memcpy (ev, &when, 8);
		memcpy (ev + 8, &type, 4);
		memcpy (ev + 12, &size, 4);
		memcpy (ev + 16, d, size);
		_step_edit_ring.write (ev, 16 + size);
	});
}

void
MidiTrack::set_step_editing (bool yn)
{
	if (yn != _step_editing.load ()) {
		_step_editing.store (yn);
		_session.step_edit_status_change (yn);
		StepEditStatusChange (yn); /* EMIT SIGNAL */
	}
}

// The track's audio buffers start silent, because its playback arrives as MIDI in
// add_playback_midi.
void
MidiTrack::fill_buffers (samplepos_t, pframes_t nframes, bool)
{
	for (auto& b : _bufs) {
		memset (b.data (), 0, sizeof (Sample) * nframes);
	}
}

// Sends the track's MIDI after Track has published its own outputs. Port buffers belong to the
// running cycle, so outside the process callback nothing is written.
void
MidiTrack::publish_outputs (pframes_t nframes)
{
	Track::publish_outputs (nframes);
	if (!AudioEngine::in_process_callback ()) {
		return;
	}
	PortEngine::PortHandle h = _midi_out->port_handle ();
	AudioEngine* e = AudioEngine::instance ();
	PortEngine* pe = h && e ? e->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	/* what the track plays goes out as its instrument hears it, unless
	 * the chain stops it or the track is muted: then what it left
	 * sounding ends */
	_out_buf.clear ();
	MidiBuffer const* out = _rt_midi_out;
	if (out && _mute_master->mute_gain_at (MuteMaster::Main) > 0.f) {
		out->for_each ([this] (pframes_t t, uint32_t size, uint8_t const* d) {
			// A note the full buffer refused is not counted, so no note-off is sent for it later.
			if (_out_buf.push_back (t, size, d)) {
				_out_sounding.sent (d, size);
			}
		});
	} else {
		// These note-offs pass through the delay line as well, so they do not overtake note-ons
		// still held back in it.
		_out_sounding.end_all ([this] (uint8_t const* off) { _out_buf.push_back (0, 3, off); });
	}
	/* as late as the audio of the same moment leaves the master */
	_out_line.process (&_out_buf, _out_delay.load (std::memory_order_relaxed), nframes, _out_delayed);
	/* an output's events are the cycle's own */
	pe->midi_clear (buf);
	// Taking and clearing the request in one step serves it once.
	if (_panic_pending.exchange (false, std::memory_order_acq_rel)) {
		/* at once, and nothing held back plays after it; the messages
		 * resolve whatever a receiver still sounds, what came from
		 * elsewhere too, and the controller reset lifts the sustain
		 * pedal */
		_out_line.clear ();
		// The messages below end the notes, so none are left to be closed one by one.
		_out_sounding.forget ();
		// All notes off, all sound off and reset all controllers, sent on each of the 16 channels:
		// 48 messages.
		static const uint8_t controllers[] = { 123, 120, 121 };
		for (uint8_t chn = 0; chn < 16; ++chn) {
			for (uint8_t cc : controllers) {
				const uint8_t msg[3] = { (uint8_t) (0xb0 | chn), cc, 0 };
				pe->midi_event_put (buf, 0, msg, 3);
			}
		}
		return;
	}
	_out_delayed.for_each (
		[pe, buf] (pframes_t t, uint32_t size, uint8_t const* d) { pe->midi_event_put (buf, t, d, size); });
}

} // namespace SORREL

/* The notes of a take shown while it records: the track's recorded-data
 * notices bring the events the engine wrote, which become note items of
 * this view only (the model is read back once the take is done). */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"

#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"

namespace {

/* the bytes of the MIDI message starting at p (avail of them there);
 * -1 when its status gives no size */
int
event_size (uint8_t const* p, size_t avail)
{
	// Sizes of channel messages come from the status alone and are not held against avail;
	// data_recorded checks that the message fits.
	const uint8_t s = p[0];
	if (s >= 0x80 && s < 0xf0) {
		// Program change and channel pressure carry one data byte, the other kinds two: c3 05 is 2
		// bytes, 93 3c 40 is 3.
		const uint8_t kind = s & 0xf0;
		return kind == 0xc0 || kind == 0xd0 ? 2 : 3;
	}
	switch (s) {
	case 0xf2:
		return 3;
	case 0xf1:
	case 0xf3:
		return 2;
	case 0xf6:
	case 0xf7:
	case 0xf8:
	case 0xfa:
	case 0xfb:
	case 0xfc:
	case 0xfe:
	case 0xff:
		return 1;
	case 0xf0:
		// An exclusive message runs up to and including f7: f0 7e 01 f7 gives 4. Another byte with
		// its top bit set, or no f7 within avail, gives -1.
		for (size_t i = 1; i < avail; ++i) {
			if (p[i] == 0xf7) {
				return (int) i + 1;
			}
			if (p[i] & 0x80) {
				return -1;
			}
		}
		return -1;
	default:
		fprintf (stderr, "event size called for unknown status byte %x\n", (unsigned) s);
		return -1;
	}
}

boost::shared_ptr<SORREL::MidiTrack>
lane_track (TimeAxisView& lane)
{
	RouteUI* r = dynamic_cast<RouteUI*> (&lane);
	return r ? r->midi_track () : boost::shared_ptr<SORREL::MidiTrack> ();
}

} // namespace

void
MidiRegionView::connect_to_diskstream ()
{
	boost::shared_ptr<SORREL::MidiTrack> t = lane_track (trackview);
	if (!t) {
		return;
	}
	// The notice carries a weak pointer, which data_recorded locks before use, so a source that
	// has gone by then is passed over.
	t->DataRecorded.connect (
		_record_connections, invalidator (*this),
		[this] (boost::weak_ptr<SORREL::MidiSource> w) { data_recorded (w); }, Guikit::UI::instance ());
}

// The array itself marks the view as recording: data_recorded, resolve_note and
// extend_active_notes do nothing without it. It has one slot per note number, and freeing it
// leaves the note items alone.
void
MidiRegionView::begin_write ()
{
	delete[] _sounding_notes;
	_sounding_notes = new Note*[128];
	for (int i = 0; i < 128; ++i) {
		_sounding_notes[i] = nullptr;
	}
}

void
MidiRegionView::end_write ()
{
	delete[] _sounding_notes;
	_sounding_notes = nullptr;
	_select_when_shown.clear ();
	_velocity_when_shown.clear ();
}

void
MidiRegionView::data_recorded (boost::weak_ptr<SORREL::MidiSource> w)
{
	/* only the view of the region being recorded */
	if (!_sounding_notes) {
		return;
	}
	boost::shared_ptr<SORREL::MidiSource> src = w.lock ();
	if (!src || src != midi_region ()->midi_source (0)) {
		return;
	}
	boost::shared_ptr<SORREL::MidiTrack> t = lane_track (trackview);
	SORREL::Session* s = trackview.editor.session ();
	if (!t || !s) {
		return;
	}
	boost::shared_ptr<SORREL::MidiTrack::GuiFeedBuffer> buf = t->get_gui_feed_buffer ();
	SORREL::TempoMap const& map = s->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	const bool filtered = t->playback_channel_mode () == SORREL::FilterChannels;
	const uint16_t mask = t->playback_channel_mask ();
	MidiStreamView* sv = midi_stream_view ();

	// Stays at the maximum when no event gets through, and check_record_layers is then given that
	// value.
	int64_t last = std::numeric_limits<int64_t>::max ();
	uint8_t const* p = buf->data ();
	const size_t n = buf->size ();
	// Records lie back to back, an eight-byte time and then the message, so the time is copied out
	// rather than read in place, where it may be unaligned. The condition leaves at least one byte
	// for event_size to read.
	for (size_t off = 0; off + sizeof (int64_t) < n;) {
		int64_t at;
		memcpy (&at, p + off, sizeof (at));
		uint8_t const* d = p + off + sizeof (at);
		const int size = event_size (d, n - off - sizeof (at));
		// Without a size the start of the next record is unknown, so the rest of the buffer is
		// left.
		if (size < 0 || off + sizeof (at) + (size_t) size > n) {
			break;
		}
		// Moves on before the channel filter, whose continue would otherwise read the same record
		// for ever.
		off += sizeof (at) + (size_t) size;
		const bool channel_event = d[0] >= 0x80 && d[0] < 0xf0;
		// A mask of 0x0005 lets channels 0 and 2 through; system messages are not filtered.
		if (channel_event && filtered && !(mask & (1 << (d[0] & 0x0f)))) {
			continue;
		}
		const SORREL::samplepos_t in_source = at - src->natural_position () + _region->start ();
		// Both this time and the origin go through the tempo map, so the difference is in quarter
		// notes even across tempo changes.
		const Horolog::Beats time = Horolog::Beats::from_double (
			map.quarter_note_at_sample (_region->position () - _region->start () + in_source) - origin);
		const uint8_t kind = d[0] & 0xf0;
		if (kind == 0x90 && size == 3) {
			// The end is not known yet, so the note runs to the open end until resolve_note gives
			// it its length.
			NotePtr note (new NoteType (d[0] & 0x0f, time, open_note_end () - time, d[1], d[2]));
			add_note (note, true);
			if (sv && d[1] < _lowest_shown_note) {
				sv->apply_note_range (d[1], _highest_shown_note, true);
			} else if (sv && d[1] > _highest_shown_note) {
				sv->apply_note_range (_lowest_shown_note, d[1], true);
			}
		} else if (kind == 0x80 && size == 3) {
			resolve_note (d[1], time);
		}
		last = at;
	}
	if (sv) {
		sv->check_record_layers (_region, last);
	}
}

// Ends the sounding note of this pitch, in both the note and its item. Outside sustained mode, or
// with no note sounding, it does nothing.
void
MidiRegionView::resolve_note (uint8_t number, Horolog::Beats end)
{
	MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&trackview);
	if (mtv && mtv->note_mode () != SORREL::Sustained) {
		return;
	}
	if (!_sounding_notes || number > 127 || !_sounding_notes[number]) {
		return;
	}
	Note* item = _sounding_notes[number];
	item->note ()->set_length (end - item->note ()->time ());
	// The floor of 1 before the subtraction keeps the edge from going below 0: 0.4 gives 0, 50
	// gives 49.
	item->set_x1 (std::max (1.0, beats_to_pixel (end.to_double ())) - 1);
	item->set_outline_all ();
	// With the slot empty, extend_active_notes stops stretching this item and a repeated note-off
	// is ignored.
	_sounding_notes[number] = nullptr;
}

void
MidiRegionView::extend_active_notes ()
{
	if (!_sounding_notes) {
		return;
	}
	// Every note still sounding ends at the region's right edge, so one pixel value serves them
	// all.
	const double x = trackview.editor.sample_to_pixel (_region->length ());
	for (int i = 0; i < 128; ++i) {
		if (_sounding_notes[i]) {
			_sounding_notes[i]->set_x1 (x);
		}
	}
}

/*
 * Keeps one lane's visible note range, the adjustment that mirrors it, the rows behind the regions
 * and the region views in step. Changes to the visible range go through apply_note_range(), which
 * may widen it, writes it to the adjustment, redraws the rows and announces it; the adjustment's
 * signal leads back there only when its values differ from the stored notes. The data range is
 * separate: regions widen it as they are measured or displayed, redisplay_track() starts it
 * afresh, and set_note_range() can show it. During a capture setup_rec_box() opens and closes
 * temporary regions, and update_rec_box() stretches the newest one.
 */
#include "midi/midi_streamview.h"

#include <algorithm>
#include <cmath>

#include "guikit/gtk_ui.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"
#include "tableau/line_set.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"
#include "lanes/time_axis_view_item.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"

using namespace SorrelCanvas;

MidiStreamView::MidiStreamView (MidiTimeAxisView& tv)
	: StreamView (tv)
	, _note_range_adjustment (0, 0, 0, 1, 10, 0)
	, _ghost_region_group (0)
	, _data_range_widened (false)
	, _range_top_cache (-1.0)
	, _lowest_note (60)
	, _highest_note (71)
	, _data_note_min (60)
	, _data_note_max (71)
	, _note_lines (0)
	, _updates_suspended (false)
{
	_ghost_region_group = new Container (_canvas_group);
	_ghost_region_group->set_name ("MIDI ghost regions");
	// Each later lowering goes beneath the earlier ones, so the order from the bottom up becomes
	// background, note lines, ghosts, then the rest of the group. Reordering these three calls
	// changes what covers what.
	_ghost_region_group->lower_to_bottom ();

	_note_lines = new LineSet (_canvas_group, LineSet::Horizontal);
	_note_lines->set_name ("MIDI note lines");
	_note_lines->Event.connect (
		sigc::bind (sigc::mem_fun (tv.editor.canvas_events (), &CanvasEventHandler::canvas_stream_view_event),
			    _note_lines, static_cast<RouteTimeAxisView*> (&tv)));
	_note_lines->lower_to_bottom ();
	/* the rows lie on the lane's background */
	canvas_rect->lower_to_bottom ();

	// This also draws the rows, so it has to come after the line set is made.
	color_handler ();

	/* the bounds a note-range scroomer would give it: without them the
	 * adjustment holds every value at 0 */
	_note_range_adjustment.set_upper (127);
	// The page size is the highest note less the lowest, 11 for 60..71, and so one less than the
	// number of rows.
	_note_range_adjustment.set_page_size (_highest_note - _lowest_note);
	_note_range_adjustment.set_value (_lowest_note);
	// Connected after the first values are set, so that setting them does not run the handler on a
	// half-built view.
	_note_range_adjustment.signal_value_changed ().connect (
		sigc::mem_fun (*this, &MidiStreamView::note_range_adjustment_changed));
}

MidiStreamView::~MidiStreamView () {}

void
MidiStreamView::set_layer_display (LayerDisplay d)
{
	StreamView::set_layer_display (d);
}

double
MidiStreamView::contents_height () const
{
	// The rows leave out the strip at the bottom of each region that holds its name, and a margin
	// of 2.
	return child_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2;
}

// Only ever widens the range. The two ends are tested independently because redisplay_track()
// starts from the inverted range 127..0, where a single note 64 must set both.
bool
MidiStreamView::update_data_note_range (uint8_t min, uint8_t max)
{
	bool dirty = false;
	if (min < _data_note_min) {
		_data_note_min = min;
		dirty = true;
	}
	if (max > _data_note_max) {
		_data_note_max = max;
		dirty = true;
	}
	return dirty;
}

// Widens the data range for one note without reporting it; the visible range stays as it is.
void
MidiStreamView::update_note_range (uint8_t note)
{
	_data_note_min = std::min (_data_note_min, note);
	_data_note_max = std::max (_data_note_max, note);
}

// Stores the range, widening it first if the rows would be too tall, so the notes that end up
// visible can be more than those asked for. The signal goes out even when nothing changed.
void
MidiStreamView::apply_note_range (uint8_t lowest, uint8_t highest, bool to_region_views)
{
	_lowest_note = lowest;
	_highest_note = highest;

	/* rows of more than about 20 pixels: show more notes instead */
	const int span = (int) _highest_note - (int) _lowest_note;
	const double h = child_height ();
	// A span of 0 is left alone, which also keeps the division valid. With a height of 400 and
	// notes 60..71 the span is 11 and a row 36 pixels, so the target is 20 and nine steps follow:
	// five down and four up, giving 55..75.
	if (span > 0 && std::floor (h / span) > 20) {
		const int target = (int) std::floor (h * 0.05);
		for (int i = 0; i < target - span; ++i) {
			// With both ends at their limits there is nothing left to add. This test also lets the
			// branches below move the opposite end without checking it, and keeps the unsigned
			// notes from wrapping.
			if (_lowest_note == 0 && _highest_note == 127) {
				break;
			}
			if (i % 2 == 0) {
				if (_lowest_note > 0) {
					--_lowest_note;
				} else {
					++_highest_note;
				}
			} else {
				if (_highest_note < 127) {
					++_highest_note;
				} else {
					--_lowest_note;
				}
			}
		}
	}

	// The page size goes first because setting the value can run note_range_adjustment_changed()
	// at once. With the notes stored and the page size current, the handler finds no difference
	// and stops; with the old page size it could work out a wrong upper note and apply that.
	_note_range_adjustment.set_page_size (_highest_note - _lowest_note);
	_note_range_adjustment.set_value (_lowest_note);

	draw_note_lines ();

	if (to_region_views) {
		apply_note_range_to_regions ();
	}
	NoteRangeChanged (); /* EMIT SIGNAL */
}

void
MidiStreamView::set_note_range (VisibleNoteRange r)
{
	if (r == FullNoteRange) {
		apply_note_range (0, 127, true);
	} else {
		apply_note_range (_data_note_min, _data_note_max, true);
	}
}

void
MidiStreamView::apply_note_range_to_regions ()
{
	// Nothing is lost by returning here: resume_updates() passes on whatever range is current by
	// then.
	if (_updates_suspended) {
		return;
	}
	for (RegionView* rv : _region_views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->apply_note_range (_lowest_note, _highest_note, false);
		}
	}
}

void
MidiStreamView::resume_updates ()
{
	// Cleared first, since both calls below return at once while it is set.
	_updates_suspended = false;
	draw_note_lines ();
	apply_note_range_to_regions ();
	_canvas_group->redraw ();
}

// Turns the adjustment's fractional values into whole notes and tells a moved lower edge from
// other moves by whether the top stayed put. The cache starts at -1, which no real top equals, so
// the first change takes the page size.
void
MidiStreamView::note_range_adjustment_changed ()
{
	const double top = _note_range_adjustment.get_value () + _note_range_adjustment.get_page_size ();
	const int lowest = (int) std::floor (_note_range_adjustment.get_value ());
	int highest;
	if (top != _range_top_cache) {
		highest = lowest + (int) std::floor (_note_range_adjustment.get_page_size ());
		_range_top_cache = top;
	} else {
		/* only the lower edge moved */
		highest = (int) std::floor (_range_top_cache);
	}
	// Clamped while still an int, as a negative or large value would wrap in the narrower type.
	const uint8_t lo = (uint8_t) std::max (0, std::min (127, lowest));
	const uint8_t hi = (uint8_t) std::max (0, std::min (127, highest));
	// This comparison ends the circle in which apply_note_range() sets the adjustment and the
	// adjustment calls back here.
	if (lo != _lowest_note || hi != _highest_note) {
		apply_note_range (lo, hi, true);
	}
}

void
MidiStreamView::update_contents_height ()
{
	StreamView::update_contents_height ();
	_note_lines->set_extent (COORD_MAX);
	// Row height follows from the lane's height, so the same range is applied again to redraw rows
	// and regions. A taller lane may gain notes by this; a shorter one keeps those it has.
	apply_note_range (_lowest_note, _highest_note, true);
}

uint8_t
MidiStreamView::y_to_note (double y) const
{
	// The inverse of note_to_y(), up to its one-pixel offset. With a contents height of 240 and
	// notes 60..71, y 50 gives 190 / 240 * 12 + 60 = 69.5, hence note 69. At y 0 the result is 72,
	// which the last line brings back to 71.
	const int n = (int) ((contents_height () - y) / contents_height () * contents_note_range () + _lowest_note);
	if (n < 0) {
		return 0;
	}
	if (n > 127) {
		return 127;
	}
	return (uint8_t) std::min (n, (int) _highest_note);
}

void
MidiStreamView::draw_note_lines ()
{
	if (!_note_lines || _updates_suspended) {
		return;
	}
	_note_lines->clear ();
	// In a low lane, or with rows under 3 pixels, the old lines are cleared and none are drawn.
	if (child_height () < 140 || note_height () < 3) {
		return;
	}
	UIConfiguration& c (UIConfiguration::instance ());
	const uint32_t outline = c.color ("piano roll black outline");
	const uint32_t black = c.color_mod ("piano roll black", "piano roll black");
	const uint32_t white = c.color_mod ("piano roll white", "piano roll white");
	double prev = 0.5;
	// Goes down in pitch and so down the lane, starting one note above the range only to set prev.
	// With 20-pixel rows and a contents height of 240 that extra pass gives -18.5, so the top row
	// at 1.5 measures 20. Without it the row would measure 1.5 - 0.5 = 1 and get no fill.
	for (int i = _highest_note + 1; i >= _lowest_note; --i) {
		// The top edge of the row, put on a half pixel so that a line one unit wide covers exactly
		// one row of pixels.
		const double y = std::floor (contents_height () + 1 - (i - _lowest_note + 1) * note_height ()) + 0.5;
		if (i <= _highest_note) {
			_note_lines->add (y, 1.0, outline);
		}
		const int pc = i % 12;
		// The black keys counted from C as 0: note 61 gives 1, a C sharp.
		const bool dark = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
		const double d = y - prev;
		if (y + d / 2 >= 0 && d > 1) {
			// A line is placed by its middle, so a fill as thick as the row sits half a row below
			// the top edge.
			_note_lines->add (y + d / 2, d, dark ? black : white);
		}
		prev = y;
	}
}

void
MidiStreamView::color_handler ()
{
	// The lines carry the colours they were added with, so a new colour scheme needs them added
	// again.
	draw_note_lines ();
	UIConfiguration& c (UIConfiguration::instance ());
	if (_trackview.is_midi_track ()) {
		canvas_rect->set_fill_color (c.color_mod ("midi track base", "midi track base"));
	} else {
		canvas_rect->set_fill_color (c.color ("midi bus base"));
	}
}

void
MidiStreamView::update_contents_metrics (boost::shared_ptr<SORREL::Region> r)
{
	boost::shared_ptr<SORREL::MidiRegion> mr = boost::dynamic_pointer_cast<SORREL::MidiRegion> (r);
	boost::shared_ptr<SORREL::MidiSource> src = mr ? mr->midi_source (0) : boost::shared_ptr<SORREL::MidiSource> ();
	if (!src) {
		return;
	}
	SORREL::MidiModel const& m = src->model ();
	SORREL::MidiModel::ReadLock lm (m.read_lock ());
	// An empty model has no lowest or highest note to offer and must not touch the range. The read
	// lock is held while the notes are examined.
	if (!m.notes ().empty () && update_data_note_range (m.lowest_note (), m.highest_note ())) {
		_data_range_widened = true;
	}
}

void
MidiStreamView::redisplay_track ()
{
	if (!_trackview.is_midi_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = _trackview.track ()->playlist ();
	_data_range_widened = false;
	// An inverted range, so that the first note found sets both ends. If no region holds a note,
	// the octave 60..71 is put back below.
	_data_note_min = 127;
	_data_note_max = 0;
	if (pl) {
		pl->foreach_region ([this] (boost::shared_ptr<SORREL::Region> r) { update_contents_metrics (r); });
	}
	if (!_data_range_widened) {
		_data_note_min = 60;
		_data_note_max = 71;
	}
	// All views are switched off first; add_region_view_internal() switches on again those whose
	// region is still in the playlist, which keeps existing views instead of building new ones.
	for (RegionView* rv : _region_views) {
		rv->set_valid (false);
		rv->enable_display (false);
	}
	if (pl) {
		pl->foreach_region ([this] (boost::shared_ptr<SORREL::Region> r) { add_region_view (r); });
	}
	layer_regions ();
	// The visible range is kept, not replaced by the data range just measured.
	apply_note_range (_lowest_note, _highest_note, false);
}

// Called for changes of transport, record state or arming. While rolling it either starts a pass
// or ends one at punch-out, leaving the finished boxes and regions in place; once the transport
// has stopped it removes them all.
void
MidiStreamView::setup_rec_box ()
{
	SORREL::Session* s = _trackview.editor.session ();
	boost::shared_ptr<SORREL::MidiTrack> t = _trackview.midi_track ();
	if (!s || !t) {
		return;
	}
	const bool armed = t->rec_enable_control ()->get_value () != 0;
	auto end_views = [this] () {
		for (auto const& p : rec_region_list) {
			if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (p.second)) {
				mrv->end_write ();
			}
		}
	};
	if (!s->transport ().transport_stopped ()) {
		if (!_rec_box_active && s->record ().record_status () == SORREL::SessionRecord::Recording && armed) {
			/* a take goes on over a loop: one region for the take; a
			 * pass begun after a punch-out writes a file of its own and
			 * gets a region of its own. With the take not to be drawn
			 * while recording, the box alone */
			boost::shared_ptr<SORREL::MidiSource> src = t->write_source ();
			boost::shared_ptr<SORREL::MidiRegion> last =
				rec_region_list.empty () ? boost::shared_ptr<SORREL::MidiRegion> ()
							 : boost::dynamic_pointer_cast<SORREL::MidiRegion> (
								   rec_region_list.back ().first);
			// The source tells takes apart: as long as the track writes to the same one, the
			// region already listed goes on being used.
			const bool new_take = !last || last->midi_source (0) != src;
			if (new_take && _rec_boxes.size () == rec_region_list.size () &&
			    UIConfiguration::instance ().get_show_waveforms_while_recording ()) {
				boost::shared_ptr<SORREL::MidiRegion> r;
				if (src) {
					// The length of 1 is a placeholder until update_rec_box() sets the captured
					// length.
					r = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src),
									std::string (), 0, 1);
				}
				if (!r) {
					Kiln::error << _ ("failed to create MIDI region") << endmsg;
				} else {
					// Earlier views stop writing before the new one begins.
					end_views ();
					r->set_position (t->current_capture_start ());
					MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (
						add_region_view_internal (r, false, true));
					if (mrv) {
						mrv->begin_write ();
					}
					setup_new_rec_layer_time (r);
					// Listed even if no view came of it; the casts where the list is read turn a
					// null view into nothing to do.
					rec_region_list.push_back (std::make_pair (r, (RegionView*) mrv));
				}
			}
			create_rec_box (t->current_capture_start (), 0.0);
		} else if (_rec_box_active &&
			   (s->record ().record_status () != SORREL::SessionRecord::Recording || !armed)) {
			rec_timer_connection.disconnect ();
			_rec_box_active = false;
			rec_box_updating = false;
			end_views ();
		}
		return;
	}
	if (_rec_boxes.empty () && rec_region_list.empty ()) {
		return;
	}
	rec_timer_connection.disconnect ();
	rec_box_updating = false;
	_rec_box_active = false;
	end_views ();
	std::list<std::pair<boost::shared_ptr<SORREL::Region>, RegionView*>> gone;
	// Emptied before the references are dropped, because each drop leads to remove_region_view()
	// and the listed view pointers may not outlive it. The local list keeps the regions themselves
	// alive until the end of the function.
	gone.swap (rec_region_list);
	for (auto const& p : gone) {
		/* its view goes with it */
		p.first->drop_references ();
	}
	for (RecBoxInfo& b : _rec_boxes) {
		delete b.rectangle;
	}
	_rec_boxes.clear ();
}

void
MidiStreamView::update_rec_box ()
{
	StreamView::update_rec_box ();
	boost::shared_ptr<SORREL::MidiTrack> t = _trackview.midi_track ();
	if (!_rec_box_active || rec_region_list.empty () || !t) {
		return;
	}
	boost::shared_ptr<SORREL::Region> r = rec_region_list.back ().first;
	const SORREL::samplepos_t start = t->current_capture_start ();
	const SORREL::samplecnt_t len = t->current_capture_end () - start;
	// Skipped while nothing has been captured or nothing has moved, so that the region does not
	// announce changes needlessly.
	if (len > 0 && (len != r->length () || start != r->position ())) {
		// Position and length are set as one change, so listeners do not see the new start with
		// the old length.
		r->suspend_property_changes ();
		r->set_position (start);
		r->set_length (len);
		r->resume_property_changes ();
	}
	// Done even when the region did not change, so that held notes follow the capture.
	if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rec_region_list.back ().second)) {
		mrv->extend_active_notes ();
	}
}

RegionView*
MidiStreamView::create_region_view (boost::shared_ptr<SORREL::Region> r, bool, bool recording)
{
	boost::shared_ptr<SORREL::MidiRegion> region = boost::dynamic_pointer_cast<SORREL::MidiRegion> (r);
	if (!region) {
		return 0;
	}
	MidiRegionView* rv;
	if (recording) {
		rv = new MidiRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color, true,
					 TimeAxisViewItem::Visibility (1));
	} else {
		rv = new MidiRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color);
	}
	rv->init (false);
	return rv;
}

// Returns a view only when it made one. Null also covers a region that already had a view, which
// is revalidated and displayed again.
RegionView*
MidiStreamView::add_region_view_internal (boost::shared_ptr<SORREL::Region> r, bool wait_for_data, bool recording)
{
	if (!boost::dynamic_pointer_cast<SORREL::MidiRegion> (r)) {
		return 0;
	}
	for (RegionView* rv : _region_views) {
		if (rv->region () == r) {
			rv->set_valid (true);
			display_region (dynamic_cast<MidiRegionView*> (rv), wait_for_data);
			return 0;
		}
	}
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (create_region_view (r, wait_for_data, recording));
	if (!mrv) {
		return 0;
	}
	_region_views.push_front (mrv);
	display_region (mrv, wait_for_data);

	// The handler is stored in the region's own signal, so a strong pointer in it would keep the
	// region alive for good.
	boost::weak_ptr<SORREL::Region> wr (r);
	r->DropReferences.connect (
		*this, invalidator (*this), [this, wr] () { remove_region_view (wr); }, Guikit::UI::instance ());

	// Sent after the view is displayed, as the lane answers it by making ghosts of the view.
	ViewAdded (mrv); /* EMIT SIGNAL */
	return mrv;
}

void
MidiStreamView::display_region (MidiRegionView* rv, bool)
{
	if (!rv) {
		return;
	}
	rv->enable_display (true);
	rv->set_height (child_height ());

	boost::shared_ptr<SORREL::MidiSource> src = rv->midi_region ()->midi_source (0);
	if (!src) {
		Kiln::error << _ ("attempt to display MIDI region with no source") << endmsg;
		return;
	}
	/* a source holds its model from the moment it is read */
	SORREL::MidiModel& m = src->model ();
	{
		// The lock ends with this block, before display_model() is called.
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		if (!m.notes ().empty () && update_data_note_range (m.lowest_note (), m.highest_note ())) {
			_data_range_widened = true;
		}
	}
	rv->display_model (src);
}

bool
MidiStreamView::paste (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext& ctx, int32_t sub_num)
{
	/* the region that starts last at or before the position, its end
	 * included: a paste just past a region's last note still lands in it */
	RegionView* at = nullptr;
	for (RegionView* rv : _region_views) {
		const SORREL::samplepos_t start = rv->region ()->position ();
		// On equal starts the later one in the list wins. With regions at 0..1000 and 500..800,
		// position 900 picks the second, and the end test below then refuses the paste without
		// trying the first.
		if (start <= pos && (!at || start >= at->region ()->position ())) {
			at = rv;
		}
	}
	if (!at) {
		return false;
	}
	boost::shared_ptr<SORREL::Region> r = at->region ();
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (at);
	return mrv && r->position () <= pos && pos <= r->position () + r->length () &&
	       mrv->paste (pos, cut_buffer, ctx, sub_num);
}

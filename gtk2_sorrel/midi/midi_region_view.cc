/*
 * Draws a MIDI region's notes as canvas items over its lane and keeps the selection of them.
 * display_model ties the view to a source's model, and from then on redisplay_model brings
 * _events, the map from note to item, into line with it; changes of height, width, note range and
 * model lead there. update_sustained and update_hit place an item from its note's beats and
 * number. Ghost copies and _selection hold plain pointers to the items, so both must let go of an
 * item before it is deleted. While recording, _sounding_notes is set and the items come from the
 * recording instead.
 */
#include "midi/midi_region_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/flag.h"
#include "tableau/item.h"
#include "tableau/note.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "midi/midi_ghost_region.h"
#include "midi/midi_list_editor.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/patch_change.h"

using namespace SorrelCanvas;
using SORREL::samplepos_t;

// Only the note group is made here; the caller must call init before notes can show, which the
// copying constructor below does itself.
MidiRegionView::MidiRegionView (Container* parent, RouteTimeAxisView& lane, boost::shared_ptr<SORREL::MidiRegion> r,
				double spp, uint32_t base_color)
	: RegionView (parent, lane, r, spp, base_color)
{
	make_note_group ();
}

MidiRegionView::MidiRegionView (Container* parent, RouteTimeAxisView& lane, boost::shared_ptr<SORREL::MidiRegion> r,
				double spp, uint32_t base_color, bool recording, TimeAxisViewItem::Visibility vis)
	: RegionView (parent, lane, r, spp, base_color, recording, vis)
{
	make_note_group ();
}

MidiRegionView::MidiRegionView (MidiRegionView const& other, boost::shared_ptr<SORREL::MidiRegion> r)
	: sigc::trackable (other)
	, RegionView (other, r)
{
	make_note_group ();
	init (true);
	set_height (other.height ());
}

void
MidiRegionView::make_note_group ()
{
	_events.max_load_factor (1.0);
	_lookup_hint = _events.end ();
	_note_group = new Container (group);
	_note_group->set_name (string_compose ("note group for %1", get_item_name ()));
	_note_group->raise_to_top ();
}

MidiRegionView::~MidiRegionView ()
{
	in_destructor = true;
	/* a read-out of this view's notes goes with it */
	if (!trackview.editor.going_away ()) {
		hide_verbose_cursor ();
	}
	_press_cursor.reset ();
	_note_cursor.reset ();
	if (_sounding_notes) {
		end_write ();
	}
	drop_keyboard ();
	// Emitted while the items still exist, so a listener can still look at the notes; clear_events
	// deletes them next, and the group they are drawn in goes only after that.
	RegionViewGoingAway (this); /* EMIT SIGNAL */
	clear_events ();
	delete _note_group;
	_note_group = 0;
	delete _step_cursor;
	delete _list_editor;
}

void
MidiRegionView::init (bool wait_for_data)
{
	_model_source = midi_region ()->midi_source (0);

	// Display is off while the base class and the calls below run, so that their height and width
	// callbacks do not lay out notes; region_resized can turn it back on when the length has
	// changed.
	_enable_display = false;
	fill_color_name = "midi frame base";
	RegionView::init (false);

	region_muted ();
	region_sync_changed ();
	region_resized (SORREL::bounds_change);
	set_colors ();

	_enable_display = true;
	// Without wait_for_data no model is attached here, and redisplay_model returns at once until
	// display_model is called.
	if (_model_source && wait_for_data) {
		display_model (_model_source);
	}
	reset_width_dependent_items (_pixel_width);
	group->raise_to_top ();

	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (static_cast<MidiRegionView&> (*this), &MidiRegionView::parameter_changed));
	connect_to_diskstream ();
	trackview.editor.GridTypeChanged.connect_same_thread (_ghost_connections, [this] () { snap_changed (); });
	trackview.editor.MouseModeChanged.connect_same_thread (_ghost_connections,
							       [this] () { mouse_mode_changed (); });
	Guikit::Keyboard::ModifierReleased.connect (sigc::mem_fun (*this, &MidiRegionView::modifier_released));
	PublicEditor::DropDownKeys.connect (sigc::mem_fun (*this, &MidiRegionView::drop_down_keys));
	if (MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (&trackview)) {
		if (boost::shared_ptr<SORREL::MidiTrack> t = lane->midi_track ()) {
			for (Kiln::Signal0<void>* s :
			     { &t->PlaybackChannelMaskChanged, &t->PlaybackChannelModeChanged }) {
				s->connect (
					_channel_filter_connections, invalidator (*this),
					[this] () { midi_channel_mode_changed (); }, Guikit::UI::instance ());
			}
		}
	}
	if (RouteUI* r = dynamic_cast<RouteUI*> (&trackview)) {
		if (r->route ()) {
			r->route ()->instrument_info ().Changed.connect (
				_instrument_info_connection, invalidator (*this),
				[this] () { instrument_settings_changed (); }, Guikit::UI::instance ());
		}
	}
	if (SORREL::Config) {
		SORREL::Config->ParameterChanged.connect (
			_engine_config_connection, invalidator (*this),
			[this] (std::string const& p) { parameter_changed (p); }, Guikit::UI::instance ());
	}
}

boost::shared_ptr<SORREL::MidiRegion>
MidiRegionView::midi_region () const
{
	return boost::dynamic_pointer_cast<SORREL::MidiRegion> (_region);
}

MidiStreamView*
MidiRegionView::midi_stream_view () const
{
	return dynamic_cast<MidiStreamView*> (trackview.view ());
}

SORREL::ColorMode
MidiRegionView::color_mode () const
{
	MidiTimeAxisView const* mtv = dynamic_cast<MidiTimeAxisView const*> (&trackview);
	return mtv ? mtv->color_mode () : SORREL::MeterColors;
}

uint32_t
MidiRegionView::lane_region_color () const
{
	MidiStreamView const* sv = midi_stream_view ();
	return sv ? sv->get_region_color () : fill_color;
}

uint16_t
MidiRegionView::get_selected_channels () const
{
	MidiTimeAxisView const* lane = dynamic_cast<MidiTimeAxisView const*> (&trackview);
	boost::shared_ptr<SORREL::MidiTrack> t = lane ? lane->midi_track () : boost::shared_ptr<SORREL::MidiTrack> ();
	if (!t || t->playback_channel_mode () != SORREL::FilterChannels) {
		/* all pass, or all are moved to one channel that plays */
		return 0xffff;
	}
	return t->playback_channel_mask ();
}

SORREL::ChannelMode
MidiRegionView::get_channel_mode () const
{
	MidiTimeAxisView const* lane = dynamic_cast<MidiTimeAxisView const*> (&trackview);
	boost::shared_ptr<SORREL::MidiTrack> t = lane ? lane->midi_track () : boost::shared_ptr<SORREL::MidiTrack> ();
	return t ? t->playback_channel_mode () : SORREL::AllChannels;
}

void
MidiRegionView::midi_channel_mode_changed ()
{
	const uint16_t mask = get_channel_mode () == SORREL::ForceChannel ? 0xffff : get_selected_channels ();
	for (auto const& e : _events) {
		e.second->on_channel_selection_change (mask);
	}
	display_patch_changes ();
}

void
MidiRegionView::instrument_settings_changed ()
{
	redisplay_model ();
}

void
MidiRegionView::trim_front_ending ()
{
	if (_region->start () < 0) {
		_region->set_start (0);
	}
}

/* ---- the model's display ---- */

void
MidiRegionView::display_model (boost::shared_ptr<SORREL::MidiSource> src)
{
	if (_model == &src->model ()) {
		/* shown already: brought up to date, its items and selection kept */
		if (_enable_display) {
			redisplay_model ();
		}
		return;
	}
	_model_source = src;
	_model = &src->model ();
	// The old model's signal is cut and its items dropped, since _events is keyed by that model's
	// notes.
	_model_contents_connection.disconnect ();
	_model->ContentsChanged.connect (
		_model_contents_connection, invalidator (*this), [this] () { redisplay_model (); },
		Guikit::UI::instance ());
	clear_events ();
	if (_enable_display) {
		redisplay_model ();
	}
}

void
MidiRegionView::redisplay_model ()
{
	if (!_model) {
		return;
	}
	if (_sounding_notes) {
		/* what is shown comes from the recording, not the model: the
		 * ended notes follow the zoom, the held ones are being extended */
		const int64_t zoom = trackview.editor.get_current_zoom ();
		if (zoom != _zoom_at_last_display) {
			for (auto const& e : _events) {
				// A held note is passed over because update_note would give it a closed outline,
				// and add_note left its right edge open.
				if (e.first->end_time () != open_note_end ()) {
					update_note (e.second);
				}
			}
			_zoom_at_last_display = zoom;
		}
		return;
	}
	// Mark and sweep: the items are marked invalid, those whose notes are still in range are made
	// valid again, and the rest are deleted below.
	for (auto& e : _events) {
		e.second->invalidate ();
	}
	const bool empty_at_start = _events.empty ();
	_lookup_hint = _events.begin ();

	// The lock lasts to the end of the method, past the making of items and flags, so nothing
	// called from here may wait for a write lock on this model.
	SORREL::MidiModel::ReadLock lock (_model->read_lock ());
	// New items are made after the sweep, since inserting into _events can rehash it and spoil the
	// lookup hint.
	std::vector<NotePtr> missing;

	for (NotePtr const& n : _model->notes ()) {
		bool visible;
		if (!note_in_region_range (n, visible)) {
			continue;
		}
		NoteBase* item = empty_at_start ? 0 : find_canvas_note (n);
		if (item) {
			item->validate ();
			// A note outside the shown number range keeps its item, only hidden; one outside the
			// region's time loses it.
			if (visible) {
				item->show ();
			} else {
				item->hide ();
			}
		} else {
			missing.push_back (n);
		}
	}

	if (!empty_at_start) {
		for (auto i = _events.begin (); i != _events.end ();) {
			NoteBase* item = i->second;
			if (!item->valid ()) {
				// The ghosts drop their copies first, as each copy points at the item.
				for (GhostRegion* g : ghosts) {
					if (MidiGhostRegion* mg = dynamic_cast<MidiGhostRegion*> (g)) {
						mg->remove_note (item);
					}
				}
				i = _events.erase (i);
				_selection.erase (item);
				delete item;
			} else {
				// Hidden items are not placed; when the note range brings one back it is shown
				// above and so placed here.
				if (item->item ()->visible ()) {
					update_note (item);
				}
				++i;
			}
		}
		// The erasures may have removed the element the hint pointed at.
		_lookup_hint = _events.end ();
	}

	for (NotePtr const& n : missing) {
		bool visible;
		note_in_region_range (n, visible);
		NoteBase* item = add_note (n, visible);
		if (item && _pending_select_ids.count (n->id ())) {
			add_to_selection (item);
		}
	}

	redisplay_ghosts ();
	// Both serve one full redisplay; an id that found no new item by now is forgotten.
	_velocity_when_shown.clear ();
	_pending_select_ids.clear ();
	display_patch_changes ();
	display_sysexes ();
}

void
MidiRegionView::redisplay_ghosts ()
{
	for (GhostRegion* g : ghosts) {
		MidiGhostRegion* mg = dynamic_cast<MidiGhostRegion*> (g);
		if (mg && !mg->host_lane ().hidden ()) {
			mg->redisplay_model ();
		}
	}
}

NoteBase*
MidiRegionView::add_note (NotePtr const& n, bool visible)
{
	MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&trackview);
	NoteBase* item = 0;
	const SORREL::NoteMode mode = mtv ? mtv->note_mode () : SORREL::Sustained;
	if (mode == SORREL::Sustained) {
		::Note* ev = new ::Note (*this, _note_group, n);
		update_sustained (ev);
		if (_sounding_notes && n->end_time () == open_note_end ()) {
			/* still held: a note sounding on its number ends where the region does */
			if (::Note* was = _sounding_notes[n->note () & 0x7f]) {
				// Both the earlier note and the new one reach x1 here, but only the earlier gets a
				// closed right side; the slot then passes to the new note.
				was->set_x1 (ev->x1 ());
				was->set_outline_all ();
			}
			ev->rectangle ()->set_outline_what (
				Rectangle::What (Rectangle::LEFT | Rectangle::TOP | Rectangle::BOTTOM));
			_sounding_notes[n->note () & 0x7f] = ev;
		}
		item = ev;
	} else if (mode == SORREL::Percussive) {
		// A row of 10.7 pixels gives 10 - 2 = 8, and a row of 3 or less still gives a hit of 1.
		const double size = std::max (1.0, std::floor (note_height ()) - 2);
		Hit* ev = new Hit (*this, _note_group, size, n);
		update_hit (ev);
		item = ev;
	}
	if (item) {
		item->on_channel_selection_change (get_selected_channels ());
		_events.insert (std::make_pair (n, item));
		/* before the ghosts copy it, so that they copy its visibility */
		if (visible) {
			item->show ();
		} else {
			item->hide ();
		}
		if (_velocity_when_shown.count (n)) {
			item->show_velocity ();
		}
		for (GhostRegion* g : ghosts) {
			if (MidiGhostRegion* mg = dynamic_cast<MidiGhostRegion*> (g)) {
				mg->add_note (item);
			}
		}
	}
	// Reported even when the note mode made no item, so the stream view still hears of the note's
	// number.
	if (MidiStreamView* sv = midi_stream_view ()) {
		sv->update_note_range (n->note ());
	}
	return item;
}

void
MidiRegionView::clear_events ()
{
	remove_ghost_note ();
	// Selection and ghosts hold pointers to the items, so they are emptied before the items go.
	clear_selection_internal ();
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* mg = dynamic_cast<MidiGhostRegion*> (g)) {
			mg->clear_events ();
		}
	}
	/* each item takes its canvas item with it */
	Events items;
	// Swapped out first, so that _events is already empty for any call made while the items are
	// being deleted.
	items.swap (_events);
	for (auto& e : items) {
		delete e.second;
	}
	clear_flags ();
	_note_group->clear (true);
	// The old hint went with the swapped-out map.
	_lookup_hint = _events.end ();
}

// The element after the last hit is tried first, which saves a hash lookup when the notes are
// asked for in the map's own order. A miss leaves the hint at end, and the next call goes straight
// to find.
NoteBase*
MidiRegionView::find_canvas_note (NotePtr const& n)
{
	if (_lookup_hint != _events.end ()) {
		++_lookup_hint;
		if (_lookup_hint != _events.end () && _lookup_hint->first == n) {
			return _lookup_hint->second;
		}
	}
	_lookup_hint = _events.find (n);
	return _lookup_hint != _events.end () ? _lookup_hint->second : 0;
}

void
MidiRegionView::get_events (Events& out, Tessera::Sequence<Horolog::Beats>::NoteOperator op, uint8_t val,
			    int chan_mask) const
{
	if (!_model) {
		return;
	}
	SORREL::MidiModel::Notes notes;
	{
		SORREL::MidiModel::ReadLock lm (_model->read_lock ());
		Tessera::Sequence<Horolog::Beats>::get_notes (_model->notes (), notes, op, val, chan_mask);
	}
	for (NotePtr const& n : notes) {
		auto i = _events.find (n);
		if (i != _events.end ()) {
			out.insert (*i);
		}
	}
}

NoteBase*
MidiRegionView::find_canvas_note (Tessera::event_id_t id)
{
	for (auto const& e : _events) {
		if (e.first->id () == id) {
			return e.second;
		}
	}
	return 0;
}

void
MidiRegionView::note_deleted (NoteBase* item)
{
	_selection.erase (item);
}

// Beats are counted from the source's start, and the range is half open and looks at the note's
// start alone. In a region showing beats 4 to 8, a note at 4 is in, one at 8 is out, and one at
// 3.5 is out even if it lasts past 4. visible is set in either case.
bool
MidiRegionView::note_in_region_range (NotePtr const& n, bool& visible) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	const double first = map.quarter_note_at_sample (_region->position ()) - origin;
	const double end = map.quarter_note_at_sample (_region->position () + _region->length ()) - origin;
	const double t = n->time ().to_double ();
	visible = n->note () >= _lowest_shown_note && n->note () <= _highest_shown_note;
	return first <= t && t < end;
}

/* ---- geometry ---- */

double
MidiRegionView::contents_height () const
{
	return _height - NAME_HIGHLIGHT_SIZE - 2;
}

double
MidiRegionView::note_height () const
{
	// Both ends count, so 60 to 71 makes 12 rows and a 120 pixel area gives 10 each; the highest
	// must not be below the lowest, or the divisor could be zero.
	const int range = (int) _highest_shown_note - (int) _lowest_shown_note + 1;
	return contents_height () / range;
}

double
MidiRegionView::note_to_y (uint8_t n) const
{
	// y grows downwards and this is the row's top edge. With 12 rows of 10 pixels from note 60 up,
	// note 60 lies at 121 - 10 = 111 and note 71 at 121 - 120 = 1.
	return contents_height () + 1 - (n - _lowest_shown_note + 1) * note_height ();
}

double
MidiRegionView::beats_to_pixel (double beats) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	/* the source's beats count from where the source starts on the timeline */
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	const samplepos_t at = (samplepos_t) std::llround (map.sample_at_quarter_note (origin + beats));
	// Relative to the region's left edge, so a beat before it gives a negative x.
	return trackview.editor.sample_to_pixel (at - _region->position ());
}

void
MidiRegionView::update_note (NoteBase* item)
{
	if (::Note* n = dynamic_cast<::Note*> (item)) {
		update_sustained (n);
	} else if (Hit* h = dynamic_cast<Hit*> (item)) {
		update_hit (h);
	}
}

void
MidiRegionView::update_sustained (::Note* ev)
{
	NotePtr const& n = ev->note ();
	double x0 = beats_to_pixel (n->time ().to_double ());
	if (x0 <= 0) {
		x0 = 0;
	}
	double x1;
	if (n->length () == Horolog::Beats ()) {
		x1 = x0 + 1;
	} else {
		SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
		const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
		const double region_end =
			map.quarter_note_at_sample (_region->position () + _region->length ()) - origin;
		double e = n->end_time ().to_double ();
		// An end within one tick of the region's end is left as it is; only one further past is
		// cut back to the region.
		if (std::fabs (e - region_end) > 1.0 / Horolog::Beats::PPQN) {
			e = std::min (e, region_end);
		}
		x1 = std::max (1.0, beats_to_pixel (e)) - 1;
	}
	// A top at 111 and a row of 10 give y0 = 112 and y1 = 112 + 9 = 121.
	const double y0 = std::floor (note_to_y (n->note ())) + 1;
	const double y1 = y0 + std::max (1.0, std::floor (note_height ()) - 1);
	ev->set (Rect (x0, y0, x1, y1));
	ev->set_velocity (n->velocity () / 127.0);
	ev->set_outline_all ();
	ev->set_selected (ev->selected ());
}

void
MidiRegionView::update_hit (Hit* ev)
{
	NotePtr const& n = ev->note ();
	const double x = beats_to_pixel (n->time ().to_double ());
	const double size = std::max (1.0, std::floor (note_height ()) - 2);
	// Half the size is added below the row's top: a top at 111 and a size of 8 give 1.5 + 111 + 4
	// = 116.5.
	const double y = 1.5 + std::floor (note_to_y (n->note ())) + size / 2;
	if (y > 0 && y < _height) {
		ev->show ();
	} else {
		ev->hide ();
	}
	ev->set_position (Duple (x, y));
	ev->set_height (size);
	ev->set_selected (ev->selected ());
}

void
MidiRegionView::set_height (double h)
{
	// Read before the base class changes it. A new height forces the layout, since the rows change
	// even when the note range does not.
	const double old = _height;
	RegionView::set_height (h);
	if (MidiStreamView* sv = midi_stream_view ()) {
		apply_note_range (sv->lowest_note (), sv->highest_note (), h != old);
	}
	if (name_text) {
		name_text->raise_to_top ();
	}
	const double fh = flag_height ();
	for (auto const& p : _patch_change_items) {
		p.second->set_height (fh);
	}
	/* the step cursor spans the note area, whatever the lane's height */
	place_step_cursor ();
}

void
MidiRegionView::apply_note_range (uint8_t lowest, uint8_t highest, bool force)
{
	// While display is off the range is not even stored, so it has to be applied again once
	// display is on.
	if (!_enable_display) {
		return;
	}
	if (!force && lowest == _lowest_shown_note && highest == _highest_shown_note) {
		return;
	}
	_lowest_shown_note = lowest;
	_highest_shown_note = highest;
	redisplay_model ();
}

void
MidiRegionView::reset_width_dependent_items (double w)
{
	RegionView::reset_width_dependent_items (w);
	if (_enable_display) {
		redisplay_model ();
	}
	/* a region narrower than its first flag shows none of them */
	if (!_patch_change_items.empty () && _patch_change_items.begin ()->second->flag ()->width () >= _pixel_width) {
		// Done after the redisplay, whose display_patch_changes call may bring flags back.
		for (auto const& p : _patch_change_items) {
			p.second->hide ();
		}
	}
	place_step_cursor ();
}

void
MidiRegionView::region_resized (Kiln::PropertyChange const& what)
{
	RegionView::region_resized (what);
	// A change of length turns display on, whatever enable_display was told before.
	if (what.contains (SORREL::Properties::length)) {
		enable_display (true);
	}
}

void
MidiRegionView::enable_display (bool yn)
{
	_enable_display = yn;
}

void
MidiRegionView::color_handler ()
{
	for (auto const& e : _events) {
		e.second->set_selected (e.second->selected ());
	}
}

uint32_t
MidiRegionView::get_fill_color () const
{
	UIConfiguration& c (UIConfiguration::instance ());
	std::string mod;
	// A drag outranks internal editing; a selected region takes the selection colour before the
	// track colour is considered.
	if (_dragging) {
		mod = "dragging region";
	} else if (trackview.editor.internal_editing ()) {
		mod = "editable region";
	} else {
		mod = "midi frame base";
	}
	if (selected ()) {
		return c.color_mod ("selected region base", mod);
	}
	if ((c.get_show_name_highlight () && !high_enough_for_name) || c.get_color_regions_using_track_color ()) {
		return c.color_mod (fill_color, mod);
	}
	return c.color_mod ("midi frame base", mod);
}

void
MidiRegionView::parameter_changed (std::string const& key)
{
	if (key == "display-first-midi-bank-as-zero") {
		if (_enable_display) {
			redisplay_model ();
		}
	} else if (key == "color-regions-using-track-color") {
		set_colors ();
	} else if (key == "use-note-color-for-velocity") {
		color_handler ();
	} else if (key == "never-display-periodic-midi") {
		/* a flag shown before the user chose never to see them would stay */
		if (UIConfiguration::instance ().get_never_display_periodic_midi ()) {
			drop_periodic_sysexes ();
		}
		if (_enable_display) {
			display_sysexes ();
		}
	}
}

GhostRegion*
MidiRegionView::add_ghost (TimeAxisView& tv)
{
	const double x = _region->position () / samples_per_pixel;
	MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&tv);
	MidiGhostRegion* ghost;
	if (mtv && mtv->midi_view ()) {
		ghost = new MidiGhostRegion (*this, *mtv->midi_view (), trackview, x);
	} else {
		ghost = new MidiGhostRegion (*this, tv, trackview, x);
	}
	// Colours, height and duration are set before the notes are copied in, and the ghost joins
	// ghosts last, with the existing items already in it; later ones reach it through add_note.
	ghost->set_colors ();
	ghost->set_height ();
	ghost->set_duration (_region->length () / samples_per_pixel);
	for (auto const& e : _events) {
		ghost->add_note (e.second);
	}
	ghosts.push_back (ghost);
	enable_display (true);
	return ghost;
}

/* ---- note selection ---- */

void
MidiRegionView::add_to_selection (NoteBase* item)
{
	const bool was_empty = _selection.empty ();
	// insert reports whether the item is new, so a note already selected is not played again.
	if (_selection.insert (item).second) {
		item->set_selected (true);
		start_playing_midi_note (item->note ());
	}
	if (was_empty) {
		/* a note selected under the pointer (as a press on it does) takes the keys */
		if (_pointer_inside) {
			take_keyboard ();
		}
		// Only the first note registers the region with the editor; remove_from_selection takes it
		// out after the last.
		trackview.editor.get_selection ().add_midi_region (this);
	}
}

void
MidiRegionView::unique_select (NoteBase* item)
{
	/* the only selected note of every region, not only of this one */
	clear_editor_note_selection ();
	add_to_selection (item);
}

void
MidiRegionView::invert_selection ()
{
	for (auto const& e : _events) {
		if (NoteBase* n = e.second) {
			if (_selection.count (n)) {
				remove_from_selection (n);
			} else {
				add_to_selection (n);
			}
		}
	}
}

void
MidiRegionView::select_all_notes ()
{
	clear_editor_note_selection ();
	for (auto const& e : _events) {
		add_to_selection (e.second);
	}
}

void
MidiRegionView::select_range (SORREL::samplepos_t start, SORREL::samplepos_t end)
{
	clear_editor_note_selection ();
	for (auto const& e : _events) {
		SORREL::samplepos_t const t = source_beats_to_absolute_samples (e.first->time ());
		// Only the start counts, with both ends included: for 1000 to 2000, a note starting at
		// 2000 is taken and one starting at 900 is not, however long.
		if (t >= start && t <= end) {
			add_to_selection (e.second);
		}
	}
}

void
MidiRegionView::remove_from_selection (NoteBase* item)
{
	// Keys are given up only when this call removed the last note; the lines below run even for an
	// item that was not selected.
	if (_selection.erase (item) && _selection.empty ()) {
		/* no note left for the keys to act on */
		drop_keyboard ();
	}
	item->set_selected (false);
	item->hide_velocity ();
	if (_selection.empty ()) {
		trackview.editor.get_selection ().remove_midi_region (this);
	}
}

// The editor's selection is left alone here; clear_selection also takes the region out of it.
void
MidiRegionView::clear_selection_internal ()
{
	for (NoteBase* item : _selection) {
		item->set_selected (false);
		item->hide_velocity ();
	}
	_selection.clear ();
	if (_pointer_inside) {
		drop_keyboard ();
	}
}

void
MidiRegionView::clear_selection ()
{
	clear_selection_internal ();
	trackview.editor.get_selection ().remove_midi_region (this);
}

void
MidiRegionView::clear_editor_note_selection ()
{
	trackview.editor.get_selection ().clear_midi_notes (true);
}

void
MidiRegionView::select_notes (std::list<Tessera::event_id_t> const& ids)
{
	for (Tessera::event_id_t id : ids) {
		if (NoteBase* item = find_canvas_note (id)) {
			add_to_selection (item);
		} else {
			// No item yet: the id waits for redisplay_model, which selects the note if it makes an
			// item for it and then drops the ids.
			_pending_select_ids.insert (id);
		}
	}
}

void
MidiRegionView::selection_as_notelist (SORREL::MidiModel::Notes& out, bool all_if_none) const
{
	bool any = false;
	for (auto const& e : _events) {
		// Asks the items' own flags rather than _selection. With none selected and all_if_none
		// set, the notes of all items are added; out is not cleared first.
		if (e.second->selected ()) {
			out.insert (e.first);
			any = true;
		}
	}
	if (!any && all_if_none) {
		for (auto const& e : _events) {
			out.insert (e.first);
		}
	}
}

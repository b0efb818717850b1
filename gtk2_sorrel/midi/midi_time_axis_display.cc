/* MidiTimeAxisView: the keyboard and the note-range bar of a track's lane,
 * and the display modes of its context menu. */
#include <gtkmm/box.h>
#include <gtkmm/separator.h>

#include "config/i18n.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "midi/midi_channel_selector_window.h"
#include "midi/midi_scroomer.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/piano_roll_header.h"
#include "sorrel/midi_track.h"

void
MidiTimeAxisView::pack_piano_roll ()
{
	// Both widgets must exist before this runs. With either one missing, nothing is connected or
	// packed and the placeholder stays in its box.
	if (!_piano_roll_header || !_note_range_scroomer) {
		return;
	}
	// Each call connects these signals and packs the widgets anew, so a lane should make it once.
	_piano_roll_header->PitchSelect.connect (sigc::mem_fun (*this, &MidiTimeAxisView::set_note_selection));
	_piano_roll_header->PitchAdd.connect (sigc::mem_fun (*this, &MidiTimeAxisView::add_note_selection));
	_piano_roll_header->PitchExtend.connect (sigc::mem_fun (*this, &MidiTimeAxisView::extend_note_selection));
	_piano_roll_header->PitchToggle.connect (sigc::mem_fun (*this, &MidiTimeAxisView::toggle_note_selection));

	Gtk::HSeparator* separator = Gtk::manage (new Gtk::HSeparator ());
	separator->set_name ("TrackSeparator");
	separator->set_size_request (-1, 1);
	separator->show ();
	Gtk::VBox* v = Gtk::manage (new Gtk::VBox ());
	Gtk::HBox* h = Gtk::manage (new Gtk::HBox ());
	// pack_end fills from the far end, so the keyboard, packed first, sits at the right edge and
	// the note-range bar to its left.
	h->pack_end (*_piano_roll_header, true, true);
	h->pack_end (*_note_range_scroomer, true, true);
	v->pack_start (*separator, false, false);
	v->pack_start (*h, true, true);
	v->show ();
	h->show ();
	// The keyboard and the bar come and go together: at a height of 129 both are hidden, at 130
	// both are shown. The box around them stays visible either way.
	_piano_roll_header->set_visible (current_height () >= 130);
	_note_range_scroomer->set_visible (current_height () >= 130);

	/* every lane's header keeps the width of this column */
	time_axis_hbox.remove (scroomer_placeholder);
	top_hbox.pack_end (*v, false, false);
	midi_scroomer_size_group->add_widget (*v);
	++note_columns ();
	// The slot captures nothing, so it holds no pointer to this lane.
	v->signal_size_allocate ().connect (
		[] (Gtk::Allocation& a) { TimeAxisView::set_midi_column_width (a.get_width ()); });
	_note_column = true;
}

int&
MidiTimeAxisView::note_columns ()
{
	// One counter for the whole class; the reference returned lets pack_piano_roll raise it in
	// place.
	static int n = 0;
	return n;
}

void
MidiTimeAxisView::set_note_highlight (uint8_t note)
{
	if (_piano_roll_header) {
		_piano_roll_header->set_note_highlight (note);
	}
}

// Returns a zero-based channel: the highest one set in the playback mask, or 0 when the mask has
// none or all sixteen. With 0x0014, bits 2 and 4 are set, so c counts down from 15 and stops at 4.
uint8_t
MidiTimeAxisView::get_channel_for_add () const
{
	const uint16_t mask = playback_channel_mask ();
	if (mask == 0 || mask == 0xffff) {
		return 0;
	}
	uint8_t c = 15;
	// Ends before c can wrap below 0, because an empty mask has already returned.
	while (!(mask & (1 << c))) {
		--c;
	}
	return c;
}

void
MidiTimeAxisView::for_selected_midi_lanes (std::function<void (MidiTimeAxisView&)> const& f)
{
	/* a copy: what f does may change the selection */
	TrackViewList const sel (editor.get_selection ().tracks);
	// The copied list holds pointers, so f may change the selection but must not destroy a lane
	// still to be visited.
	for (TimeAxisView* tv : sel) {
		if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv)) {
			f (*m);
		}
	}
}

void
MidiTimeAxisView::set_note_range (MidiStreamView::VisibleNoteRange range, bool apply_to_selection)
{
	// The lambda passes false, so each selected lane takes the branch below instead of walking the
	// selection again. This lane changes only if it is selected itself.
	if (apply_to_selection) {
		for_selected_midi_lanes ([range] (MidiTimeAxisView& l) { l.set_note_range (range, false); });
		return;
	}
	if (MidiStreamView* sv = midi_view ()) {
		sv->set_note_range (range);
	}
}

// The menu is returned unmanaged and the caller hands it to a parent menu. Its handlers capture
// this, so it must not be used after the lane is gone.
Gtk::Menu*
MidiTimeAxisView::build_note_mode_menu ()
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* mode_menu = new Gtk::Menu;
	mode_menu->set_name ("SorrelContextMenu");
	MenuList& items = mode_menu->items ();
	Gtk::RadioMenuItem::Group group;
	items.push_back (
		RadioMenuElem (group, _ ("Sustained"), [this] () { set_note_mode (SORREL::Sustained, true); }));
	// The first item of a radio group starts out active. In percussive mode it is the set_active
	// (true) on the second item that moves the mark.
	dynamic_cast<Gtk::RadioMenuItem&> (items.back ()).set_active (_note_mode == SORREL::Sustained);
	items.push_back (
		RadioMenuElem (group, _ ("Percussive"), [this] () { set_note_mode (SORREL::Percussive, true); }));
	// The menu owns this item, so the pointer is good only as long as that menu exists.
	_percussive_mode_item = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	_percussive_mode_item->set_active (_note_mode == SORREL::Percussive);
	return mode_menu;
}

Gtk::Menu*
MidiTimeAxisView::build_color_mode_menu ()
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* mode_menu = new Gtk::Menu;
	mode_menu->set_name ("SorrelContextMenu");
	MenuList& items = mode_menu->items ();
	Gtk::RadioMenuItem::Group group;
	struct {
		char const* label;
		SORREL::ColorMode mode;
	} const modes[] = { { N_ ("Meter Colors"), SORREL::MeterColors },
			    { N_ ("Channel Colors"), SORREL::ChannelColors },
			    { N_ ("Track Color"), SORREL::TrackColor } };
	for (auto const& m : modes) {
		// A copy for the lambda to capture by value: the table is gone by the time the user picks
		// an entry.
		const SORREL::ColorMode mode = m.mode;
		items.push_back (RadioMenuElem (group, _ (m.label),
						[this, mode] () { set_color_mode (mode, false, true, true); }));
		dynamic_cast<Gtk::RadioMenuItem&> (items.back ()).set_active (_color_mode == mode);
	}
	return mode_menu;
}

void
MidiTimeAxisView::append_extra_display_menu_items ()
{
	using namespace Gtk::Menu_Helpers;
	MenuList& items = display_menu->items ();

	Gtk::Menu* range_menu = manage (new Gtk::Menu);
	range_menu->set_name ("SorrelContextMenu");
	range_menu->items ().push_back (
		MenuElem (_ ("Show Full Range"), [this] () { set_note_range (MidiStreamView::FullNoteRange, true); }));
	range_menu->items ().push_back (
		MenuElem (_ ("Fit Contents"), [this] () { set_note_range (MidiStreamView::ContentsNoteRange, true); }));
	items.push_back (MenuElem (_ ("Note Range"), *range_menu));
	items.push_back (MenuElem (_ ("Note Mode"), *manage (build_note_mode_menu ())));
	items.push_back (MenuElem (_ ("Channel Selector..."), [this] () { toggle_channel_selector (); }));
	/* a bus with an instrument has it among the route's entries already */
	if (is_midi_track () || !_route->the_instrument ()) {
		items.push_back (MenuElem (_ ("Patch Selector..."),
					   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::select_midi_patch)));
	}
	items.push_back (MenuElem (_ ("Color Mode"), *manage (build_color_mode_menu ())));
	items.push_back (SeparatorElem ());
}

void
MidiTimeAxisView::toggle_channel_selector ()
{
	// Once made, the window is kept, and later calls only change its visibility.
	if (_channel_selector) {
		_channel_selector->cycle_visibility ();
		return;
	}
	boost::shared_ptr<SORREL::MidiTrack> t = midi_track ();
	if (!t) {
		return;
	}
	_channel_selector.reset (new MidiChannelSelectorWindow (t));
	// The colours are chosen here once, while the window is being made; later calls return above.
	if (_color_mode == SORREL::ChannelColors) {
		_channel_selector->set_channel_colors (NoteBase::midi_channel_colors);
	} else {
		_channel_selector->set_default_channel_color ();
	}
	_channel_selector->show_all ();
}

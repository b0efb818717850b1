/* The editor's tempo and meter bars: one marker and one curve per tempo
 * section, one marker per meter section, rebuilt from the tempo map; the
 * tempo and meter menus and the edits of the map, each one undo step that
 * holds the map's whole state. GUI thread only. */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <gtkmm/menu.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/tempo_dialog.h"
#include "editor/editor.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/rulers.h"
#include "editor/ops/tempo_bar.h"
#include "editor/tempo_curve.h"
#include "lanes/marker.h"

using namespace SorrelCanvas;
using SORREL::MeterSection;
using SORREL::MetricSection;
using SORREL::samplepos_t;
using SORREL::TempoMap;
using SORREL::TempoSection;

namespace {

// Keeps the marks on the tempo and meter bars in step with the tempo map, and turns menu choices
// and dialogs into changes of that map. draw_metric_marks throws the old marks away and makes new
// ones from the sections, while tempometric_position_changed keeps the objects and moves and
// recolours them. Both gather the lowest and highest tempo on the way and hand them to
// lay_out_tempo_curves, which fits curves and height marks to one scale. The edit methods change
// the map inside add_tempo_map_command and leave the marks alone.
void
gui_thread_only (char const* what)
{
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << string_compose ("programming error: %1 called outside the GUI thread", what) << endmsg;
	}
}

// The sample is worked out from the section's minute on each call, so a caller gets the place that
// goes with the section's present minute.
samplepos_t
position_of (MetricSection const& s)
{
	return s.sample_at_minute (s.minute ());
}

uint32_t
color (char const* name)
{
	return UIConfiguration::instance ().color (name);
}

/* a tempo that starts where the one before ended looks continued */
uint32_t
points_color (TempoSection const* prev, TempoSection const& t)
{
	// A jump of less than 1 counts as continued: after a section that ends at 120, one that starts
	// at 120.4 gets the music colour and one at 121 the plain one. The first tempo has nothing
	// before it and gets the plain colour.
	if (!prev || fabs (prev->end_note_types_per_minute () - t.note_types_per_minute ()) >= 1.0) {
		return color ("tempo marker");
	}
	return color ("tempo marker music");
}

Gtk::MenuItem*
add_item (Gtk::Menu* menu, std::string const& label, sigc::slot<void> const& slot)
{
	// Managed, so the menu it is appended to owns the item and deletes it with itself. The
	// returned pointer is good for as long as the menu lives.
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label));
	i->signal_activate ().connect (slot);
	i->show ();
	menu->append (*i);
	return i;
}

void
add_separator (Gtk::Menu* menu)
{
	Gtk::SeparatorMenuItem* s = Gtk::manage (new Gtk::SeparatorMenuItem);
	s->show ();
	menu->append (*s);
}

/* each curve from its section to the next one's, all drawn over one tempo
 * span (at least 5 either side); the markers' height marks on the same
 * scale. Nothing without tempi (min above max). */
void
lay_out_tempo_curves (std::list<TempoCurve*>& curves, std::list<SorrelMarker*> const& marks, double min_tempo,
		      double max_tempo)
{
	if (min_tempo > max_tempo) {
		return;
	}
	// Each curve ends where the next in the list begins, so the list has to be in order of
	// position before the loop below; a moved section may have passed another.
	curves.sort ([] (TempoCurve const* a, TempoCurve const* b) {
		return position_of (a->tempo ()) < position_of (b->tempo ());
	});
	// A flat or nearly flat map would leave almost no span to scale by. A lone tempo of 120 gives
	// 115 to 125; tempi from 120 to 123 are widened by 2 each way, to 118 and 125.
	if (fabs (max_tempo - min_tempo) < 5) {
		double const widen = 5 - fabs (max_tempo - min_tempo);
		max_tempo += widen;
		min_tempo -= widen;
	}
	for (auto i = curves.begin (); i != curves.end (); ++i) {
		TempoCurve* c = *i;
		c->set_max_tempo (max_tempo);
		c->set_min_tempo (min_tempo);
		auto n = std::next (i);
		// The last curve has no section after it to end at, so it runs to a fixed far sample.
		samplepos_t const end = n == curves.end () ? 4294967295LL : position_of ((*n)->tempo ());
		c->set_position (position_of (c->tempo ()), end);
		// An inactive section keeps its curve in the list, hidden, so it can be shown again by a
		// later layout without a redraw. It still bounds the curve before it.
		if (c->tempo ().active ()) {
			c->show ();
		} else {
			c->hide ();
		}
	}
	// The marks divide by at least 10, so small tempo changes do not fill the whole height. With
	// 120 alone the mark is at (120 - 115) / 10 = 0.5; with 100 and 140 the two are at 0 and 1.
	double const d = max_tempo - min_tempo > 10 ? max_tempo - min_tempo : 10;
	for (SorrelMarker* m : marks) {
		if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
			tm->update_height_mark ((tm->tempo ().note_types_per_minute () - min_tempo) / d);
		}
	}
}

} // namespace

void
Editor::draw_metric_marks (std::list<MetricSection*> const& sections)
{
	// Starting values that any real tempo replaces. If the list holds no tempo section, min stays
	// above max and the layout leaves at once.
	double max_tempo = 0;
	double min_tempo = DBL_MAX;
	// The old marks go first, as the new ones are appended to the same two lists.
	remove_metric_marks ();
	TempoSection const* prev = 0;
	for (MetricSection* s : sections) {
		if (MeterSection* ms = dynamic_cast<MeterSection*> (s)) {
			char buf[64];
			// %g drops trailing zeros: 4 and 4 give "4/4", 3.5 and 4 give "3.5/4".
			snprintf (buf, sizeof (buf), "%g/%g", ms->divisions_per_bar (), ms->note_divisor ());
			uint32_t const c = color (ms->position_lock_style () == SORREL::MusicTime ? "meter marker music"
												  : "meter marker");
			metric_marks.push_back (new MeterMarker (*this, *_meter_group, c, buf, *ms));
		} else if (TempoSection* ts = dynamic_cast<TempoSection*> (s)) {
			// Both ends of the section count, since a ramp may reach its highest or lowest tempo
			// at its end.
			max_tempo = std::max (
				{ max_tempo, ts->note_types_per_minute (), ts->end_note_types_per_minute () });
			min_tempo = std::min (
				{ min_tempo, ts->note_types_per_minute (), ts->end_note_types_per_minute () });
			tempo_curves.push_back (new TempoCurve (*this, *_tempo_group, color ("tempo curve"), *ts,
								position_of (*ts), false));
			uint32_t const c = color (ts->position_lock_style () == SORREL::MusicTime ? "tempo marker music"
												  : "tempo marker");
			TempoMarker* tm = new TempoMarker (*this, *_tempo_group, c, "", *ts);
			tm->set_points_color (points_color (prev, *ts));
			metric_marks.push_back (tm);
			// Moves on at tempo sections alone, so a meter between two tempi does not break the
			// comparison for the points colour.
			prev = ts;
		}
	}
	lay_out_tempo_curves (tempo_curves, metric_marks, min_tempo, max_tempo);
}

void
Editor::tempometric_position_changed (Kiln::PropertyChange const&)
{
	if (!_session) {
		return;
	}
	gui_thread_only ("tempometric_position_changed");
	double max_tempo = 0;
	double min_tempo = DBL_MAX;
	TempoSection const* prev = 0;
	// The marks are reused, not rebuilt, so a section added to or removed from the map needs
	// draw_metric_marks instead. The tempo range is gathered afresh, as the tempi may have changed
	// along with the positions.
	for (SorrelMarker* m : metric_marks) {
		if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
			TempoSection const& ts = tm->tempo ();
			tm->set_position (position_of (ts));
			tm->set_points_color (points_color (prev, ts));
			max_tempo =
				std::max ({ max_tempo, ts.note_types_per_minute (), ts.end_note_types_per_minute () });
			min_tempo =
				std::min ({ min_tempo, ts.note_types_per_minute (), ts.end_note_types_per_minute () });
			prev = &ts;
		} else if (MeterMarker* mm = dynamic_cast<MeterMarker*> (m)) {
			mm->set_position (position_of (mm->meter ()));
		}
	}
	lay_out_tempo_curves (tempo_curves, metric_marks, min_tempo, max_tempo);
	// The rulers and the grid depend on the map too, so they follow the marks. The scale is
	// computed for the visible page, from the leftmost sample to one page further.
	compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
	update_tempo_based_rulers (*this);
	maybe_draw_grid_lines ();
}

void
Editor::tempo_curve_selected (TempoSection* s, bool yn)
{
	if (!s) {
		return;
	}
	// The curve is found by the address of its section, not by value, so two sections with equal
	// tempi are not confused. A section without a curve changes nothing.
	for (TempoCurve* c : tempo_curves) {
		if (&c->tempo () == s) {
			c->set_color_rgba (color (yn ? "location marker" : "tempo curve"));
			break;
		}
	}
}

void
Editor::remove_metric_marks ()
{
	/* markers may be in the middle of their own event */
	for (SorrelMarker* m : metric_marks) {
		// Deletion waits until the main loop is idle, so the marker is hidden now; otherwise it
		// would show beside its replacement until then.
		m->hide ();
		delete_when_idle (m);
	}
	metric_marks.clear ();
	for (TempoCurve* c : tempo_curves) {
		delete c;
	}
	tempo_curves.clear ();
}

/* edits of the map */

void
Editor::mouse_add_new_tempo_event (samplepos_t where)
{
	if (!_session) {
		return;
	}
	TempoMap& map = _session->tempo_map ();
	// Four quarter notes make one pulse: quarter note 6 is pulse 1.5. The grid divisions go into
	// the lookup, so the pulse can fall on the grid.
	double const pulse = map.exact_qn_at_sample (where, marker_grid_divisions ()) * 0.25;
	// Nothing is added at the very start or before it, and no undo step is made.
	if (pulse <= 0) {
		return;
	}
	add_tempo_map_command (*this, _ ("add tempo mark"), [&map, where, pulse] () {
		// The new section takes the tempo that already holds at that point, so adding it leaves
		// the speed there as it was until it is edited. It is locked to music, so the pulse places
		// it and the sample argument is 0.
		map.add_tempo (map.tempo_at_sample (where), pulse, 0, SORREL::MusicTime);
	});
}

void
Editor::mouse_add_new_meter_event (samplepos_t where)
{
	if (!_session) {
		return;
	}
	TempoMap& map = _session->tempo_map ();
	MeterDialog dialog (map, where, _ ("add"));
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	double bpb = dialog.get_bpb ();
	// A bar has at least one division: an entry of 0 or 0.5 becomes 1.
	if (bpb <= 1) {
		bpb = 1;
	}
	SORREL::Meter const meter (bpb, dialog.get_note_type ());
	SORREL::BBT_Time bbt (1, 1, 0);
	dialog.get_bbt_time (bbt);
	samplepos_t const sample = map.sample_at_bbt (bbt);
	SORREL::PositionLockStyle const ls = dialog.get_lock_style ();
	// The change captures the locals by reference, so it has to run before this method returns.
	// The same goes for the edits below.
	add_tempo_map_command (*this, _ ("add meter mark"), [&] () {
		// A music-locked meter is placed by its bar and beat, with 0 for the sample; an
		// audio-locked one also gets the sample, which was looked up in the map before the change.
		if (ls == SORREL::MusicTime) {
			map.add_meter (meter, bbt, 0, SORREL::MusicTime);
		} else {
			map.add_meter (meter, bbt, sample, SORREL::AudioTime);
		}
	});
}

void
Editor::edit_meter_section (MeterSection* section)
{
	if (!_session || !section) {
		return;
	}
	TempoMap& map = _session->tempo_map ();
	MeterDialog dialog (map, *section, _ ("done"));
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	double bpb = dialog.get_bpb ();
	if (bpb <= 1) {
		bpb = 1;
	}
	SORREL::Meter const meter (bpb, dialog.get_note_type ());
	SORREL::BBT_Time bbt (1, 1, 0);
	dialog.get_bbt_time (bbt);
	samplepos_t const sample = map.sample_at_bbt (bbt);
	SORREL::PositionLockStyle const ls = dialog.get_lock_style ();
	add_tempo_map_command (*this, _ ("replace meter mark"),
			       [&] () { map.replace_meter (*section, meter, bbt, sample, ls); });
}

void
Editor::edit_tempo_section (TempoSection* section)
{
	if (!_session || !section) {
		return;
	}
	TempoMap& map = _session->tempo_map ();
	TempoDialog dialog (map, *section, _ ("done"));
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	double bpm = dialog.get_bpm ();
	// Keeps the tempo above zero: an entry of 0 becomes 0.01.
	if (bpm <= 0.01) {
		bpm = 0.01;
	}
	SORREL::Tempo const tempo (bpm, dialog.get_note_type (), dialog.get_end_bpm ());
	SORREL::BBT_Time bbt (1, 1, 0);
	dialog.get_bbt_time (bbt);
	SORREL::PositionLockStyle const ls = dialog.get_lock_style ();
	add_tempo_map_command (*this, _ ("replace tempo mark"), [&] () {
		// The prediction gives both a pulse and a sample for the chosen bar and beat. The lock
		// style picks the one that is passed on; the other argument is 0.
		std::pair<double, samplepos_t> const where = map.predict_tempo_position (section, bbt);
		if (ls == SORREL::MusicTime) {
			map.replace_tempo (*section, tempo, where.first, 0, SORREL::MusicTime);
		} else {
			map.replace_tempo (*section, tempo, 0, where.second, SORREL::AudioTime);
		}
	});
}

/* the tempo and meter menus */

void
Editor::tempo_or_meter_marker_context_menu (GdkEventButton* ev, Item* item)
{
	// Remembered before the menu opens, so that the menu's commands can tell which marker was
	// clicked.
	menu_marker_item = item;
	MeterMarker* mm;
	TempoMarker* tm;
	dynamic_cast_marker_object (item->get_data ("marker"), &mm, &tm);
	if (mm) {
		build_meter_marker_menu (mm, !mm->meter ().initial ());
		popup_marker_menu (meter_mark_menu, ev);
	} else if (tm) {
		TempoSection const& s = tm->tempo ();
		if (!s.active ()) {
			return;
		}
		// The initial tempo, and one that is locked to a meter, cannot be removed. The same flag
		// withholds the lock style item.
		build_tempo_marker_menu (tm, !s.initial () && !s.locked_to_meter ());
		popup_marker_menu (tempo_mark_menu, ev);
	}
}

void
Editor::build_tempo_marker_menu (TempoMarker* m, bool can_remove)
{
	TempoSection& s = m->tempo ();
	// The menu of the last click is replaced, since its items depend on the section. Deleting it
	// takes its managed items along, and the first time the pointer may be null.
	delete tempo_mark_menu;
	Gtk::Menu* menu = tempo_mark_menu = new_marker_menu ();
	if (!s.initial ()) {
		add_item (menu, s.clamped () ? _ ("Don't Continue") : _ ("Continue"),
			  marker_command_slot (*this, &toggle_tempo_clamped));
	}
	if (s.type () == TempoSection::Ramp) {
		add_item (menu, _ ("Set Constant"), marker_command_slot (*this, &toggle_tempo_type));
	}
	TempoSection* next = _session->tempo_map ().next_tempo_section (&s);
	// Offered if the next tempo starts at a value other than this one's end. A section held at 120
	// before one at 140 gets the item; once it ends at 140 it does not.
	if (next && next->note_types_per_minute () != s.end_note_types_per_minute ()) {
		add_item (menu, _ ("Ramp to Next"), marker_command_slot (*this, &ramp_to_next_tempo));
	}
	if (can_remove) {
		add_separator (menu);
		add_item (menu,
			  s.position_lock_style () == SORREL::AudioTime ? _ ("Lock to Music") : _ ("Lock to Audio"),
			  marker_command_slot (*this, &toggle_marker_lock_style));
	}
	add_separator (menu);
	add_item (menu, _ ("Edit..."), marker_command_slot (*this, &marker_menu_edit));
	// Remove stays in the menu but greyed out when the section has to stay.
	add_item (menu, _ ("Remove"), marker_command_slot (*this, &marker_menu_remove))->set_sensitive (can_remove);
}

void
Editor::build_meter_marker_menu (MeterMarker* m, bool can_remove)
{
	MeterSection& s = m->meter ();
	delete meter_mark_menu;
	Gtk::Menu* menu = meter_mark_menu = new_marker_menu ();
	// The initial meter gets neither the lock item nor a usable Remove, just Edit.
	if (can_remove) {
		add_item (menu,
			  s.position_lock_style () == SORREL::AudioTime ? _ ("Lock to Music") : _ ("Lock to Audio"),
			  marker_command_slot (*this, &toggle_marker_lock_style));
	}
	add_item (menu, _ ("Edit..."), marker_command_slot (*this, &marker_menu_edit));
	add_item (menu, _ ("Remove"), marker_command_slot (*this, &marker_menu_remove))->set_sensitive (can_remove);
}

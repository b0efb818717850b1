/*
 * Links the toggle actions of the "Rulers" group with the bars on screen and with a
 * RulerVisibility node kept in the session, gives the rulers their scales and ranges, and builds
 * the bars' context menus. The toggle actions hold the visibility: storing, scaling and ranging
 * ask them through shown. The layout_suppressed flag in the time bars is shared state; while it is
 * set, toggle_ruler_visibility does nothing, which lets a restore change many toggles and update
 * the layout once. The scale functions fill the state in the time bars that the metric functions
 * later turn into marks.
 */
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/ruler.h"

#include "config/i18n.h"
#include "editing_dialogs/ruler_dialog.h"
#include "editor/editor_context.h"
#include "editor/editor_ruler_bars.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/rulers.h"
#include "editor/ruler_scales.h"
#include "editor/time_bars.h"
#include "lanes/editor_commands.h"
#include "video/video_timeline.h"

using namespace Editing;
using namespace EditorRulers;
using SORREL::samplepos_t;
using SorrelCanvas::Ruler;

namespace {

/* handlers that touch canvas items run in the GUI thread only */
void
gui_thread_only (char const* what)
{
	// Without a UI object there is no GUI thread to compare with, so the check is skipped.
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << string_compose ("programming error: %1 called outside the GUI thread", what) << endmsg;
	}
}

/* a ruler's left edge is the lower end of its range: in the horizontally
 * scrolling time bars it sits at the view's left edge */
void
set_ruler_range (Ruler* r, double lower, double upper, double samples_per_pixel)
{
	// The position is in pixels while the range stays in samples: a lower end of 48000 at 100
	// samples per pixel puts the ruler at x 480. The zoom must not be zero.
	r->set_x_position (lower / samples_per_pixel);
	r->set_range (lower, upper);
}

// A missing action counts as a hidden ruler, so callers need no null check of their own.
bool
shown (char const* action)
{
	Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Rulers", action, false);
	return a && a->get_active ();
}

/* the order of the saved state */
int const saved_order[] = { 1, 3, 2, 0, 5, 4, 9, 6, 7, 8, 10 };

} // namespace

// Runs when a ruler toggle changes. The layout is updated and the new state stored, unless
// restore_ruler_visibility is in the middle of setting the toggles.
void
toggle_ruler_visibility (EditorContext& ed)
{
	if (ed.time_bars ().layout_suppressed ()) {
		return;
	}
	ed.update_ruler_visibility ();
	store_ruler_visibility (ed);
}

void
store_ruler_visibility (EditorContext& ed)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return;
	}
	XMLNode* node = new XMLNode ("RulerVisibility");
	// The values in saved_order are indices into bars, so bars[1] is written first and bars[3]
	// second. A bar whose action is missing is written as hidden.
	for (int i : saved_order) {
		node->set_property (bars[i].property, shown (bars[i].action));
	}
	session->add_extra_xml (*node);
}

// Without a session or a saved node the toggles keep their state and the layout is not touched.
void
restore_ruler_visibility (EditorContext& ed)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return;
	}
	XMLNode* node = session->extra_xml ("RulerVisibility");
	if (!node) {
		return;
	}
	// While this is true, a toggle_ruler_visibility call set off by set_active returns at once.
	// Otherwise a half-restored state could be stored over the saved one, and the layout would be
	// updated for toggle after toggle.
	ed.time_bars ().layout_suppressed () = true;
	for (int i : saved_order) {
		std::string v;
		bool yn;
		bool const present = node->get_property (bars[i].property, v);
		// yn has no initial value and is read only when have is true. Keeping present apart from
		// have tells an absent property from one that is not a boolean, which matters for bar 8
		// below.
		bool const have = present && Kiln::string_to_bool (v, yn);
		Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Rulers", bars[i].action, false);
		if (!a) {
			continue;
		}
		if (have) {
			a->set_active (yn);
		} else if (i == 8 && !present) {
			/* shown when the session has CD markers; a value that is
			 * not a boolean leaves the bar as it was */
			a->set_active (false);
			for (SORREL::Location* l : session->locations ()->list ()) {
				if (l->is_cd_marker ()) {
					a->set_active (true);
					break;
				}
			}
		}
	}
	// This must be reached on every path once the flag is up. The loop uses only continue and
	// break for that reason; a return inside it would leave toggle_ruler_visibility doing nothing.
	ed.time_bars ().layout_suppressed () = false;
	ed.update_ruler_visibility ();
}

// Fills the scale state for the visible page: a leftmost sample of 48000 and a page of 96000
// samples give 48000 to 144000. Hidden rulers keep their old scale, so one that is shown again
// needs a new call.
void
compute_fixed_ruler_scale (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const lower = ed.leftmost_sample ();
	samplepos_t const upper = lower + ed.current_page_samples ();
	RulerScales::Timebase const tb = ed.time_bars ().timebase ();
	RulerScales::State& st = ed.time_bars ().state ();
	if (shown ("toggle-timecode-ruler")) {
		RulerScales::set_timecode_ruler_scale (st, tb, lower, upper);
	}
	if (shown ("toggle-minsec-ruler")) {
		RulerScales::set_minsec_ruler_scale (st, tb, lower, upper);
	}
	if (shown ("toggle-samples-ruler")) {
		RulerScales::set_samples_ruler_scale (st, lower, upper);
	}
}

void
update_fixed_rulers (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	// The scales are computed before the ranges are set, because the metric functions read this
	// state when a ruler asks for its marks.
	compute_fixed_ruler_scale (ed);
	double const spp = (double) ed.get_current_zoom ();
	// The zoom is set for hidden rulers as well, so it is already right when one of them is shown;
	// only the ranges below depend on visibility.
	for (ItemType t : { TimecodeRulerItem, SamplesRulerItem, MinsecRulerItem }) {
		ed.time_bars ().ruler_units_per_pixel (t) = spp;
	}
	double const lower = (double) ed.leftmost_sample ();
	double const upper = lower + (double) ed.current_page_samples ();
	if (shown ("toggle-timecode-ruler")) {
		set_ruler_range (ed.time_bars ().ruler (TimecodeRulerItem), lower, upper, spp);
	}
	if (shown ("toggle-samples-ruler")) {
		set_ruler_range (ed.time_bars ().ruler (SamplesRulerItem), lower, upper, spp);
	}
	if (shown ("toggle-minsec-ruler")) {
		set_ruler_range (ed.time_bars ().ruler (MinsecRulerItem), lower, upper, spp);
	}
}

// Moves the timecode ruler's range only. The scale state is left as it was, so after a change of
// zoom or page update_fixed_rulers is the call that refreshes both.
void
update_just_timecode (EditorContext& ed)
{
	gui_thread_only ("update_just_timecode");
	if (!ed.session ()) {
		return;
	}
	if (shown ("toggle-timecode-ruler")) {
		double const lower = (double) ed.leftmost_sample ();
		set_ruler_range (ed.time_bars ().ruler (TimecodeRulerItem), lower,
				 lower + (double) ed.current_page_samples (), (double) ed.get_current_zoom ());
	}
}

// The caller supplies the span here, unlike compute_fixed_ruler_scale, which reads the visible
// page itself. The grid type and the tempo map also shape the result.
void
compute_bbt_ruler_scale (EditorContext& ed, samplepos_t lower, samplepos_t upper)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return;
	}
	RulerScales::compute_bbt_ruler_scale (ed.time_bars ().state (), session->tempo_map (),
					      ed.public_editor ().grid_type (), lower, upper);
}

// Sets zoom and range but does not compute the scale; that is the work of compute_bbt_ruler_scale,
// which has to be called separately.
void
update_tempo_based_rulers (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	double const spp = (double) ed.get_current_zoom ();
	ed.time_bars ().ruler_units_per_pixel (BBTRulerItem) = spp;
	if (shown ("toggle-bbt-ruler")) {
		double const lower = (double) ed.leftmost_sample ();
		set_ruler_range (ed.time_bars ().ruler (BBTRulerItem), lower,
				 lower + (double) ed.current_page_samples (), spp);
	}
}

// Leaves points untouched when there is no session, so a caller that reuses a vector keeps its old
// contents in that case.
void
compute_current_bbt_points (EditorContext& ed, std::vector<SORREL::TempoMap::BBTPoint>& points, samplepos_t lower,
			    samplepos_t upper)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return;
	}
	RulerScales::current_bbt_points (ed.time_bars ().state (), session->tempo_map (), points, lower, upper);
}

// One menu serves all the bars: it is created once, kept in the time bars, and emptied and
// refilled for the item type on each call.
void
popup_ruler_menu (EditorContext& ed, samplepos_t where, ItemType t)
{
	// A reference to the stored pointer, so that the assignment below keeps the new menu for the
	// next call.
	Gtk::Menu*& ruler_menu = ed.time_bars ().menu_slot ();
	if (!ruler_menu) {
		ruler_menu = new Gtk::Menu;
	}
	Gtk::Menu* const menu = ruler_menu;
	menu->set_name ("SorrelContextMenu");
	// get_children returns its own list, so removing items does not disturb the walk. The items
	// are made with plain new and no Gtk::manage, so remove alone would leave them allocated; the
	// delete frees them.
	for (Gtk::Widget* w : menu->get_children ()) {
		menu->remove (*w);
		delete w;
	}
	// popup returns before the user has chosen, so the slots run after this function has ended.
	// They therefore capture where by value, and the editor by pointer rather than through a local
	// reference.
	auto add = [menu] (std::string const& label, sigc::slot<void> const& slot) {
		Gtk::MenuItem* i = new Gtk::MenuItem (label);
		i->signal_activate ().connect (slot);
		i->show ();
		menu->append (*i);
	};
	EditorContext* const e = &ed;
	EditorCommands* const pe = &ed.public_editor ();
	switch (t) {
	case MarkerBarItem:
		add (_ ("New location marker"), [e, where] () { e->mouse_add_new_marker (where, false); });
		add (_ ("Clear all locations"), marker_command_slot (ed, &clear_markers));
		add (_ ("Unhide locations"), marker_command_slot (ed, &unhide_markers));
		break;
	case RangeMarkerBarItem:
		add (_ ("New range"), [e, where] () { mouse_add_new_range (*e, where); });
		add (_ ("Clear all ranges"), marker_command_slot (ed, &clear_ranges));
		add (_ ("Unhide ranges"), marker_command_slot (ed, &unhide_ranges));
		break;
	case CdMarkerBarItem:
		add (_ ("New CD track marker"), [e, where] () { e->mouse_add_new_marker (where, true); });
		break;
	case TransportMarkerBarItem:
		add (_ ("New Loop range"), [e, where] () { mouse_add_new_loop (*e, where); });
		add (_ ("New Punch range"), [e, where] () { mouse_add_new_punch (*e, where); });
		break;
	case MeterBarItem:
		add (_ ("New Meter"), [pe, where] () { pe->mouse_add_new_meter_event (where); });
		break;
	case TempoBarItem:
	/* the curves cover the tempo bar: theirs is the bar's menu */
	case TempoCurveItem:
		add (_ ("New Tempo"), [pe, where] () { pe->mouse_add_new_tempo_event (where); });
		break;
	case VideoBarItem: {
		auto check = [menu] (std::string const& label, bool active, sigc::slot<void> const& slot) {
			Gtk::CheckMenuItem* i = new Gtk::CheckMenuItem (label);
			// In GTK, set_active on a check item emits activate when the state changes. Setting it
			// before the slot is connected keeps the mere building of the menu from running the
			// command.
			i->set_active (active);
			i->signal_activate ().connect (slot);
			i->show ();
			menu->append (*i);
			return i;
		};
		auto separator = [menu] () {
			Gtk::SeparatorMenuItem* s = new Gtk::SeparatorMenuItem;
			s->show ();
			menu->append (*s);
		};
		// N_ only marks the labels for translation; _ looks them up when the items are made. A
		// current height of 4 ticks Normal, and a height not in the table ticks none.
		struct {
			char const* label;
			int height;
		} const heights[] = { { N_ ("Large"), 6 }, { N_ ("Normal"), 4 }, { N_ ("Small"), 3 } };
		for (auto const& h : heights) {
			int const height = h.height;
			check (_ (h.label), pe->get_videotl_bar_height () == height,
			       [pe, height] () { pe->set_video_timeline_height (height); });
		}
		separator ();
		VideoTimeLine* const vtl = ed.video_timeline ();
		check (_ ("Lock"), vtl->offset_locked (), [vtl] () { vtl->toggle_offset_locked (); });
		separator ();
		Glib::RefPtr<Gtk::ToggleAction> vmon =
			ActionManager::get_toggle_action ("Editor", "TogglePellumView", false);
		// A missing action makes this false and the item insensitive, which keeps the user from
		// activating a slot that uses vmon without a check.
		bool const can_monitor = vmon && vtl->monitor_program_found () && vtl->duration_samples () > 0;
		check (_ ("Video Monitor"), vmon && vmon->get_active (), [vmon] () {
			vmon->set_active (!vmon->get_active ());
		})->set_sensitive (can_monitor);
		break;
	}
	// Other item types add nothing. The menu is then empty and is not popped up below, though it
	// is still recorded as the last marker menu.
	default:
		break;
	}
	ed.markers ().set_last_marker_menu (menu);
	if (!menu->get_children ().empty ()) {
		menu->popup (1, gtk_get_current_event_time ());
	}
	ed.time_bars ().layout_suppressed () = false;
}

// Returns true for other buttons too, so a release on a ruler label is not passed on. The dialog
// is made on the first context click and kept in the time bars' slot.
bool
ruler_label_button_release (EditorContext& ed, GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		RulerDialog*& dialog = ed.time_bars ().dialog_slot ();
		if (!dialog) {
			dialog = new RulerDialog;
		}
		dialog->present ();
	}
	return true;
}

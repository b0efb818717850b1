/*
 * Keeps a strip's automation child lanes in step with their menu ticks, and carries zoom changes
 * in from the editor and redraw requests out through the stripable. add_automation_child files a
 * lane under its parameter and follows its Hidden signal; the menu builder files check items under
 * the same parameter, so each side can find the other. A tick on a fixed lane leads to
 * update_track_visibility, a hidden lane to automation_track_hidden, which clears the tick.
 * suppress_redraw silences the requests of both paths and of adding a child.
 */
#include "lanes/stripable_time_axis.h"

#include "kiln/string_convert.h"
#include "sorrel/automation_control.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/stripable.h"

#include "config/i18n.h"
#include "lanes/automation_time_axis.h"
#include "lanes/public_editor.h"

StripableTimeAxisView::StripableTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: TimeAxisView (s, ed, 0, canvas)
	, _gain_automation_item (0)
	, _trim_automation_item (0)
	, _mute_automation_item (0)
	, lane_canvas (canvas)
	, suppress_redraw (false)
{
}

StripableTimeAxisView::~StripableTimeAxisView () {}

void
StripableTimeAxisView::set_stripable (boost::shared_ptr<SORREL::Stripable> s)
{
	bound_stripable = s;
	// Every call adds a connection, so binding twice would answer each zoom change twice.
	editor.ZoomLevelChanged.connect (sigc::mem_fun (*this, &StripableTimeAxisView::reset_samples_per_pixel));
}

void
StripableTimeAxisView::reset_samples_per_pixel ()
{
	set_samples_per_pixel ((double) editor.get_current_zoom ());
}

void
StripableTimeAxisView::set_samples_per_pixel (double spp)
{
	TimeAxisView::set_samples_per_pixel (spp);
}

void
StripableTimeAxisView::request_redraw ()
{
	if (bound_stripable) {
		bound_stripable->gui_changed ("track_height", (void*) 0); /* EMIT SIGNAL */
	}
}

/* ---- automation child lanes ---- */

boost::shared_ptr<AutomationTimeAxisView>
StripableTimeAxisView::automation_child (Tessera::Parameter const& p) const
{
	auto i = _automation_tracks.find (p);
	return i == _automation_tracks.end () ? boost::shared_ptr<AutomationTimeAxisView> () : i->second;
}

Gtk::CheckMenuItem*
StripableTimeAxisView::automation_child_menu_item (Tessera::Parameter const& p)
{
	auto i = _main_automation_menu_map.find (p);
	return i == _main_automation_menu_map.end () ? 0 : i->second;
}

void
StripableTimeAxisView::add_automation_child (Tessera::Parameter const& p,
					     boost::shared_ptr<AutomationTimeAxisView> track, bool show)
{
	add_child (track);
	/* tracked: a child that outlives this lane tells it nothing more */
	track->Hidden.connect (sigc::bind (sigc::mem_fun (*this, &StripableTimeAxisView::automation_track_hidden), p));
	// Entered before the display mark is set, so that a Hidden signal from then on finds the child
	// in automation_track_hidden.
	_automation_tracks[p] = track;
	const std::string v = track->gui_property ("visible");
	bool yn;
	// yn is read only after a successful parse; a missing or unreadable value leaves the caller's
	// show in force.
	if (!v.empty () && Kiln::string_to_bool (v, yn)) {
		show = yn;
	}
	track->set_marked_for_display (show);
	if (show && !suppress_redraw) {
		request_redraw ();
	}
	/* the display menu lists the child lanes; MIDI controller lanes are
	 * offered by a menu of their own */
	if (p.type () < (uint32_t) SORREL::MidiCCAutomation ||
	    p.type () > (uint32_t) SORREL::MidiChannelPressureAutomation) {
		drop_display_menu ();
	}
}

void
StripableTimeAxisView::automation_track_hidden (Tessera::Parameter p)
{
	auto t = _automation_tracks.find (p);
	if (t == _automation_tracks.end () || !t->second) {
		return;
	}
	/* a child hidden with this lane keeps its tick, and so its "visible" */
	Gtk::CheckMenuItem* i = automation_child_menu_item (p);
	if (i && !hidden () && i->get_active ()) {
		// Clearing the tick fires toggled. For the fader, trim and mute items that runs
		// update_track_visibility, which returns at once if the saved "visible" is already false.
		i->set_active (false);
	}
	if (bound_stripable && !suppress_redraw) {
		request_redraw ();
	}
}

// The argument is ignored here: the base acts on this lane's own children, and an override may
// give it a meaning. Children without a menu item are marked all the same.
void
StripableTimeAxisView::show_all_automation (bool)
{
	for (auto const& t : _automation_tracks) {
		t.second->set_marked_for_display (true);
		if (Gtk::CheckMenuItem* i = automation_child_menu_item (t.first)) {
			i->set_active (true);
		}
	}
}

void
StripableTimeAxisView::show_existing_automation (bool)
{
	for (auto const& t : _automation_tracks) {
		// Children without automation are left as they are, not hidden, so this only adds to what
		// is shown.
		if (t.second->has_automation ()) {
			t.second->set_marked_for_display (true);
			if (Gtk::CheckMenuItem* i = automation_child_menu_item (t.first)) {
				i->set_active (true);
			}
		}
	}
}

void
StripableTimeAxisView::hide_all_automation (bool)
{
	for (auto const& t : _automation_tracks) {
		t.second->set_marked_for_display (false);
		if (Gtk::CheckMenuItem* i = automation_child_menu_item (t.first)) {
			i->set_active (false);
		}
	}
}

void
StripableTimeAxisView::add_show_hide_automation_items (Gtk::Menu& menu, bool for_selection)
{
	using namespace Gtk::Menu_Helpers;
	MenuList& items = menu.items ();
	// The lambdas call virtual methods when the item is chosen, so a derived lane's override runs,
	// with for_selection as it was when the menu was built.
	items.push_back (MenuElem (_ ("Show All Automation"),
				   [this, for_selection] () { show_all_automation (for_selection); }));
	items.push_back (MenuElem (_ ("Show Existing Automation"),
				   [this, for_selection] () { show_existing_automation (for_selection); }));
	items.push_back (MenuElem (_ ("Hide All Automation"),
				   [this, for_selection] () { hide_all_automation (for_selection); }));
}

void
StripableTimeAxisView::add_fixed_automation_items (Gtk::Menu& menu, bool single)
{
	using namespace Gtk::Menu_Helpers;
	struct Fixed {
		const char* label;
		boost::shared_ptr<AutomationTimeAxisView> track;
		Gtk::CheckMenuItem** item;
		void (StripableTimeAxisView::*update) ();
		SORREL::AutomationType type;
	} const fixed[] = {
		{ N_ ("Fader"), _gain_track, &_gain_automation_item,
		  &StripableTimeAxisView::update_gain_track_visibility, SORREL::GainAutomation },
		{ N_ ("Trim"), _trim_track, &_trim_automation_item,
		  &StripableTimeAxisView::update_trim_track_visibility, SORREL::TrimAutomation },
		{ N_ ("Mute"), _mute_track, &_mute_automation_item,
		  &StripableTimeAxisView::update_mute_track_visibility, SORREL::MuteAutomation },
	};
	MenuList& items = menu.items ();
	for (Fixed const& f : fixed) {
		*f.item = 0;
		// The item pointer was cleared just before, so for a lane that is not there the update
		// methods cannot reach a widget of an earlier menu.
		if (!f.track) {
			continue;
		}
		items.push_back (CheckMenuElem (_ (f.label)));
		Gtk::CheckMenuItem* i = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		const std::string v = f.track->gui_property ("visible");
		bool yn = false;
		// The tick is set before toggled is connected, so building the menu changes no lane. With
		// single false the boxes start unticked, whatever the lanes show.
		i->set_active (single && !v.empty () && Kiln::string_to_bool (v, yn) && yn);
		// Copied, because f refers to the local table, which is gone by the time the user clicks.
		auto update = f.update;
		i->signal_toggled ().connect ([this, update] () { (this->*update) (); });
		*f.item = i;
		_main_automation_menu_map[Tessera::Parameter (f.type)] = i;
	}
}

void
StripableTimeAxisView::update_track_visibility (boost::shared_ptr<AutomationTimeAxisView> const& track,
						Gtk::CheckMenuItem* item)
{
	if (!track || !item) {
		return;
	}
	bool const wanted = item->get_active ();
	std::string const v = track->gui_property ("visible");
	bool yn;
	// A child without a readable "visible" is left alone. The last test stops a tick that merely
	// follows the lane's state from marking the lane once more.
	if (v.empty () || !Kiln::string_to_bool (v, yn) || yn == wanted) {
		return;
	}
	track->set_marked_for_display (wanted);
	if (!suppress_redraw && bound_stripable) {
		bound_stripable->gui_changed ("visible_tracks", (void*) 0); /* EMIT SIGNAL */
	}
}

void
StripableTimeAxisView::update_gain_track_visibility ()
{
	update_track_visibility (_gain_track, _gain_automation_item);
}

void
StripableTimeAxisView::update_trim_track_visibility ()
{
	update_track_visibility (_trim_track, _trim_automation_item);
}

void
StripableTimeAxisView::update_mute_track_visibility ()
{
	update_track_visibility (_mute_track, _mute_automation_item);
}

void
StripableTimeAxisView::size_number_label (Gtk::Widget& label) const
{
	if (!_session) {
		return;
	}
	int cw, ch;
	Glib::RefPtr<Pango::Layout> l = label.create_pango_layout ("0");
	l->get_pixel_size (cw, ch);
	// With 3 digits and a "0" 7 pixels wide the width is (3 + 2) * 7 = 35, made 34 below; with 1
	// digit the minimum counts, (2 + 2) * 7 = 28. The height of -1 leaves that to the label.
	uint32_t const digits = std::max<uint32_t> (2, _session->routes ().track_number_decimals ());
	int w = (int) (digits + 2) * cw;
	if (w % 2) {
		--w;
	}
	label.set_size_request (w, -1);
}

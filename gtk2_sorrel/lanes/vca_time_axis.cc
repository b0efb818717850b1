/*
 * Shows a master (VCA) as a lane with solo, mute, drop and automation buttons and a gain fader.
 * Construction builds the widgets with no master; set_vca then binds one, connects its signals and
 * does the first refresh. Solo and mute clicks write to the master's controls, and the buttons
 * change their look when those controls report back through update_solo_display and
 * update_mute_display. When the master drops its references, self_delete lets go of it and leaves
 * the lane to be deleted later, so methods have to cope with an empty _vca.
 */
#include "lanes/vca_time_axis.h"

#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/string_convert.h"
#include "sorrel/mute_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/solo_control.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/automation_time_axis.h"
#include "lanes/public_editor.h"
#include "strip/mixer_spill.h"

using namespace SorrelWidgets;

// No master is known yet, so nothing here may rely on _vca; the fader gets its gain control in
// set_vca.
VCATimeAxisView::VCATimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: SessionHandlePtr (s)
	, StripableTimeAxisView (ed, s, canvas)
	, _gain_meter (s, true, 75, 14)
	, _automation_menu (0)
{
	controls_base_selected_name = "ControlMasterBaseSelected";
	controls_base_unselected_name = "ControlMasterBaseUnselected";

	// One row per button, so the shared setup is a single loop. The solo button's label is empty
	// and skipped by the loop, because its text depends on the listen settings and comes from
	// set_button_names, which set_vca calls.
	struct B {
		SorrelButton* b;
		const char* style;
		std::string label;
		std::string tip;
	} const buttons[] = {
		{ &_solo_button, "solo button", "", _ ("Solo slaves") },
		{ &_mute_button, "mute button", Q_ ("Mute|M"), _ ("Mute slaves") },
		{ &_drop_button, "mute button", Q_ ("VCA|D"), _ ("Unassign all slaves") },
		{ &_automation_button, "route button", Q_ ("RTAV|A"), _ ("Automation") },
	};
	for (B const& b : buttons) {
		b.b->set_name (b.style);
		if (!b.label.empty ()) {
			b.b->set_text (b.label);
		}
		b.b->set_tooltip_text (b.tip);
		b.b->unset_flags (Gtk::CAN_FOCUS);
		b.b->set_tweaks (SorrelButton::TrackHeader);
	}
	// The false connects the slot ahead of the button's own release handler, and the slot returns
	// true, which stops the event there. The click thus changes the control, and the button's look
	// follows from the control's state.
	_solo_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::solo_release),
							     false);
	_mute_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::mute_release),
							     false);
	_drop_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::drop_release),
							     false);
	_automation_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &VCATimeAxisView::automation_click), false);
	_number_label.set_name ("tracknumber label");

	// Fills column 0 and shares a size group with the mute button, so that the two request
	// matching sizes. Gtk::manage leaves its deletion to the table that holds it.
	Gtk::Fixed* spacer = Gtk::manage (new Gtk::Fixed ());
	controls_button_size_group->add_widget (_mute_button);
	controls_button_size_group->add_widget (*spacer);
	controls_table.attach (*spacer, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (_mute_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (_solo_button, 2, 3, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (_automation_button, 1, 2, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (_drop_button, 2, 3, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (_gain_meter.fader (), 3, 5, 2, 3, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 1,
			       0);
	spacer->show ();
	_mute_button.show ();
	_solo_button.show ();
	_automation_button.show ();
	_drop_button.show ();
	_gain_meter.fader ().show ();

	controls_ebox.set_name (controls_base_unselected_name);
	time_axis_frame.set_name (controls_base_unselected_name);

	// A lane may be built without a session; the global and GUI configurations below are followed
	// either way.
	if (_session) {
		_session->ButtonLabelsChanged.connect (
			*this, invalidator (*this), [this] () { set_button_names (); }, Guikit::UI::instance ());
		_session->config.ParameterChanged.connect (
			*this, invalidator (*this), [this] (std::string p) { parameter_changed (p); },
			Guikit::UI::instance ());
	}
	SORREL::Config->ParameterChanged.connect (
		*this, invalidator (*this), [this] (std::string p) { parameter_changed (p); }, Guikit::UI::instance ());
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &VCATimeAxisView::parameter_changed));
}

VCATimeAxisView::~VCATimeAxisView ()
{
	// Null when no menu was built or when the display menu took it over; deleting null does
	// nothing.
	delete _automation_menu;
	CatchDeletion (this); /* EMIT SIGNAL */
}

// Binds the lane to its master. v must not be null, as it is dereferenced without a test. Meant to
// be called once per lane: connections are added to _vca_connections without dropping earlier
// ones. _vca has to be set before the height and automation steps, because those read it.
void
VCATimeAxisView::set_vca (boost::shared_ptr<SORREL::VCA> v)
{
	set_stripable (v);
	_vca = v;

	/* no route, meter or amp: the fader alone, on the master's gain */
	_gain_meter.set_controls (boost::shared_ptr<SORREL::Route> (), boost::shared_ptr<SORREL::PeakMeter> (),
				  v->gain_control ());

	v->PropertyChanged.connect (
		_vca_connections, invalidator (*this),
		[this] (Kiln::PropertyChange const& what) { vca_property_changed (what); }, Guikit::UI::instance ());
	if (v->solo_control ()) {
		v->solo_control ()->Changed.connect (
			_vca_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_solo_display (); },
			Guikit::UI::instance ());
	}
	if (v->mute_control ()) {
		v->mute_control ()->Changed.connect (
			_vca_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_mute_display (); },
			Guikit::UI::instance ());
	}
	v->DropReferences.connect (
		_vca_connections, invalidator (*this), [this] () { self_delete (); }, Guikit::UI::instance ());

	_solo_button.set_controllable (v->solo_control ());
	_mute_button.set_controllable (v->mute_control ());
	_number_label.set_text (std::to_string (v->number ()));

	set_height (preset_height (HeightNormal), OnlySelf);

	// A child that already exists is kept, so no second one is made for the same parameter. The
	// false is handed on as the show argument.
	if (!automation_child (Tessera::Parameter (SORREL::GainAutomation))) {
		create_automation_child (Tessera::Parameter (SORREL::GainAutomation), false);
	}
	if (!automation_child (Tessera::Parameter (SORREL::MuteAutomation))) {
		create_automation_child (Tessera::Parameter (SORREL::MuteAutomation), false);
	}

	// The signals report only later changes, so the present state is put into the widgets once
	// here. update_solo_display ends by refreshing the mute button too, which is why that has no
	// call of its own.
	update_vca_name ();
	set_button_names ();
	update_solo_display ();
	update_track_number_visibility ();
}

std::string
VCATimeAxisView::name () const
{
	return _vca ? _vca->name () : std::string ();
}

// Renames the master, not the label: the label follows when the name change comes back through
// vca_property_changed. Without a master the text is dropped, and true is returned all the same.
bool
VCATimeAxisView::name_entry_changed (std::string const& n)
{
	if (_vca) {
		_vca->set_name (n);
	}
	return true;
}

boost::shared_ptr<SORREL::Stripable>
VCATimeAxisView::stripable () const
{
	return _vca;
}

Gdk::Color
VCATimeAxisView::color () const
{
	/* asked for between the master's going and the lane's deletion too */
	return _vca ? SORREL_UI_UTILS::gdk_color_from_rgba (_vca->presentation_info ().color ()) : Gdk::Color ();
}

// The key is built from the id and not from the name, so renaming the master does not change it:
// id 42 gives "vtv 42". Without a master it is empty.
std::string
VCATimeAxisView::state_id () const
{
	return _vca ? string_compose ("vtv %1", _vca->id ().to_s ()) : std::string ();
}

bool
VCATimeAxisView::marked_for_display () const
{
	return _vca && !_vca->presentation_info ().hidden ();
}

// Returns whether anything changed. Hidden is the opposite of marked, so equal values mean there
// is work to do: hidden true with yn true sets hidden to false and returns true, while hidden
// false with yn true returns false.
bool
VCATimeAxisView::set_marked_for_display (bool yn)
{
	if (!_vca) {
		return false;
	}
	SORREL::PresentationInfo& pi = _vca->presentation_info ();
	if (pi.hidden () == yn) {
		pi.set_hidden (!yn);
		return true;
	}
	return false;
}

void
VCATimeAxisView::set_height (uint32_t h, TrackHeightMode m)
{
	TimeAxisView::set_height (h, m);
	// Read after the base class call, from the height member and not from h. Below the normal
	// preset the bottom row, with the drop and automation buttons and the fader, is hidden; at
	// exactly that preset it is shown.
	const bool low = height < preset_height (HeightNormal);
	for (Gtk::Widget* w : { (Gtk::Widget*) &_drop_button, (Gtk::Widget*) &_automation_button,
				(Gtk::Widget*) &_gain_meter.fader () }) {
		low ? w->hide () : w->show ();
	}
	std::string text;
	Kiln::uint32_to_string (h, text);
	set_gui_property ("height", text);
	if (_vca) {
		_vca->gui_changed ("track_height", (void*) 0); /* EMIT SIGNAL */
	}
}

void
VCATimeAxisView::update_vca_name ()
{
	if (_vca) {
		name_label.set_text (_vca->name ());
	}
}

// Serves the session, global and GUI configurations alike, so a name that concerns neither the
// track number nor the solo button passes through without effect.
void
VCATimeAxisView::parameter_changed (std::string const& p)
{
	if (p == "track-name-number") {
		update_track_number_visibility ();
	} else if (p == "solo-control-is-listen-control" || p == "listen-position") {
		set_button_names ();
	}
}

// Q_ takes a context before the bar that is not displayed: untranslated, "AfterFader|A" puts just
// "A" on the button. Runs again on a change of either listen setting, since both decide the text.
void
VCATimeAxisView::set_button_names ()
{
	if (SORREL::Config->get_solo_control_is_listen_control ()) {
		switch (SORREL::Config->get_listen_position ()) {
		case SORREL::AfterFaderListen:
			_solo_button.set_text (Q_ ("AfterFader|A"));
			_solo_button.set_tooltip_text (_ ("After-fade listen (AFL)"));
			break;
		case SORREL::PreFaderListen:
			_solo_button.set_text (Q_ ("PreFader|P"));
			_solo_button.set_tooltip_text (_ ("Pre-fade listen (PFL)"));
			break;
		default:
			break;
		}
	} else {
		_solo_button.set_text (Q_ ("Solo|S"));
		_solo_button.set_tooltip_text (_ ("Solo"));
	}
}

void
VCATimeAxisView::update_track_number_visibility ()
{
	// Returning before the suspend call keeps suspend and resume paired.
	if (!_session) {
		return;
	}
	editor.suspend_route_redisplay ();
	// A widget can have one parent at a time, so the label leaves the table before it may be
	// attached again. This makes repeated calls harmless when the setting has not changed.
	if (_number_label.get_parent ()) {
		controls_table.remove (_number_label);
	}
	if (_session->config.get_track_name_number ()) {
		controls_table.attach (_number_label, 3, 4, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 1, 0);
		size_number_label (_number_label);
		_number_label.show ();
	} else {
		_number_label.hide ();
	}
	editor.resume_route_redisplay ();
}

void
VCATimeAxisView::update_solo_display ()
{
	if (!_vca) {
		return;
	}
	// The master's own solo is tested first, so it wins when a master above is soloed as well:
	// with both true the button shows ExplicitActive, not ImplicitActive.
	boost::shared_ptr<SORREL::SoloControl> sc = _vca->solo_control ();
	if (!sc) {
		_solo_button.set_active_state (Off);
	} else if (sc->self_soloed ()) {
		_solo_button.set_active_state (ExplicitActive);
	} else if (sc->soloed_by_masters ()) {
		_solo_button.set_active_state (ImplicitActive);
	} else {
		_solo_button.set_active_state (Off);
	}
	// The mute state is read again along with solo, so the mute button cannot lag behind if
	// soloing affects it. set_vca relies on this call for the first mute display.
	update_mute_display ();
}

void
VCATimeAxisView::update_mute_display ()
{
	if (!_vca) {
		return;
	}
	// Same precedence as for solo: the master's own mute hides the fact that a master above mutes
	// it too.
	boost::shared_ptr<SORREL::MuteControl> mc = _vca->mute_control ();
	if (!mc) {
		_mute_button.set_active_state (Off);
	} else if (mc->muted_by_self ()) {
		_mute_button.set_active_state (ExplicitActive);
	} else if (mc->muted_by_masters ()) {
		_mute_button.set_active_state (ImplicitActive);
	} else {
		_mute_button.set_active_state (Off);
	}
}

bool
VCATimeAxisView::solo_release (GdkEventButton*)
{
	if (_vca) {
		boost::shared_ptr<SORREL::SoloControl> sc = _vca->solo_control ();
		if (sc) {
			// Inverts the master's own solo, not what the button shows. If it is lit only because
			// a master above is soloed, self_soloed is false, so the click sets 1.0 and the button
			// turns to ExplicitActive. NoGroup is passed so that the change is not asked for on a
			// group.
			sc->set_value (sc->self_soloed () ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
		}
	}
	return true;
}

bool
VCATimeAxisView::mute_release (GdkEventButton*)
{
	if (_vca) {
		boost::shared_ptr<SORREL::MuteControl> mc = _vca->mute_control ();
		if (mc) {
			// As in solo_release, the new value comes from the master's own state: muted by itself
			// gives 0.0, muted only from above gives 1.0.
			mc->set_value (mc->muted_by_self () ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
		}
	}
	return true;
}

// Closes the loop that name_entry_changed starts; changes without the name property leave the
// label alone.
void
VCATimeAxisView::vca_property_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (SORREL::Properties::name)) {
		update_vca_name ();
	}
}

bool
VCATimeAxisView::drop_release (GdkEventButton*)
{
	unassign_slaves ();
	return true;
}

void
VCATimeAxisView::drop_all_slaves ()
{
	unassign_slaves ();
	/* a spill of this master would show no strips any more */
	MixerSpill* m = MixerSpill::instance ();
	if (_vca && m && m->showing_spill_for (_vca)) {
		m->show_spill (boost::shared_ptr<SORREL::Stripable> ());
	}
}

void
VCATimeAxisView::unassign_slaves ()
{
	// Both are needed: the master to be unassigned, and the session that lists its possible
	// slaves.
	if (!_vca || !_session) {
		return;
	}
	/* masters under this one are its slaves as much as routes are */
	for (boost::shared_ptr<SORREL::Route> const& r : *_session->routes ().get_routes ()) {
		r->vca_unassign (_vca);
	}
	for (boost::shared_ptr<SORREL::VCA> const& v : _session->vca_manager ().vcas ()) {
		v->unassign (_vca);
	}
}

// The menu is built afresh on each left press, after the lane has had its chance to join the
// selection. Other buttons do nothing here, but true is returned for them too, so the event ends
// with this handler.
bool
VCATimeAxisView::automation_click (GdkEventButton* ev)
{
	if (ev->button == 1) {
		conditionally_add_to_selection ();
		build_automation_action_menu (false);
		Guikit::anchored_menu_popup (_automation_menu, &_automation_button, "", 1, ev->time);
	}
	return true;
}

void
VCATimeAxisView::drop_display_menu ()
{
	// size_menu is detached first so that it does not stay tied to a display menu that is about to
	// go.
	if (size_menu && size_menu->get_attach_widget ()) {
		size_menu->detach ();
	}
	// A null _automation_menu means that build_display_menu gave it away, or that none was built.
	// In the first case the map and the item pointers refer to items of the display menu, so they
	// must be cleared. A menu still held here keeps its items, and they stay valid.
	if (!_automation_menu) {
		/* the automation items went with the display menu */
		_main_automation_menu_map.clear ();
		_gain_automation_item = _trim_automation_item = _mute_automation_item = 0;
	}
	TimeAxisView::drop_display_menu ();
}

// Order matters: the old menu is dropped first, then the base class makes display_menu, and only
// then can items be appended to it.
void
VCATimeAxisView::build_display_menu ()
{
	using namespace Gtk::Menu_Helpers;

	drop_display_menu ();
	TimeAxisView::build_display_menu ();
	MenuList& items = display_menu->items ();
	items.push_back (MenuElem (_ ("Color..."), [this] () {
		// Tested when the item is chosen, not when the menu is built, as the master may go in
		// between.
		if (_vca) {
			_color_dialog.popup (_vca);
		}
	}));
	// A GTK menu can be attached to one widget at a time, so it must be free before it becomes the
	// submenu of the new Height item.
	if (size_menu && size_menu->get_attach_widget ()) {
		size_menu->detach ();
	}
	build_size_menu ();
	items.push_back (MenuElem (_ ("Height"), *size_menu));
	items.push_back (SeparatorElem ());
	build_automation_action_menu (true);
	/* the display menu takes the automation menu over */
	Gtk::Menu* am = _automation_menu;
	// Without this, the destructor or the next build_automation_action_menu would delete a menu
	// that the display menu now owns. Null is also what drop_display_menu tests for.
	_automation_menu = 0;
	items.push_back (MenuElem (_ ("Automation"), *Gtk::manage (am)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_ ("Drop All Slaves"), sigc::mem_fun (*this, &VCATimeAxisView::drop_all_slaves)));
	items.push_back (SeparatorElem ());
	/* the editor asks first and takes every selected lane */
	items.push_back (MenuElem (_ ("Remove"), [this] () { editor.remove_tracks (); }));
}

void
VCATimeAxisView::build_automation_action_menu (bool selection_wide)
{
	// The map refers to items of the menu being deleted, so it is emptied before the new items are
	// added. selection_wide is true from the display menu and false from the automation button.
	_main_automation_menu_map.clear ();
	delete _automation_menu;
	_automation_menu = new Gtk::Menu ();
	_automation_menu->set_name ("SorrelContextMenu");
	add_show_hide_automation_items (*_automation_menu, selection_wide);
	add_fixed_automation_items (*_automation_menu, true);
}

// Gain and mute are the parameters handled; others are ignored without a message.
void
VCATimeAxisView::create_automation_child (Tessera::Parameter const& p, bool show)
{
	if (p.type () == SORREL::GainAutomation) {
		create_gain_automation_child (p, show);
	} else if (p.type () == SORREL::MuteAutomation) {
		create_mute_automation_child (p, show);
	}
}

void
VCATimeAxisView::create_gain_automation_child (Tessera::Parameter const& p, bool show)
{
	// c stays empty both when there is no master and when the master lacks the control, so one
	// test covers the two cases and no child is made.
	boost::shared_ptr<SORREL::AutomationControl> c;
	if (_vca) {
		c = _vca->gain_control ();
	}
	if (!c) {
		Kiln::error << "VCA has no gain automation, unable to add automation track view." << endmsg;
		return;
	}
	_gain_track.reset (new AutomationTimeAxisView (_session, _vca, boost::shared_ptr<SORREL::Automatable> (), c, p,
						       editor, *this, false, lane_canvas, _ ("Fader")));
	add_automation_child (Tessera::Parameter (SORREL::GainAutomation), _gain_track, show);
}

void
VCATimeAxisView::create_mute_automation_child (Tessera::Parameter const& p, bool show)
{
	boost::shared_ptr<SORREL::AutomationControl> c;
	if (_vca) {
		c = _vca->mute_control ();
	}
	if (!c) {
		Kiln::error << "VCA has no mute automation, unable to add automation track view." << endmsg;
		return;
	}
	_mute_track.reset (new AutomationTimeAxisView (_session, _vca, boost::shared_ptr<SORREL::Automatable> (), c, p,
						       editor, *this, false, lane_canvas, _ ("Mute")));
	add_automation_child (Tessera::Parameter (SORREL::MuteAutomation), _mute_track, show);
}

// The argument is ignored and false is passed to the base class in its place. Redraws are held
// back while the base class works through the children, then a single one is requested; the flag
// has to be cleared before that request.
void
VCATimeAxisView::show_all_automation (bool)
{
	suppress_redraw = true;
	StripableTimeAxisView::show_all_automation (false);
	suppress_redraw = false;
	request_redraw ();
}

void
VCATimeAxisView::show_existing_automation (bool)
{
	suppress_redraw = true;
	StripableTimeAxisView::show_existing_automation (false);
	suppress_redraw = false;
	request_redraw ();
}

void
VCATimeAxisView::hide_all_automation (bool)
{
	suppress_redraw = true;
	StripableTimeAxisView::hide_all_automation (false);
	suppress_redraw = false;
	request_redraw ();
}

// Called from the master's DropReferences signal. The references are released at once, because the
// master is waiting to be let go, while the deletion is put off: the signal is still being emitted
// over a connection that the lane holds. Until the lane is deleted its methods run with an empty
// _vca.
void
VCATimeAxisView::self_delete ()
{
	_vca.reset ();
	bound_stripable.reset ();
	delete_when_idle (this);
}

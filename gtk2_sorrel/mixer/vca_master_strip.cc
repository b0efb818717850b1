/*
 * Builds one mixer strip around a VCA and keeps it in step with the engine object until that
 * object goes away. The constructor lays out the widgets and subscribes to the VCA's signals,
 * which lead to redraws or to self_delete. User actions start at the two button handlers, which
 * share one menu built on first use, and the menu entries then act on the VCA, the mixer or the
 * session. The strip holds its VCA from construction until self_delete resets _vca, and it may
 * live on for a while without one, so most methods test the pointer first.
 */
#include "mixer/vca_master_strip.h"

#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/string_convert.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/delete_when_idle.h"
#include "config/floating_text_entry.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_vca_strips.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

// Static, so one connection hears of the end of every strip; the argument tells which one.
Kiln::Signal1<void, VCAMasterStrip*> VCAMasterStrip::CatchDeletion;

// The VCA must not be null: the body dereferences it throughout, and so does presentation_info
// later.
VCAMasterStrip::VCAMasterStrip (Session* s, boost::shared_ptr<VCA> v)
	: SessionHandlePtr (s)
	, gain_meter (s, 254)
	, control_slave_ui (s)
	, _vca (v)
	, bottom_padding (1, 3, false)
	, _context_menu (0)
	, _spacer (0.75f)
	, _vca_canvas (0)
{
	/* a VCA without a colour keeps the one its strip gives it */
	if (!_vca->presentation_info ().color_set ()) {
		// Must come before number_label reads the colour below, and it runs before the signals are
		// connected, so this strip does not react to its own change.
		_vca->presentation_info ().set_color (SORREL_UI_UTILS::gdk_color_to_rgba (unique_random_color ()));
	}

	// Only the gain control is bound; the null route and null meter leave the gain meter without a
	// signal to show.
	gain_meter.set_controls (boost::shared_ptr<Route> (), boost::shared_ptr<PeakMeter> (), _vca->gain_control ());
	control_slave_ui.set_stripable (_vca);

	number_label.set_text (std::to_string (_vca->number ()));
	// Keeps the show_all further down from reaching the label, which is why it gets its own show
	// call.
	number_label.set_no_show_all (true);
	number_label.set_name ("generic button");
	number_label.set_alignment (0.5, 0.5);
	/* the number sits on the VCA's colour while the button is off */
	number_label.set_fixed_colors (number_label.active_color (), _vca->presentation_info ().color ());
	// Connected with false, so the handler runs ahead of the button's default one and its return
	// value decides whether that still sees the release.
	number_label.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &VCAMasterStrip::number_button_press), false);

	_vca_canvas = new MartenVcaStripCanvas (0, _vca);
	// Needs the canvas to exist already, because apply_strip_scale uses the pointer without a
	// test.
	apply_strip_scale ();

	/* from the bottom: the number, the automation mode, the gain entry,
	 * the console block; the spacer takes what is left */
	for (Gtk::Widget* w :
	     { (Gtk::Widget*) &gain_meter.gain_display, (Gtk::Widget*) &gain_meter.gain_automation_state_button }) {
		// A GTK widget can have only one parent, so each of these two leaves the one it has, if
		// any, before it is packed here.
		if (w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	bottom_padding.set_border_width (1);
	bottom_padding.set_spacings (0);
	// The table starts with one row and grows as rows are attached: the automation button takes
	// row 0, the assignment row is 1 and the number is 2, each across all three columns.
	bottom_padding.attach (gain_meter.gain_automation_state_button, 0, 3, 0, 1);
	/* a master may be governed by other masters: their row above the number */
	bottom_padding.attach (control_slave_ui, 0, 3, 1, 2);
	bottom_padding.attach (number_label, 0, 3, 2, 3);

	global_vpacker.set_border_width (0);
	global_vpacker.set_spacing (0);
	global_vpacker.pack_start (_spacer, true, true);
	// pack_end fills from the bottom up, so the order of these calls is the reverse of what is
	// seen: the table lies lowest, the gain entry above it, and the canvas above that.
	global_vpacker.pack_end (bottom_padding, false, false);
	global_vpacker.pack_end (gain_meter.gain_display, false, false);
	global_vpacker.pack_end (*_vca_canvas, false, false);

	global_frame.add (global_vpacker);
	global_frame.set_shadow_type (Gtk::SHADOW_IN);
	// Connected with true, so the canvas's own press handling goes first and the menu handler gets
	// only what that leaves unhandled.
	_vca_canvas->signal_button_press_event ().connect (
		sigc::mem_fun (*this, &VCAMasterStrip::vca_strip_button_press), true);
	add (global_frame);

	_vca_canvas->show ();
	global_vpacker.show_all ();
	global_frame.show ();
	number_label.show ();
	gain_meter.gain_automation_state_button.show ();

	// The qualified call sets the state without running this class's override; the next call does
	// run it and gives the frame its unselected name and shadow.
	Selectable::set_selected (true);
	set_selected (false);

	update_vca_name ();

	Guikit::UI* gui = Guikit::UI::instance ();
	_vca->PropertyChanged.connect (
		vca_connections, invalidator (*this),
		[this] (Kiln::PropertyChange const& c) { vca_property_changed (c); }, gui);
	/* the engine tells of a new name or colour this way alone */
	_vca->PresentationInfoChanged.connect (
		vca_connections, invalidator (*this),
		[this] () {
			// This signal carries no detail, so both properties are reported as changed and both
			// branches of the handler run.
			Kiln::PropertyChange c;
			c.add (Properties::name);
			c.add (Properties::color);
			vca_property_changed (c);
		},
		gui);
	_vca->DropReferences.connect (
		vca_connections, invalidator (*this), [this] () { self_delete (); }, gui);
}

VCAMasterStrip::~VCAMasterStrip ()
{
	// A spill of this VCA is closed while _vca can still identify it. During session deletion the
	// mixer is left alone.
	if (_session && !_session->deletion_in_progress () && Mixer_UI::instance () &&
	    Mixer_UI::instance ()->showing_spill_for (_vca)) {
		Mixer_UI::instance ()->show_spill (boost::shared_ptr<Stripable> ());
	}
	delete _context_menu;
	// The canvas was made with plain new and belongs to the strip, so it is taken out of the
	// packer and then deleted by hand.
	if (_vca_canvas && _vca_canvas->get_parent ()) {
		_vca_canvas->get_parent ()->remove (*_vca_canvas);
	}
	delete _vca_canvas;
	_vca_canvas = 0;
	// Listeners get a strip in mid-destruction: the canvas is gone and _vca may be null, so the
	// pointer serves to identify the strip, not to work with it.
	CatchDeletion (this); /* EMIT SIGNAL */
}

void
VCAMasterStrip::canvas_size (float s, int& w, int& h)
{
	// The casts cut off fractions: a scale of 0.75 gives 45 by 282, and 0.66 gives 39 by 248.
	w = (int) (s * 60.f);
	h = (int) (s * 376.f);
}

void
VCAMasterStrip::apply_strip_scale ()
{
	int w, h;
	canvas_size (UIConfiguration::instance ().get_marten_strip_scale (), w, h);
	_vca_canvas->set_size_request (w, h);
}

std::string
VCAMasterStrip::name () const
{
	return _vca ? _vca->name () : std::string ();
}

Gdk::Color
VCAMasterStrip::color () const
{
	return SORREL_UI_UTILS::gdk_color_from_rgba (_vca ? _vca->presentation_info ().color () : 0);
}

boost::shared_ptr<Stripable>
VCAMasterStrip::stripable () const
{
	return _vca;
}

std::string
VCAMasterStrip::state_id () const
{
	// VCA number 3 gives "vms-3"; a strip that has lost its VCA gives "vms-0".
	return string_compose ("vms-%1", _vca ? _vca->number () : 0);
}

PresentationInfo&
VCAMasterStrip::presentation_info ()
{
	// Returns a reference and so has no null fallback; call it only while the strip still holds
	// its VCA.
	return _vca->presentation_info ();
}

void
VCAMasterStrip::set_selected (bool yn)
{
	AxisView::set_selected (yn);
	// Reads the state back from the base instead of trusting yn, so the frame shows what was
	// really stored.
	if (selected ()) {
		global_frame.set_shadow_type (Gtk::SHADOW_ETCHED_OUT);
		global_frame.set_name ("MixerStripSelectedFrame");
	} else {
		global_frame.set_shadow_type (Gtk::SHADOW_IN);
		global_frame.set_name ("MixerStripFrame");
	}
	global_frame.queue_draw ();
}

bool
VCAMasterStrip::marked_for_display () const
{
	return _vca && !_vca->presentation_info ().hidden ();
}

bool
VCAMasterStrip::set_marked_for_display (bool yn)
{
	// True is returned only for a real change. Asking a hidden strip to show clears the hidden
	// flag and returns true; asking again returns false.
	if (!_vca || yn == marked_for_display ()) {
		return false;
	}
	_vca->presentation_info ().set_hidden (!yn);
	return true;
}

void
VCAMasterStrip::vca_property_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (Properties::name)) {
		update_vca_name ();
	}
	if (what.contains (Properties::color) && _vca) {
		number_label.set_fixed_colors (number_label.active_color (), _vca->presentation_info ().color ());
		/* the block's fader cap may wear the colour */
		if (_vca_canvas) {
			_vca_canvas->queue_draw ();
		}
	}
}

void
VCAMasterStrip::update_vca_name ()
{
	// No name is stored in a widget here, so a new name needs just a redraw of the canvas.
	if (_vca_canvas) {
		_vca_canvas->queue_draw ();
	}
}

void
VCAMasterStrip::self_delete ()
{
	if (_session && !_session->deletion_in_progress () && Mixer_UI::instance () &&
	    Mixer_UI::instance ()->showing_spill_for (_vca)) {
		Mixer_UI::instance ()->show_spill (boost::shared_ptr<Stripable> ());
	}
	// The spill test above needs _vca, so the reset comes after it. From here on the menu actions
	// and marked_for_display find null and do nothing or return false.
	_vca.reset ();
	gain_meter.set_controls (boost::shared_ptr<Route> (), boost::shared_ptr<PeakMeter> (),
				 boost::shared_ptr<AutomationControl> ());
	// This runs inside a handler that captured the strip, so deletion waits until the main loop is
	// idle and the call has returned.
	delete_when_idle (this);
}

bool
VCAMasterStrip::number_button_press (GdkEventButton* ev)
{
	if (!Guikit::Keyboard::is_context_menu_event (ev)) {
		/* a plain click is the strip's too: the mixer selects it, and the
		 * button still takes its release, or it stays drawn pressed */
		gboolean handled = FALSE;
		// Passes the release on to the strip's own widget; the result is ignored, and false lets
		// the button finish its own handling.
		g_signal_emit_by_name (gobj (), "button-release-event", ev, &handled);
		return false;
	}
	if (!_context_menu) {
		build_context_menu ();
	}
	_context_menu->popup (1, ev->time);
	return true;
}

bool
VCAMasterStrip::vca_strip_button_press (GdkEventButton* ev)
{
	if (!Guikit::Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	if (!_context_menu) {
		build_context_menu ();
	}
	_context_menu->popup (1, ev->time);
	return true;
}

void
VCAMasterStrip::build_context_menu ()
{
	using namespace Gtk::Menu_Helpers;
	// Overwrites the pointer, so both callers first check that no menu exists. The destructor
	// frees it.
	_context_menu = new Gtk::Menu;
	_context_menu->set_name ("SorrelContextMenu");
	MenuList& items = _context_menu->items ();
	items.push_back (MenuElem (_ ("Rename"), sigc::mem_fun (*this, &VCAMasterStrip::start_name_edit)));
	items.push_back (MenuElem (_ ("Color..."), sigc::mem_fun (*this, &VCAMasterStrip::start_color_edit)));
	items.push_back (SeparatorElem ());
	items.push_back (
		MenuElem (_ ("Assign Selected Channels"), sigc::mem_fun (*this, &VCAMasterStrip::assign_all_selected)));
	items.push_back (
		MenuElem (_ ("Drop Selected Channels"), sigc::mem_fun (*this, &VCAMasterStrip::unassign_all_selected)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_ ("Drop All Slaves"), sigc::mem_fun (*this, &VCAMasterStrip::drop_all_slaves)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_ ("Remove"), sigc::mem_fun (*this, &VCAMasterStrip::remove)));
	_context_menu->show_all ();
}

void
VCAMasterStrip::start_name_edit ()
{
	if (!_vca) {
		return;
	}
	// The cast gives null when the strip is not inside a window.
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (get_toplevel ());
	FloatingTextEntry* fte = new FloatingTextEntry (win, _vca->name ());
	fte->edit_finished.connect (sigc::mem_fun (*this, &VCAMasterStrip::finish_name_edit));
	fte->present ();
}

void
VCAMasterStrip::finish_name_edit (std::string text, int)
{
	// The VCA may have gone while the entry was open, so it is tested again. The redraw follows
	// from the engine's change signal.
	if (_vca) {
		_vca->set_name (text);
	}
}

void
VCAMasterStrip::start_color_edit ()
{
	if (_vca) {
		_color_picker.popup (_vca);
	}
}

void
VCAMasterStrip::assign_all_selected ()
{
	if (_vca && Mixer_UI::instance ()) {
		Mixer_UI::instance ()->do_vca_assign (_vca);
	}
}

void
VCAMasterStrip::unassign_all_selected ()
{
	if (_vca && Mixer_UI::instance ()) {
		Mixer_UI::instance ()->do_vca_unassign (_vca);
	}
}

void
VCAMasterStrip::drop_all_slaves ()
{
	if (!_vca || !_session) {
		return;
	}
	for (boost::shared_ptr<Route> const& r : *_session->routes ().get_routes ()) {
		r->vca_unassign (_vca);
	}
	// Masters can be governed by this one too, so they are released as well as the routes.
	for (boost::shared_ptr<VCA> const& v : _session->vca_manager ().vcas ()) {
		v->unassign (_vca);
	}
	// With its slaves dropped, the VCA has nothing left to spill.
	if (Mixer_UI::instance () && Mixer_UI::instance ()->showing_spill_for (_vca)) {
		Mixer_UI::instance ()->show_spill (boost::shared_ptr<Stripable> ());
	}
}

void
VCAMasterStrip::remove ()
{
	if (!_session || !_vca) {
		return;
	}
	SorrelMessageDialog checker (_ ("Do you really want to remove this VCA?"), true, Gtk::MESSAGE_QUESTION,
				     Gtk::BUTTONS_NONE);
	checker.set_title (string_compose (_ ("Remove %1"), "VCA"));
	checker.set_secondary_text (_ ("This action cannot be undone."));
	checker.add_button (_ ("No, do nothing."), Gtk::RESPONSE_CANCEL);
	checker.add_button (_ ("Yes, remove it."), Gtk::RESPONSE_ACCEPT);
	checker.set_default_response (Gtk::RESPONSE_CANCEL);
	checker.set_name ("RemoveVcaDialog");
	checker.set_wmclass ("sorrel_vca_remove", "MartenZeta");
	checker.set_position (Gtk::WIN_POS_MOUSE);
	// Closing the dialog counts as a refusal, as does any response but the explicit yes.
	if (checker.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	checker.hide ();
	// The strip is not deleted here; that happens through self_delete when the VCA emits
	// DropReferences.
	_session->vca_manager ().remove_vca (_vca);
}

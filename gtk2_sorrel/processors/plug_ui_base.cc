/*
 * Drives the controls around a plug-in's editor: presets, reset, bypass, pins, latency, keyboard
 * focus and three expandable panels. User actions go to the insert or the plug-in, and signals
 * connected in the constructor then bring the widgets up to date, so what is shown is read back
 * from the insert. Delivery is through Guikit::UI::instance (), and the destructor drops the
 * connections. Once the insert announces its end, insert and plugin become null, which is why the
 * actions test them first.
 */
#include "processors/plug_ui_base.h"

#include <vector>

#include <gtkmm/window.h>

#include "controls/sorrel_icon.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/latent.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_latency.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_window.h"
#include "config/utils.h"
#include "processors/latency_gui.h"
#include "processors/new_plugin_preset_dialog.h"
#include "processors/plugin_eq_gui.h"
#include "processors/plugin_load_stats_gui.h"
#include "processors/plugin_presets_ui.h"
#include "processors/processor_window_proxy.h"

using boost::shared_ptr;
using namespace SORREL;

namespace {

std::string
focus_out_tip ()
{
	return string_compose (
		_ ("Click to allow the plugin to receive keyboard events that %1 would normally use as a shortcut"),
		PROGRAM_NAME);
}

} // namespace

// pi is dereferenced at once and must not be null. Presets and documentation are taken from plugin
// (0), the first instance, while control values, latency and the active state belong to the insert
// as a whole.
PlugUIBase::PlugUIBase (shared_ptr<PluginInsert> pi)
	: insert (pi)
	, plugin (pi->plugin (0))
	, add_button (_ ("Add"))
	, save_button (_ ("Save"))
	, delete_button (_ ("Delete"))
	, preset_browser_button (_ ("Preset Browser"))
	, reset_button (_ ("Reset"))
	, bypass_button (_ ("Bypass"))
	, pinout_button (_ ("Pinout"))
	, description_expander (_ ("Description"))
	, analysis_expander (_ ("Plugin analysis"))
	, cpuload_expander (_ ("CPU Profile"))
	, preset_load_blocked (0)
{
	preset_modified_label.set_size_request (16, -1);
	preset_dropdown.set_tooltip_text (_ ("Presets (if any) for this plugin\n(Both factory and user-created)"));
	/* room for a preset's name before there is one */
	preset_dropdown.set_size_request (140, -1);
	add_button.set_tooltip_text (_ ("Save a new preset"));
	save_button.set_tooltip_text (_ ("Save the current preset"));
	delete_button.set_tooltip_text (_ ("Delete the current preset"));
	preset_browser_button.set_tooltip_text (_ ("Show Preset Browser Dialog"));
	reset_button.set_tooltip_text (
		_ ("Reset parameters to default (if no parameters are in automation play mode)"));
	pinout_button.set_tooltip_text (_ ("Show Plugin Pin Management Dialog"));
	latency_button.set_tooltip_text (_ ("Edit Plugin Delay/Latency Compensation"));

	// The menu is filled first, then the text and the buttons that depend on the loaded preset are
	// set; preset_added_or_removed keeps the same order.
	update_preset_list ();
	update_preset ();

	latency_button.set_elements (SorrelWidgets::SorrelButton::Element (
		SorrelWidgets::SorrelButton::default_elements | SorrelWidgets::SorrelButton::Text));

	latency_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
				 SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::PluginLatency));
	latency_button.set_icon_beside_text (true);

	using SorrelWidgets::SorrelIcon::Icon;
	// The table holds references, so the loop below styles and connects the member buttons
	// themselves, not copies.
	struct {
		SorrelWidgets::SorrelButton& b;
		Icon icon;
		void (PlugUIBase::*action) ();
	} const clicks[] = {
		{ add_button, SorrelWidgets::SorrelIcon::PresetAdd, &PlugUIBase::add_plugin_setting },
		{ save_button, SorrelWidgets::SorrelIcon::PresetSave, &PlugUIBase::save_plugin_setting },
		{ delete_button, SorrelWidgets::SorrelIcon::PresetDelete, &PlugUIBase::delete_plugin_setting },
		{ preset_browser_button, SorrelWidgets::SorrelIcon::PresetBrowse, &PlugUIBase::browse_presets },
		{ reset_button, SorrelWidgets::SorrelIcon::ParamReset, &PlugUIBase::reset_plugin_parameters },
		{ pinout_button, SorrelWidgets::SorrelIcon::PluginPinout, &PlugUIBase::manage_pins },
	};
	for (auto const& c : clicks) {
		c.b.set_name ("generic button");
		c.b.set_icon (SorrelWidgets::SorrelIcon::render_icon, SorrelWidgets::SorrelIcon::icon_data (c.icon));
		c.b.signal_clicked.connect (sigc::mem_fun (*this, c.action));
	}

	// The slot is stored in the insert's own signal, so it captures a weak pointer: a shared one
	// would make the insert hold itself alive.
	pi->ActiveChanged.connect (
		active_state_connection, invalidator (*this),
		[this, w = boost::weak_ptr<Processor> (pi)] (bool) { processor_active_changed (w); },
		Guikit::UI::instance ());

	bypass_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	bypass_button.set_name ("plugin bypass button");
	bypass_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
				SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::PluginBypass));
	bypass_button.set_active (!pi->active ());
	bypass_button.set_tooltip_text (_ ("Click to enable/disable this plugin"));
	// The false places this handler ahead of the default one, so bypass_button_release reads the
	// light before the button's default release handling.
	bypass_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &PlugUIBase::bypass_button_release),
							      false);

	focus_button.add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
				 Gdk::BUTTON_RELEASE_MASK);
	focus_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &PlugUIBase::focus_toggled));
	// Both images are owned here and not by the button, which shows one at a time. The one taken
	// out has to survive until the next swap in set_focus_image.
	_focus_out_image.reset (new Gtk::Image (SORREL_UI_UTILS::get_icon ("computer_keyboard")));
	_focus_in_image.reset (new Gtk::Image (SORREL_UI_UTILS::get_icon ("computer_keyboard_active")));
	focus_button.add (*_focus_out_image);
	focus_button.set_tooltip_text (focus_out_tip ());

	// Watching the expanded property, not a click, also catches a change made from code through
	// set_expanded.
	description_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &PlugUIBase::toggle_description));
	description_expander.set_expanded (false);
	analysis_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &PlugUIBase::toggle_plugin_analysis));
	analysis_expander.set_expanded (false);
	cpuload_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &PlugUIBase::toggle_cpuload_display));
	cpuload_expander.set_expanded (false);

	// This object holds the insert by shared pointer, so it has to be told when to let go;
	// otherwise an open editor would keep a removed insert alive.
	pi->DropReferences.connect (
		going_away_connection, invalidator (*this), [this] () { plugin_going_away (); },
		Guikit::UI::instance ());
	/* user presets are shared by every instance of the plug-in */
	Plugin::PresetsChanged.connect (
		*this, invalidator (*this), [this] (std::string, Plugin*) { preset_added_or_removed (); },
		Guikit::UI::instance ());
	pi->PresetLoaded.connect (
		*this, invalidator (*this), [this] () { update_preset (); }, Guikit::UI::instance ());
	for (shared_ptr<AutomationControl> const& c : pi->controls ()) {
		if (!c) {
			continue;
		}
		/* a moved control may make the loaded preset's values stale */
		c->Changed.connect (
			*this, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_preset_modified (); },
			Guikit::UI::instance ());
		// One control entering or leaving Play can change whether a reset is allowed, so every
		// control is watched.
		c->alist ()->automation_state_changed.connect (
			*this, invalidator (*this), [this] (AutoState) { automation_state_changed (); },
			Guikit::UI::instance ());
	}
	/* a plug-in reports its latency as it runs, and the session aligns its
	 * paths anew after each change: the label follows; so it does the
	 * global switch */
	pi->session ().latency ().LatencyUpdated.connect (
		*this, invalidator (*this), [this] () { set_latency_label (); }, Guikit::UI::instance ());
	Latent::DisableSwitchChanged.connect (
		*this, invalidator (*this), [this] () { set_latency_label (); }, Guikit::UI::instance ());

	reset_button.set_sensitive (can_reset_all_parameters ());
}

// The panels are not managed by their expanders, so they are deleted here, and a deleted gtkmm
// widget leaves its container by itself. The browser goes before the window that may contain it.
// The connections must be dropped because PresetsChanged and DisableSwitchChanged are static and
// outlive this object.
PlugUIBase::~PlugUIBase ()
{
	_eq_gui.reset ();
	_stats_gui.reset ();
	_preset_browser.reset ();
	_latency_window.reset ();
	_preset_browser_window.reset ();
	drop_connections ();
}

// Null until the latency window has been opened for the first time.
LatencyGUI*
PlugUIBase::latency_gui () const
{
	return _latency_window ? &_latency_window->gui () : nullptr;
}

// The light shows the bypass, so it is normally the inverse of active (). Lit with an inactive
// insert, the two values differ and set_active (true) is sent; unlit with an active insert,
// set_active (false) is sent. The light itself is changed later, by processor_active_changed.
// Returning false lets the event go on to further handlers.
bool
PlugUIBase::bypass_button_release (GdkEventButton*)
{
	bool const lit = bypass_button.get_active ();
	/* a lit button enables; when the engine already agrees, the light is
	 * only behind and nothing is sent */
	if (insert && insert->active () != lit) {
		insert->set_active (lit);
	}
	return false;
}

void
PlugUIBase::processor_active_changed (boost::weak_ptr<Processor> wp)
{
	shared_ptr<Processor> p = wp.lock ();
	if (!p) {
		return;
	}
	bypass_button.set_active (!p->active ());
	set_latency_label ();
}

// A Gtk::Button holds a single child, so the old image has to come out before the other goes in.
// The explicit show () is needed because a newly added widget is not made visible by add ().
void
PlugUIBase::set_focus_image (Gtk::Image& img)
{
	if (Gtk::Widget* old = focus_button.get_child ()) {
		focus_button.remove ();
		(void) old;
	}
	focus_button.add (img);
	img.show ();
}

// The direction comes from Guikit::Keyboard and not from a flag kept here. Image and tip are
// changed before the signal goes out, which carries true when the plug-in is to receive the keys.
// Returning true ends the handling of the event.
bool
PlugUIBase::focus_toggled (GdkEventButton*)
{
	if (Guikit::Keyboard::some_magic_widget_has_focus ()) {
		Guikit::Keyboard::magic_widget_drop_focus ();
		set_focus_image (*_focus_out_image);
		focus_button.set_tooltip_text (focus_out_tip ());
		KeyboardFocusToggled (false); /* EMIT SIGNAL */
	} else {
		Guikit::Keyboard::magic_widget_grab_focus ();
		set_focus_image (*_focus_in_image);
		focus_button.set_tooltip_text (
			string_compose (_ ("Click to allow normal use of %1 keyboard shortcuts"), PROGRAM_NAME));
		KeyboardFocusToggled (true); /* EMIT SIGNAL */
	}
	return true;
}

// The pin window is reached through a proxy looked up by insert; when there is none, the click
// does nothing.
void
PlugUIBase::manage_pins ()
{
	if (!insert) {
		return;
	}
	PluginPinWindowProxy* proxy = PluginPinWindowProxy::find (insert);
	if (!proxy) {
		return;
	}
	proxy->get (true);
	proxy->present ();
	if (Gtk::Window* w = proxy->get (false)) {
		w->raise ();
	}
}

// One playing control refuses the reset for the whole plug-in: with ten controls and one in Play,
// the answer is false. Null entries are skipped, and an insert without controls gives true.
bool
PlugUIBase::can_reset_all_parameters () const
{
	if (!insert) {
		return false;
	}
	/* a control that plays its automation would be set back at once */
	for (shared_ptr<AutomationControl> const& c : insert->controls ()) {
		if (c && c->automation_state () == Play) {
			return false;
		}
	}
	return true;
}

// Tests again instead of relying on the button being greyed out, as the signal that greys it may
// still be waiting for the GUI thread. The test comes before the loop, so a refusal leaves every
// control untouched.
void
PlugUIBase::reset_plugin_parameters ()
{
	if (!can_reset_all_parameters ()) {
		return;
	}
	for (shared_ptr<AutomationControl> const& c : insert->controls ()) {
		if (c) {
			c->set_value (c->normal (), Kiln::Controllable::NoGroup);
		}
	}
}

void
PlugUIBase::automation_state_changed ()
{
	reset_button.set_sensitive (can_reset_all_parameters ());
}

// The global switch wins over the user's value, and that wins over the plug-in's own. With a user
// latency of 256 in force and a signal latency of 64, 256 samples are shown; with the switch on,
// 0. The session's sample rate is needed to turn the count into time.
void
PlugUIBase::set_latency_label ()
{
	if (!insert) {
		return;
	}
	samplecnt_t l = 0;
	if (Latent::_zero_latency) {
		l = 0;
	} else if (insert->user_latency_in_force ()) {
		l = insert->user_latency ();
	} else {
		l = insert->signal_latency ();
	}
	latency_button.set_text (
		SORREL_UI_UTILS::samples_as_time_string (l, (float) insert->session ().sample_rate (), true));
}

// get_toplevel () returns the topmost ancestor even if that is no window, for instance before the
// row is packed into one, hence the is_toplevel () test. Callers must expect null and then leave
// out the transient parent.
Gtk::Window*
PlugUIBase::toplevel_window () const
{
	Gtk::Widget* top = const_cast<SorrelWidgets::SorrelButton&> (bypass_button).get_toplevel ();
	return top && top->is_toplevel () ? dynamic_cast<Gtk::Window*> (top) : nullptr;
}

// The window is made on first use and kept, so its hide handler is connected only once. refresh ()
// runs at each opening, because the values may have changed while the window was closed. Without
// an audio engine, 1024 is passed as the cycle size.
void
PlugUIBase::latency_button_clicked ()
{
	if (!insert) {
		return;
	}
	if (!_latency_window) {
		AudioEngine* e = AudioEngine::instance ();
		_latency_window.reset (new LatencyWindow (insert, insert->session ().sample_rate (),
							  e ? e->samples_per_cycle () : 1024));
		_latency_window->set_keep_above (true);
		if (Gtk::Window* w = toplevel_window ()) {
			_latency_window->set_transient_for (*w);
		}
		/* the override is set there; the bar shows it once it closes */
		_latency_window->signal_hide ().connect (sigc::mem_fun (*this, &PlugUIBase::set_latency_label));
	}
	_latency_window->gui ().refresh ();
	_latency_window->show_all ();
}

// Whether x has a child tells if its content is in place, so a call that finds the two already
// agreeing does nothing. make runs on expanding; if it returns null, the expander stays open but
// empty, and the next opening tries again. start runs once the content is shown. stop runs on
// collapse, but only with hide_on_collapse set.
void
PlugUIBase::toggle_expander (Gtk::Expander& x, std::function<Gtk::Widget*()> make, std::function<void ()> start,
			     std::function<void ()> stop, bool hide_on_collapse)
{
	Gtk::Widget* child = x.get_child ();
	if (x.get_expanded () && !child) {
		Gtk::Widget* content = make ();
		if (!content) {
			return;
		}
		x.add (*content);
		x.show_all ();
		if (start) {
			start ();
		}
	} else if (!x.get_expanded () && child) {
		// The height has to be read before the child is hidden and removed. It is then taken off
		// the window, which would otherwise keep the empty space: a window 500 high with a panel
		// of 120 shrinks to 380. The lower bound of 1 is there because a window cannot be resized
		// to zero or less.
		int const h = child->get_height ();
		if (hide_on_collapse) {
			child->hide ();
			if (stop) {
				stop ();
			}
		}
		x.remove ();
		Gtk::Widget* top = x.get_toplevel ();
		Gtk::Window* win = top && top->is_toplevel () ? dynamic_cast<Gtk::Window*> (top) : nullptr;
		if (win) {
			int ww, wh;
			win->get_size (ww, wh);
			win->resize (ww, std::max (1, wh - h));
		}
	}
}

// The label is managed, so its removal on collapse deletes it, and each opening builds a new one
// from docs (). That is why nothing is hidden or stopped here. A plug-in without documentation
// gives null and no content.
void
PlugUIBase::toggle_description ()
{
	toggle_expander (
		description_expander,
		[this] () -> Gtk::Widget* {
			std::string const docs = plugin ? plugin->docs () : std::string ();
			if (docs.empty ()) {
				return nullptr;
			}
			Gtk::Label* l = Gtk::manage (new Gtk::Label (docs));
			l->set_line_wrap (true);
			l->set_line_wrap_mode (Pango::WRAP_WORD);
			return l;
		},
		nullptr, nullptr, false);
}

// The panel is made once and kept across collapses. The start and stop lambdas use _eq_gui without
// a test, which holds because toggle_expander calls start only after make returned a widget, and
// stop only when that widget was the child.
void
PlugUIBase::toggle_plugin_analysis ()
{
	toggle_expander (
		analysis_expander,
		[this] () -> Gtk::Widget* {
			if (!_eq_gui && insert) {
				_eq_gui.reset (new PluginEqGui (insert));
			}
			return _eq_gui.get ();
		},
		[this] () { _eq_gui->start_listening (); }, [this] () { _eq_gui->stop_listening (); }, true);
}

// Works as the analysis panel does: _stats_gui survives a collapse, but it updates only from
// expanding to collapsing, so a hidden panel costs no periodic work.
void
PlugUIBase::toggle_cpuload_display ()
{
	toggle_expander (
		cpuload_expander,
		[this] () -> Gtk::Widget* {
			if (!_stats_gui && insert) {
				_stats_gui.reset (new PluginLoadStatsGui (insert));
			}
			return _stats_gui.get ();
		},
		[this] () { _stats_gui->start_updating (); }, [this] () { _stats_gui->stop_updating (); }, true);
}

void
PlugUIBase::plugin_going_away ()
{
	/* what still runs for the insert stops before it is let go */
	if (_eq_gui) {
		_eq_gui->stop_listening ();
	}
	if (_stats_gui) {
		_stats_gui->stop_updating ();
	}
	// The panels themselves stay, as they may still sit in an open expander. From here on the null
	// tests elsewhere turn the row's actions into no-ops.
	insert.reset ();
	plugin.reset ();
}

/* presets */

void
PlugUIBase::update_preset_list ()
{
	std::vector<Plugin::PresetRecord> const presets =
		plugin ? plugin->get_presets () : std::vector<Plugin::PresetRecord> ();
	// While this is above zero, preset_selected returns at once, so rebuilding the menu cannot
	// load a preset. As a counter it lets blocks nest: an inner pair going from 1 to 2 and back
	// leaves the outer block in force.
	++preset_load_blocked;
	preset_dropdown.clear_items ();
	for (Plugin::PresetRecord const& r : presets) {
		// Each item binds its own copy of the record, so a later choice does not depend on the
		// local list.
		preset_dropdown.add_menu_elem (r.label,
					       sigc::bind (sigc::mem_fun (*this, &PlugUIBase::preset_selected), r));
	}
	/* the empty last item: no preset */
	preset_dropdown.add_menu_elem (
		"", sigc::bind (sigc::mem_fun (*this, &PlugUIBase::preset_selected), Plugin::PresetRecord ()));
	--preset_load_blocked;
}

void
PlugUIBase::preset_added_or_removed ()
{
	update_preset_list ();
	update_preset ();
}

void
PlugUIBase::preset_selected (Plugin::PresetRecord r)
{
	if (preset_load_blocked || !insert) {
		return;
	}
	/* the bar shows the result once the insert reports it */
	if (r.label.empty ()) {
		insert->clear_preset ();
	} else {
		insert->load_preset (r);
	}
}

void
PlugUIBase::update_preset ()
{
	Plugin::PresetRecord const last = insert ? insert->last_preset () : Plugin::PresetRecord ();
	// A record counts as loaded only if it is valid and has a URI; anything else is shown as
	// "(none)" and cannot be deleted.
	bool const loaded = last.valid && !last.uri.empty ();
	++preset_load_blocked;
	preset_dropdown.set_text (loaded ? last.label : _ ("(none)"));
	--preset_load_blocked;
	delete_button.set_sensitive (loaded && last.user);
	update_preset_modified ();
}

void
PlugUIBase::update_preset_modified ()
{
	Plugin::PresetRecord const last = insert ? insert->last_preset () : Plugin::PresetRecord ();
	bool const loaded = last.valid && !last.uri.empty ();
	bool const changed = loaded && insert->parameter_changed_since_last_preset ();
	set_modified_mark (changed ? "*" : "");
	// Saving needs both a change and a user preset. A factory preset with a moved control shows
	// the star, yet Save stays off, and Add is the way to keep the new values.
	save_button.set_sensitive (changed && last.user);
}

void
PlugUIBase::set_modified_mark (char const* mark)
{
	/* a label resizes on every new text, even the same one, and a resize
	 * while the window is shown again places it anew */
	if (preset_modified_label.get_text () != mark) {
		preset_modified_label.set_text (mark);
	}
}

// One valid preset with a description is enough; without a plug-in the answer is false.
bool
PlugUIBase::has_descriptive_presets () const
{
	if (!plugin) {
		return false;
	}
	for (Plugin::PresetRecord const& r : plugin->get_presets ()) {
		if (r.valid && !r.description.empty ()) {
			return true;
		}
	}
	return false;
}

// Any answer but Add, or an empty name, leaves the presets as they are. With the tick set, the
// preset of that name is removed before the new one is saved under it.
void
PlugUIBase::add_plugin_setting ()
{
	if (!plugin) {
		return;
	}
	NewPluginPresetDialog d (plugin, _ ("New Preset"));
	if (Gtk::Window* w = toplevel_window ()) {
		d.set_transient_for (*w);
	}
	if (d.run () != Gtk::RESPONSE_ACCEPT || d.name ().empty ()) {
		return;
	}
	if (d.replace ()) {
		plugin->remove_preset (d.name ());
	}
	add_preset (d.name ());
}

// Saving only yields a record; loading that record is what makes the insert report it through
// PresetLoaded, which in turn updates the row. False means that there was no insert or that the
// saved record was not valid.
bool
PlugUIBase::add_preset (std::string const& label)
{
	if (!insert) {
		return false;
	}
	Plugin::PresetRecord const r = insert->save_preset (label);
	if (!r.valid) {
		return false;
	}
	/* the new one is the current one */
	insert->load_preset (r);
	return true;
}

// Uses the label of the last loaded preset and goes through add_preset, so the preset is loaded
// again after saving. Factory presets are refused here too, not just by the greyed button.
bool
PlugUIBase::save_preset ()
{
	if (!insert) {
		return false;
	}
	Plugin::PresetRecord const last = insert->last_preset ();
	if (!last.valid || !last.user) {
		return false;
	}
	return add_preset (last.label);
}

// The insert knows which preset is current, but the plug-in removes it, by label, so both must
// still be there.
bool
PlugUIBase::delete_preset ()
{
	if (!insert || !plugin) {
		return false;
	}
	Plugin::PresetRecord const last = insert->last_preset ();
	if (!last.valid || !last.user) {
		return false;
	}
	return plugin->remove_preset (last.label);
}

// Takes ownership of b and deletes the browser held until now, so the caller must neither delete b
// nor have it managed by a container.
void
PlugUIBase::set_preset_browser (PluginPresetsUI* b)
{
	_preset_browser.reset (b);
}

void
PlugUIBase::browse_presets ()
{
	if (!insert) {
		return;
	}
	// A browser that has a parent although no window was made here has been placed elsewhere,
	// through set_preset_browser.
	if (_preset_browser && _preset_browser->get_parent () && !_preset_browser_window) {
		/* the editor shows it among its rows */
		return;
	}
	if (!_preset_browser_window) {
		_preset_browser_window.reset (new SorrelWindow (_ ("Select Preset")));
		_preset_browser_window->set_keep_above (true);
		if (Gtk::Window* w = toplevel_window ()) {
			_preset_browser_window->set_transient_for (*w);
		}
		// A browser that was set but never given a parent is replaced here. The new one stays
		// owned by _preset_browser; the window only contains it, and both are used again at the
		// next click.
		_preset_browser.reset (new PluginPresetsUI (insert));
		_preset_browser_window->add (*_preset_browser);
	}
	_preset_browser_window->show_all ();
	_preset_browser_window->present ();
}

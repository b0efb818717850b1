/*
 * Shows a route's processors as a list of rows and turns what is done to the rows back into
 * changes of the route. The route is the authority: edits go to it, and redisplay_processors
 * rebuilds the rows from its processor list, also in answer to its processors_changed signal.
 * Methods that remove processors set _redisplay_suspended meanwhile, so the rows are not rebuilt
 * halfway, and then redisplay once themselves. Paste and drops between boxes share
 * paste_processor_state, which works on XML copies of the processors' state.
 */
#include "processors/processor_box.h"

#include <algorithm>
#include <cstring>

#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>

#include "guikit/dndtreeview.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/string_convert.h"
#include "kiln/tsan_lock.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/meter.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port.h"
#include "sorrel/port_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/unknown_processor.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "processors/new_plugin_preset_dialog.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_entry_parts.h"
#include "processors/processor_window_proxy.h"
#include "strip/processor_selection.h"
#include "strip/strip_view.h"

using namespace SORREL;

namespace {

/* the manager's description of the plug-in an instance runs, if it has one */
std::shared_ptr<PluginInfo>
plugin_info_of (Plugin const& p)
{
	// LV2 plug-ins are looked up by their label and the rest by their number as text, each in its
	// own list. No match gives a null pointer, and the row then has no preset to drag.
	PluginManager& pm = PluginManager::instance ();
	bool const lv2 = p.type_name () == "lv2";
	std::string const uid = lv2 ? p.label () : std::to_string (p.unique_id ());
	for (auto const& pi : lv2 ? pm.lv2_plugin_info () : pm.ladspa_plugin_info ()) {
		if (pi->unique_id == uid) {
			return pi;
		}
	}
	return std::shared_ptr<PluginInfo> ();
}

/* whom an external send feeds: the one pretty name all its connections
 * share (a side chain's), else the bracketed part of its name */
std::string
send_target (Send const& s)
{
	if (s.remove_on_disconnect () && s.output () && AudioEngine::instance ()) {
		std::string target;
		bool differ = false;
		for (Port* port : s.output ()->ports ()) {
			std::vector<std::string> c;
			port->get_connections (c);
			for (std::string const& other : c) {
				std::string const pn = AudioEngine::instance ()->get_pretty_name_by_name (other);
				// Connections without a pretty name are passed over; they neither set the target
				// nor count as a difference.
				if (pn.empty ()) {
					continue;
				}
				if (target.empty ()) {
					target = pn;
				} else if (pn != target) {
					// Two different names mean there is no single target to show, so the result
					// falls through to the send's own name.
					differ = true;
				}
			}
		}
		if (!target.empty () && !differ) {
			return target;
		}
	}
	std::string const n = s.name ();
	std::string::size_type const open = n.find ('[');
	if (open == std::string::npos) {
		return n;
	}
	std::string::size_type const close = n.find (']', open + 1);
	// For "Send [Comp]" open is 5 and close is 10, so this takes 4 characters from position 6:
	// "Comp". With no closing bracket it takes the rest of the name.
	return n.substr (open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

bool
is_cuttable (boost::shared_ptr<Processor> const& p)
{
	// Decides what cut and copy put on the clipboard; other processors in the selection are
	// skipped there.
	return boost::dynamic_pointer_cast<PluginInsert> (p) || boost::dynamic_pointer_cast<Send> (p) ||
	       boost::dynamic_pointer_cast<Return> (p);
}

/* A pasted send, return or insert takes a name of its own: its ports are
 * named after it. */
std::string
fresh_io_name (Session const& s, std::string const& base)
{
	// Counts upwards until the session accepts a name: for the base "Send" it tries "Send 1", then
	// "Send 2". The number is appended even when the base itself would be free.
	for (uint32_t n = 1;; ++n) {
		std::string const name = string_compose ("%1 %2", base, n);
		if (s.routes ().io_name_is_legal (name)) {
			return name;
		}
	}
}

/* A new send, return or port insert of the route from a copy of another's
 * state, under a new id; null when it cannot take the state (its ports
 * cannot be made). */
boost::shared_ptr<Processor>
io_processor_from_state (Session& s, boost::shared_ptr<Route> const& r, XMLNode const& node, std::string const& type)
{
	// The caller has already put a fresh name into the node, and the ports are made under it.
	std::string name;
	node.get_property ("name", name);
	boost::shared_ptr<Processor> p;
	if (type == "send") {
		p = Send::create_external (s, r, name);
	} else if (type == "return") {
		p.reset (new Return (s, name, r->n_buffers ()));
	} else {
		p.reset (new PortInsert (s, name, r->n_buffers ()));
	}
	if (p->set_state (node, Kiln::Stateful::current_state_version) != 0) {
		return boost::shared_ptr<Processor> ();
	}
	// Comes after set_state so that an id read from the copied state cannot stay in use.
	p->reset_id ();
	return p;
}

bool
is_user_plugin (boost::shared_ptr<Processor> const& p)
{
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	return pi && !pi->is_channelstrip ();
}

std::list<Gtk::TargetEntry>
drop_targets ()
{
	std::list<Gtk::TargetEntry> t;
	// "processor" rows come from another processor box and end in object_drop; the two plug-in
	// targets come from tree views and end in plugin_drop.
	t.push_back (Gtk::TargetEntry ("processor", Gtk::TargetFlags (0), 0));
	t.push_back (Gtk::TargetEntry ("PluginInfoPtr", Gtk::TargetFlags (0), 0));
	t.push_back (Gtk::TargetEntry ("PluginFavoritePtr", Gtk::TargetFlags (0), 0));
	return t;
}

} // namespace

/* ProcessorEntry */

ProcessorEntry::ProcessorEntry (ProcessorBox* parent, boost::shared_ptr<Processor> p, Width w)
	: _button ()
	, _vbox (false, 0)
	, _position (PreFader)
	, _position_num (0)
	, _parent_box (parent)
	, _selectable (true)
	, _is_stub (false)
	, _processor (p)
	, _width (w)
{
	_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	_vbox.show ();
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && pi->is_channelstrip ()) {
		_button.set_elements (SorrelWidgets::SorrelButton::default_elements);
	} else {
		// Makes a click on the LED separate from a click on the name, so that switching the
		// processor does not also work as a press on the row. A channel strip gets the plain
		// elements and no such split.
		_button.set_distinct_led_click (true);
	}
	/* presses reach the list's handlers too: selection and the row's menu */
	_button.set_fallthrough_to_parent (true);
	// The LED does not flip the button itself: led_clicked asks the processor, and the button
	// follows when the change is reported.
	_button.set_led_left (true);
	_button.signal_led_clicked.connect (sigc::mem_fun (*this, &ProcessorEntry::led_clicked));
	_button.set_text (name (_width));
	if (boost::dynamic_pointer_cast<UnknownProcessor> (p)) {
		_button.set_elements (SorrelWidgets::SorrelButton::Element (_button.elements () &
									    ~SorrelWidgets::SorrelButton::Indicator));
		_is_stub = true;
	}
	if (boost::dynamic_pointer_cast<PeakMeter> (p)) {
		_button.set_elements (SorrelWidgets::SorrelButton::Element (_button.elements () &
									    ~SorrelWidgets::SorrelButton::Indicator));
	}
	// The drag item exists only for plug-ins the manager can describe; drag_data_get answers with
	// empty data without it.
	if (pi && pi->plugin ()) {
		if (std::shared_ptr<PluginInfo> info = plugin_info_of (*pi->plugin ())) {
			_preset_drag_item.reset (new PluginPreset (info));
		}
	}
	/* a long name ends in an ellipsis within the row */
	_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	// Pango measures in units of 1/1024 pixel, so a row 100 pixels wide gives a limit of 102400.
	// It is reset at each allocation because the strip can change width.
	_button.signal_size_allocate ().connect (
		[this] (Gtk::Allocation& a) { _button.set_layout_ellipsize_width (a.get_width () * PANGO_SCALE); });
	pack_widgets (pi);
	_button.set_active (p->active ());
	_button.show ();

	Guikit::UI* gui = Guikit::UI::instance ();
	// Passing the GUI as event loop makes the three handlers run in the GUI thread, wherever the
	// change was made, and the invalidator ties them to the life of this entry.
	p->ActiveChanged.connect (
		_active_watch, invalidator (*this), [this] (bool) { processor_active_changed (); }, gui);
	p->PropertyChanged.connect (
		_property_watch, invalidator (*this),
		[this] (Kiln::PropertyChange const& what) { processor_property_changed (what); }, gui);
	p->ConfigurationChanged.connect (
		_config_watch, invalidator (*this),
		[this] (ChanCount in, ChanCount out) { processor_configuration_changed (in, out); }, gui);
	setup_controls ();
	// Text and look both depend on _is_stub, so these calls come after it has been decided.
	setup_tooltip ();
	setup_visuals ();
}

ProcessorEntry::~ProcessorEntry ()
{
	// The entry owns its controls through raw pointers.
	for (Control* c : _controls) {
		delete c;
	}
}

// An external send reads ">" and its target, whereas an internal one keeps its own name. A plug-in
// running as several copies is starred: "Reverb" in two copies is "* Reverb" when wide.
std::string
ProcessorEntry::name (Width w) const
{
	boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (_processor);
	if (send && !boost::dynamic_pointer_cast<InternalSend> (send)) {
		std::string const t = send_target (*send);
		return ">" + (w == Wide ? t : Kiln::short_version (t, 5));
	}
	std::string n = _processor->name ();
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (_processor);
	bool const star = pi && pi->get_count () > 1 && !pi->is_channelstrip ();
	if (w == Wide) {
		return star ? "* " + n : n;
	}
	// Shortened before the star is added, so the star does not use up one of the 5 characters.
	n = Kiln::short_version (n, 5);
	return star ? "*" + n : n;
}

// Called by the box after the list is filled or reordered; until then an entry counts as pre-fader
// in row 0.
void
ProcessorEntry::set_position (Position p, uint32_t index)
{
	_position = p;
	_position_num = index;
	setup_visuals ();
}

void
ProcessorEntry::set_enum_width (Width w)
{
	_width = w;
	// The tooltip needs no update, as it is built from the wide name whatever the width.
	_button.set_text (name (_width));
}

void
ProcessorEntry::set_visual_state (Guikit::VisualState s, bool on)
{
	int v = _button.visual_state ();
	// States are bits, so one can change without touching the others: with v = 5, clearing s = 4
	// leaves 1.
	v = on ? (v | s) : (v & ~s);
	_button.set_visual_state (Guikit::VisualState (v));
}

// Picks the style name by the first rule that fits: stub, side chain send, feedback aux send, then
// position. The first three return early, so for them neither the position nor the font setting
// has an effect.
void
ProcessorEntry::setup_visuals ()
{
	if (_is_stub) {
		_button.set_name ("processor stub");
		return;
	}
	boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (_processor);
	if (send && send->remove_on_disconnect ()) {
		_button.set_name ("processor sidechain");
		return;
	}
	boost::shared_ptr<InternalSend> aux = boost::dynamic_pointer_cast<InternalSend> (_processor);
	if (aux && aux->allow_feedback ()) {
		_button.set_name ("processor auxfeedback");
		return;
	}
	_button.set_layout_font (
		SORREL_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_SmallFont ().to_string ()));
	switch (_position) {
	case Fader:
		_button.set_name ("processor fader");
		break;
	case PostFader:
		_button.set_name ("processor postfader");
		if (_inline_display) {
			_inline_display->set_name ("processor postfader");
		}
		break;
	case PreFader:
		_button.set_name ("processor prefader");
		if (_inline_display) {
			_inline_display->set_name ("processor prefader");
		}
		break;
	}
}

void
ProcessorEntry::setup_tooltip ()
{
	// The tooltip is set as markup, so names are escaped; a raw "&" or "<" in a plug-in name would
	// make the markup invalid.
	std::string const n = Glib::Markup::escape_text (name (Wide));
	std::string tip;
	if (_is_stub) {
		tip = string_compose (
			_ ("<b>%1</b>\nThe Plugin is not available on this system\nand has been replaced by a stub."),
			n);
	} else if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (_processor)) {
		// Collects the optional lines first, since the channel strip, own-editor and generic texts
		// all end with them.
		std::string suffix;
		if (_inline_display) {
			suffix = string_compose (_ ("\n%1+double-click to toggle inline-display"),
						 Guikit::Keyboard::modifier_name (Guikit::Keyboard::TertiaryModifier));
		}
		if (pi->get_count () > 1) {
			suffix += string_compose (_ ("\nThis plugin has been replicated %1 times."), pi->get_count ());
		}
		if (pi->is_channelstrip ()) {
			tip = string_compose (_ ("<b>Channelstrip %1</b>%2"), n, suffix);
		} else if (PluginUIWindow::has_own_editor (*pi)) {
			tip = string_compose (
				_ ("<b>%1</b>\nDouble-click to show GUI.\n%2+double-click to show generic GUI.%3"), n,
				Guikit::Keyboard::modifier_name (Guikit::Keyboard::SecondaryModifier), suffix);
		} else {
			tip = string_compose (_ ("<b>%1</b>\nDouble-click to show generic GUI.%2"), n, suffix);
		}
	} else if (boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (_processor);
		   send && !boost::dynamic_pointer_cast<InternalSend> (send)) {
		std::string const full = Glib::Markup::escape_text (send->name ());
		tip = send->remove_on_disconnect ()
			      ? string_compose (
					"<b>&gt; %1</b>\nThis (sidechain) send will be removed when disconnected.",
					full)
			      : string_compose ("<b>&gt; %1</b>", full);
	} else {
		tip = string_compose ("<b>%1</b>", n);
	}
	_button.set_tooltip_markup (tip);
}

// Sets the processor and leaves the button alone. The new state is the opposite of this row's, so
// with both modifiers held the visible processors all go to one state instead of each being
// flipped.
void
ProcessorEntry::led_clicked (GdkEventButton* ev)
{
	bool const all = Guikit::Keyboard::modifier_state_equals (
		ev->state, Guikit::Keyboard::PrimaryModifier | Guikit::Keyboard::TertiaryModifier);
	bool const on = !_button.get_active ();
	if (all && _parent_box->route ()) {
		_parent_box->route ()->all_visible_processors_active (on);
		// On the fader's row its own processor is set as well, in addition to what the route
		// switches.
		if (_position == Fader) {
			_processor->set_active (on);
		}
	} else {
		_processor->set_active (on);
	}
}

void
ProcessorEntry::processor_active_changed ()
{
	_button.set_active (_processor->active ());
}

// Renaming is the one property change a row shows; the text and the tooltip both carry the name.
void
ProcessorEntry::processor_property_changed (Kiln::PropertyChange const& what)
{
	if (!what.contains (SORREL::Properties::name)) {
		return;
	}
	_button.set_text (name (_width));
	setup_tooltip ();
}

void
ProcessorEntry::processor_configuration_changed (ChanCount, ChanCount)
{
	// The feeds are recomputed before the icons are queued, so that the drawing uses the new
	// channel counts.
	_parent_box->setup_routing_feeds ();
	_input_port_icon->queue_draw ();
	_output_port_icon->queue_draw ();
	_input_routing_icon->queue_draw ();
	_output_routing_icon->queue_draw ();
}

void
ProcessorEntry::hide_things ()
{
	for (Control* c : _controls) {
		c->hide_things ();
	}
}

// Answers a drag of a plug-in's preset by asking for a name in a modal dialog and saving the
// preset there and then. False means the request is for another kind of data; true means it was
// answered, possibly with empty data.
bool
ProcessorEntry::drag_data_get (Glib::RefPtr<Gdk::DragContext> const, Gtk::SelectionData& data)
{
	if (data.get_target () != "PluginPresetPtr") {
		return false;
	}
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (_processor);
	if (!_preset_drag_item || !pi || pi->is_channelstrip ()) {
		data.set (data.get_target (), 8, (guint8 const*) "", 0);
		return true;
	}
	bool const new_favourite =
		PluginManager::instance ().get_status (_preset_drag_item->_pip) != PluginManager::Favorite;
	// The drag item is reused from drag to drag, so the preset of an earlier one has to be marked
	// invalid first. It stays invalid for a favourite without a preset, an empty name or a failed
	// save.
	_preset_drag_item->_preset.valid = false;
	NewPluginPresetDialog d (pi->plugin (),
				 string_compose (_ ("New Favorite Preset for \"%1\""), _preset_drag_item->_pip->name),
				 new_favourite);
	switch (d.run ()) {
	case Gtk::RESPONSE_NO:
		/* a favourite without a preset */
		break;
	case Gtk::RESPONSE_ACCEPT:
		if (!d.name ().empty ()) {
			// An existing preset of that name is removed before saving, so the new one takes its
			// place.
			if (d.replace () && pi->plugin ()) {
				pi->plugin ()->remove_preset (d.name ());
			}
			Plugin::PresetRecord const r = pi->save_preset (d.name ());
			if (!r.uri.empty ()) {
				_preset_drag_item->_preset.uri = r.uri;
				_preset_drag_item->_preset.label = r.label;
				_preset_drag_item->_preset.user = r.user;
				_preset_drag_item->_preset.valid = r.valid;
			}
		}
		break;
	default:
		// Zero bytes tell the receiver that nothing was chosen: the dialog was cancelled or
		// closed.
		data.set (data.get_target (), 8, (guint8 const*) "", 0);
		return true;
	}
	// What travels is the smart pointer's own bytes, not the preset and not a counted reference.
	// They mean something only inside this process and while this entry still holds the item.
	guint8 bytes[sizeof (_preset_drag_item)];
	std::memcpy (bytes, (void const*) &_preset_drag_item, sizeof (_preset_drag_item));
	data.set (data.get_target (), 8, bytes, sizeof (bytes));
	return true;
}

namespace {

/* LADSPA plug-ins are told apart by their number, LV2 ones by their URI */
std::string
plugin_id_text (Plugin const& p)
{
	return p.type_name () == "lv2" ? p.label () : std::to_string (p.unique_id ());
}

} // namespace

bool
ProcessorEntry::can_copy_state (Guikit::DnDVBoxChild* o) const
{
	// Rows of other kinds and stubs are refused, as a stub has no plug-in whose settings could be
	// shared.
	ProcessorEntry* other = dynamic_cast<ProcessorEntry*> (o);
	if (!other || _is_stub || other->_is_stub) {
		return false;
	}
	boost::shared_ptr<PluginInsert> a = boost::dynamic_pointer_cast<PluginInsert> (_processor);
	boost::shared_ptr<PluginInsert> b = boost::dynamic_pointer_cast<PluginInsert> (other->_processor);
	// Ids are compared only within one plug-in type, because a number and a URI come from
	// different naming schemes.
	if (!a || !b || a->type () != b->type () || !a->plugin () || !b->plugin ()) {
		return false;
	}
	std::string const ia = plugin_id_text (*a->plugin ());
	std::string const ib = plugin_id_text (*b->plugin ());
	/* the stages of one channel strip family share their settings */
	if (a->strip_kind () == 1 && b->strip_kind () == 1 &&
	    std::atoi (ia.c_str ()) % 4 == std::atoi (ib.c_str ()) % 4) {
		return true;
	}
	return ia == ib;
}

PluginInsertProcessorEntry::PluginInsertProcessorEntry (ProcessorBox* parent, boost::shared_ptr<PluginInsert> p,
							Width w)
	: ProcessorEntry (parent, p, w)
	, _plugin_insert (p)
{
	// Pin changes have a signal of their own, besides the configuration signal the base class
	// listens to.
	p->PluginConfigChanged.connect (
		_iomap_connections, invalidator (*this), [this] () { iomap_changed (); }, Guikit::UI::instance ());
}

PluginInsertProcessorEntry::~PluginInsertProcessorEntry ()
{
	// Dropped before the base class part is destroyed, since iomap_changed uses the box pointer
	// and icons held there.
	_iomap_connections.drop_connections ();
}

// Only the routing icons are redrawn: a pin change rewires the channels, while the port icons are
// left to processor_configuration_changed.
void
PluginInsertProcessorEntry::iomap_changed ()
{
	_parent_box->setup_routing_feeds ();
	_input_routing_icon->queue_draw ();
	_output_routing_icon->queue_draw ();
}

void
PluginInsertProcessorEntry::hide_things ()
{
	ProcessorEntry::hide_things ();
}

/* ProcessorBox */

ProcessorBox* ProcessorBox::_current_processor_box = 0;

ProcessorBox::ProcessorBox (Session* s, boost::function<PluginSelector*()> get_plugin_selector,
			    ProcessorSelection& clipboard, StripView* parent_strip, bool owned_by_mixer_window)
	: SessionHandlePtr (s)
	, _parent_strip (parent_strip)
	, _owned_by_mixer_window (owned_by_mixer_window)
	, _ab_forward (true)
	, _plugin_selector_getter (get_plugin_selector)
	, _insert_position (-1)
	, _processor_clipboard (clipboard)
	, _display (drop_targets ())
	, _width (Wide)
	, _redisplay_suspended (false)
	, _context_menu (0)
{
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	/* the style file gives its scroll bar no steppers: they would make a
	 * strip's least height half as much again as a short list needs */
	_scroller.set_name ("ProcessorScroller");
	_scroller.add (_display);
	pack_start (_scroller, true, true);

	/* the key dispatch finds the box's keys from the focused list box */
	_display.set_data ("sorrel-bindings", bindings);
	_display.set_can_focus (true);
	_display.set_name ("ProcessorList");
	// object_drop reads this back from the source list to find the box a row was dragged from,
	// which must then delete the moved processors.
	_display.set_data ("processorbox", this);
	// At least 48 pixels wide, so the list can shrink with a narrow strip; -1 leaves the height to
	// the content.
	_display.set_size_request (48, -1);
	_display.set_column_spacing (0);

	_display.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &ProcessorBox::enter_notify), false);
	_display.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &ProcessorBox::leave_notify), false);
	_display.child_button_pressed.connect (sigc::mem_fun (*this, &ProcessorBox::processor_button_press_event));
	_display.child_button_released.connect (sigc::mem_fun (*this, &ProcessorBox::processor_button_release_event));
	// Moves within the list arrive as order_changed, rows from another box through
	// dropped_from_box, and tree view drags through dropped_from_outside.
	_display.order_changed.connect (sigc::mem_fun (*this, &ProcessorBox::reordered));
	_display.dropped_from_box.connect (sigc::mem_fun (*this, &ProcessorBox::object_drop));
	_display.dropped_from_outside.connect (sigc::mem_fun (*this, &ProcessorBox::plugin_drop));

	_scroller.show ();
	_display.show ();

	// A box may stand without a strip, in which case no row is marked as the active delivery.
	if (_parent_strip) {
		_parent_strip->DeliveryChanged.connect (
			_strip_connections, invalidator (*this),
			[this] (boost::weak_ptr<Delivery> d) { mixer_strip_delivery_changed (d); },
			Guikit::UI::instance ());
	}

	_display.set_tooltip_text (_ ("Double-click to select plugins.\nRight-click to show menu"));
}

ProcessorBox::~ProcessorBox ()
{
	// The static pointer would otherwise go on pointing at a destroyed box.
	if (_current_processor_box == this) {
		_current_processor_box = 0;
	}
	_route_connections.drop_connections ();
	_strip_connections.drop_connections ();
}

void
ProcessorBox::set_route (boost::shared_ptr<Route> r)
{
	if (r == _route) {
		return;
	}
	// Disconnected before the switch, so that signals of the old route cannot act on the rows of
	// the new one.
	_route_connections.drop_connections ();
	// route_going_away leaves redisplay suspended; without this the box would stay empty for its
	// next route.
	_redisplay_suspended = false;
	_route = r;
	if (r) {
		Guikit::UI* gui = Guikit::UI::instance ();
		r->processors_changed.connect (
			_route_connections, invalidator (*this), [this] () { redisplay_processors (); }, gui);
		r->DropReferences.connect (
			_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
		r->NameChanged.connect (
			_route_connections, invalidator (*this), [this] () { route_name_changed (); }, gui);
	}
	redisplay_processors ();
}

void
ProcessorBox::route_going_away ()
{
	// Set before the rows go, so that a processors_changed signal still to come does not rebuild
	// them. The route reference is released last, after the entries that hold its processors have
	// left the list.
	_redisplay_suspended = true;
	_display.remove_all_children ();
	_route.reset ();
}

void
ProcessorBox::route_name_changed ()
{
	/* only windows that exist are retitled; none is built for it */
	for (ProcessorEntry* e : _display.children ()) {
		boost::shared_ptr<Processor> const p = e->processor ();
		Gtk::Window* w = p ? get_processor_ui (p) : 0;
		if (!w) {
			continue;
		}
		if (boost::dynamic_pointer_cast<Send> (p)) {
			w->set_title (p->name ());
		} else if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
			w->set_title (generate_processor_title (pi, _route));
		}
	}
}

// Rebuilds the list from nothing instead of patching it. A null route just leaves it empty.
void
ProcessorBox::redisplay_processors ()
{
	if (_redisplay_suspended) {
		return;
	}
	_display.remove_all_children ();
	if (!_route) {
		return;
	}
	_route->foreach_processor ([this] (boost::weak_ptr<Processor> p) { add_processor_to_display (p); });
	// Done once at the end, because pre- or post-fader can only be judged with the list complete.
	setup_entry_positions ();
}

void
ProcessorBox::add_processor_to_display (boost::weak_ptr<Processor> w)
{
	// The processor may have gone since the weak pointer was taken; such a one is simply left out.
	boost::shared_ptr<Processor> p = w.lock ();
	if (!p) {
		return;
	}
	/* hidden ones too: the engine may ask for their editors */
	maybe_add_processor_to_ui_list (w);
	maybe_add_processor_pin_mgr (w);
	if (!p->display_to_user ()) {
		return;
	}
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	ProcessorEntry* e =
		pi ? new PluginInsertProcessorEntry (this, pi, _width) : new ProcessorEntry (this, p, _width);
	/* sends and inserts are the user's too: renamed, cut and deleted like plug-ins */
	e->set_selectable (boost::dynamic_pointer_cast<UnknownProcessor> (p) || (pi && !pi->is_channelstrip ()) ||
			   boost::dynamic_pointer_cast<Send> (p) || boost::dynamic_pointer_cast<PortInsert> (p) ||
			   boost::dynamic_pointer_cast<Return> (p));
	// A user's plug-in can be dragged as a preset as well as a row. The other entries offer the
	// row alone.
	std::list<Gtk::TargetEntry> targets;
	if (pi && !pi->is_channelstrip ()) {
		targets.push_back (Gtk::TargetEntry ("PluginPresetPtr"));
	}
	targets.push_back (Gtk::TargetEntry ("processor"));
	_display.add_child (e, targets);
	// Restores which controls the row had showing. Stored state may be absent, and then the entry
	// keeps its defaults.
	if (XMLNode* st = entry_gui_object_state (e)) {
		e->set_control_state (st);
		update_gui_object_state (e);
	}
}

void
ProcessorBox::setup_entry_positions ()
{
	if (!_route) {
		return;
	}
	/* the strip's gain stage is the fader, hidden but in the chain */
	boost::shared_ptr<Processor> const fader = _route->strip_processor ("plugin_pan_amp_sum");
	// The route's full list is used and not the rows, since the fader itself may be hidden and
	// have no row to compare with.
	ProcessorList const pl = _route->processors ();
	ProcessorList::const_iterator const f = std::find (pl.begin (), pl.end (), fader);
	uint32_t n = 0;
	for (ProcessorEntry* e : _display.children ()) {
		ProcessorList::const_iterator const i = std::find (pl.begin (), pl.end (), e->processor ());
		// With the chain EQ, fader, Comp the fader is at 1, so EQ at 0 is pre-fader and Comp at 2
		// is post-fader. If the gain stage or the row's processor is not in the list, the row
		// stays pre-fader.
		ProcessorEntry::Position pos = ProcessorEntry::PreFader;
		if (e->processor () == fader) {
			pos = ProcessorEntry::Fader;
		} else if (f != pl.end () && i != pl.end () &&
			   std::distance (pl.begin (), i) > std::distance (pl.begin (), f)) {
			pos = ProcessorEntry::PostFader;
		}
		// The index counts rows, so hidden processors leave no gaps in it.
		e->set_position (pos, n++);
	}
	setup_routing_feeds ();
}

void
ProcessorBox::set_width (Width w)
{
	if (w == _width) {
		return;
	}
	// Stored besides being passed on, because entries made by a later redisplay take their width
	// from here.
	_width = w;
	for (ProcessorEntry* e : _display.children ()) {
		e->set_enum_width (w);
	}
	queue_resize ();
}

void
ProcessorBox::hide_things ()
{
	for (ProcessorEntry* e : _display.children ()) {
		e->hide_things ();
	}
}

// Gives the window only if one has been built already; the false asks the proxy not to make one.
// Callers must expect null.
Gtk::Window*
ProcessorBox::get_processor_ui (boost::shared_ptr<Processor> p) const
{
	ProcessorWindowProxy* wp = find_window_proxy (p);
	return wp ? wp->get (false) : 0;
}

void
ProcessorBox::mixer_strip_delivery_changed (boost::weak_ptr<Delivery> w)
{
	if (w.expired ()) {
		return;
	}
	ProcessorEntry* active = 0;
	for (ProcessorEntry* e : _display.children ()) {
		/* the same object: the same owner */
		boost::shared_ptr<Processor> const p = e->processor ();
		// Compares ownership without locking the weak pointer, which also works between the
		// Delivery and Processor pointer types.
		if (!w.owner_before (p) && !p.owner_before (w)) {
			active = e;
			break;
		}
	}
	// With no matching row this passes null, so no row remains marked.
	_display.set_active_child (active);
}

bool
ProcessorBox::enter_notify (GdkEventCrossing*)
{
	// Keys act on the box under the pointer: the list takes the focus, and its bindings are found
	// from there. The box stays the current one after the pointer leaves, until another is entered
	// or this one is destroyed.
	_display.grab_focus ();
	_current_processor_box = this;
	return false;
}

bool
ProcessorBox::leave_notify (GdkEventCrossing* ev)
{
	// The pointer has merely moved into a child widget and is still over the list, so the focus is
	// kept.
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	Gtk::Widget* top = get_toplevel ();
	if (top && top->is_toplevel ()) {
		if (Gtk::Window* win = dynamic_cast<Gtk::Window*> (top)) {
			win->unset_focus ();
		}
	}
	return false;
}

bool
ProcessorBox::processor_button_press_event (GdkEventButton* ev, ProcessorEntry* child)
{
	/* the first rule that matches decides */
	boost::shared_ptr<Processor> p = child ? child->processor () : boost::shared_ptr<Processor> ();
	bool const double_click = ev->button == 1 && ev->type == GDK_2BUTTON_PRESS;
	// Set only when there is a child, so the rule below can use child without testing it.
	boost::shared_ptr<PluginInsert> const pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && pi->plugin () && pi->plugin ()->has_inline_display () && double_click &&
	    Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		child->toggle_inline_display_visibility ();
		return true;
	}
	if (p && (double_click || Guikit::Keyboard::is_edit_event (ev))) {
		if (processor_can_be_edited (p)) {
			if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::SecondaryModifier)) {
				generic_edit_processor (p);
			} else {
				edit_processor (p);
			}
		}
		// Consumed even when the processor has no editor, so the double-click does not fall
		// through to the selection below.
		return true;
	}
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		if (_route) {
			show_processor_menu (ev->time);
		}
		return true;
	}
	if (!child && double_click && _route) {
		/* new plug-ins go where the last context menu pointed */
		show_plugin_manager ();
		return false;
	}
	// Reports a plain press on a row that is selected by now; the event still goes on, so that a
	// drag can start.
	if (p && ev->button == 1 && _display.is_child_selected (child)) {
		processor_selected (p); /* EMIT SIGNAL */
	}
	return false;
}

bool
ProcessorBox::processor_button_release_event (GdkEventButton* ev, ProcessorEntry* child)
{
	boost::shared_ptr<Processor> p = child ? child->processor () : boost::shared_ptr<Processor> ();
	if (!p) {
		return false;
	}
	if (Guikit::Keyboard::is_delete_event (ev)) {
		/* deleted after this click's handling, which the row is in */
		boost::weak_ptr<Processor> wp (p);
		Glib::signal_idle ().connect (
			sigc::bind (sigc::mem_fun (*this, &ProcessorBox::idle_delete_processor), wp),
			Glib::PRIORITY_DEFAULT_IDLE);
	} else if (Guikit::Keyboard::is_button2_event (ev)) {
		// A channel strip is not switched by a middle click, while plug-ins, sends and the rest
		// are.
		if (!boost::dynamic_pointer_cast<PluginInsert> (p) ||
		    !boost::dynamic_pointer_cast<PluginInsert> (p)->is_channelstrip ()) {
			p->set_active (!p->active ());
		}
	}
	return false;
}

// Appends to the list it is given without clearing it, so callers pass an empty one.
void
ProcessorBox::get_selected_processors (ProcessorList& pl) const
{
	for (ProcessorEntry* e : _display.selection (true)) {
		if (e->processor ()) {
			pl.push_back (e->processor ());
		}
	}
}

bool
ProcessorBox::stub_processor_selected () const
{
	ProcessorList pl;
	get_selected_processors (pl);
	for (auto const& p : pl) {
		if (boost::dynamic_pointer_cast<UnknownProcessor> (p)) {
			return true;
		}
	}
	return false;
}

bool
ProcessorBox::can_cut () const
{
	ProcessorList pl;
	get_selected_processors (pl);
	// One cuttable processor in the selection is enough, because the cut itself leaves the others
	// out.
	return std::any_of (pl.begin (), pl.end (), is_cuttable);
}

void
ProcessorBox::select_all_processors ()
{
	_display.select_all_children ();
}

void
ProcessorBox::deselect_all_processors ()
{
	_display.deselect_all_children ();
}

// Acts on the rows selected at the moment of the call. False comes back only for a delete with
// nothing selected, so the caller can tell that it had no effect.
bool
ProcessorBox::processor_operation (ProcessorOperation op)
{
	ProcessorList targets;
	get_selected_processors (targets);
	switch (op) {
	case OperationCut:
		cut_processors (targets);
		break;
	case OperationCopy:
		copy_processors (targets);
		break;
	case OperationPaste: {
		// A paste goes before the first selected row, or else to the place the context menu
		// recorded in _insert_position. Without either it is passed on with no position.
		boost::shared_ptr<Processor> before;
		if (!targets.empty ()) {
			before = targets.front ();
		} else if (_insert_position >= 0 && _route) {
			before = _route->before_processor_for_index (_insert_position);
		}
		if (before) {
			paste_processors (before);
		} else {
			paste_processors ();
		}
		break;
	}
	case OperationDelete:
		if (targets.empty ()) {
			return false;
		}
		delete_processors (targets);
		break;
	case OperationSelectAll:
		_display.select_all_children ();
		break;
	case OperationSelectNone:
		_display.deselect_all_children ();
		break;
	case OperationToggleActive:
		// Each plug-in is flipped on its own, so a selection with one on and one off ends with one
		// off and one on. Channel strips, sends and hidden processors are not touched.
		for (auto const& p : targets) {
			if (p->display_to_user () && is_user_plugin (p)) {
				p->set_active (!p->active ());
			}
		}
		break;
	case OperationAB:
		if (_route) {
			_route->ab_plugins (_ab_forward);
		}
		// The direction alternates from call to call, so a second A/B undoes the first.
		_ab_forward = !_ab_forward;
		break;
	}
	return true;
}

void
ProcessorBox::copy_processors (ProcessorList const& pl)
{
	if (pl.empty ()) {
		return;
	}
	XMLNode* node = new XMLNode ("copy");
	for (auto const& p : pl) {
		if (is_cuttable (p)) {
			// get_state hands over a new node that the caller owns, and the nocopy call passes it
			// on to the parent without another copy.
			node->add_child_nocopy (p->get_state ());
		}
	}
	// The clipboard takes over the node. If nothing in the selection could be copied it receives
	// an empty one, which paste_processors ignores.
	_processor_clipboard.set (node);
}

void
ProcessorBox::cut_processors (ProcessorList const& pl)
{
	if (pl.empty () || !_route) {
		return;
	}
	XMLNode* node = new XMLNode ("cut");
	ProcessorList cut;
	// Keeps the route's change signal from rebuilding the rows while the selection is being worked
	// through.
	_redisplay_suspended = true;
	for (auto const& p : pl) {
		if (is_cuttable (p)) {
			if (Gtk::Window* w = get_processor_ui (p)) {
				w->hide ();
			}
			// The state is taken while the processor is still in the route, before
			// remove_processors takes it out.
			node->add_child_nocopy (p->get_state ());
			cut.push_back (p);
		}
	}
	// On failure the clipboard has not taken the node, so it is freed here and the earlier
	// clipboard content stays.
	if (_route->remove_processors (cut) != 0) {
		delete node;
		_redisplay_suspended = false;
		return;
	}
	_processor_clipboard.set (node);
	_redisplay_suspended = false;
	redisplay_processors ();
}

void
ProcessorBox::delete_processors (ProcessorList const& pl)
{
	if (pl.empty ()) {
		return;
	}
	delete_dragged_processors (pl);
}

// Used for a plain delete and for the source side of a move. Unlike cut it does not filter by
// kind, and it leaves the clipboard alone.
void
ProcessorBox::delete_dragged_processors (ProcessorList const& pl)
{
	_redisplay_suspended = true;
	if (_route) {
		for (auto const& p : pl) {
			if (Gtk::Window* w = get_processor_ui (p)) {
				w->hide ();
			}
			_route->remove_processor (p, 0, true);
		}
	}
	_redisplay_suspended = false;
	redisplay_processors ();
}

// Runs from the idle queue, so both the processor and the route may have gone since the click. The
// false at the end removes the idle source after one run.
bool
ProcessorBox::idle_delete_processor (boost::weak_ptr<Processor> wp)
{
	boost::shared_ptr<Processor> p = wp.lock ();
	if (p && _route) {
		_redisplay_suspended = true;
		_route->remove_processor (p, 0, true);
		_redisplay_suspended = false;
		redisplay_processors ();
	}
	return false;
}

void
ProcessorBox::paste_processors ()
{
	paste_processors (boost::shared_ptr<Processor> ());
}

void
ProcessorBox::paste_processors (boost::shared_ptr<Processor> before)
{
	XMLNode const* node = _processor_clipboard.processors ();
	// The clipboard node is only read, so the same content can be pasted again.
	if (!node || node->children ().empty ()) {
		return;
	}
	paste_processor_state (node->children (), before);
}

void
ProcessorBox::paste_processor_state (XMLNodeList const& nodes, boost::shared_ptr<Processor> before)
{
	// Creates new processors from the state nodes and adds them to the route in a single call.
	// Nodes that cannot be pasted here are skipped one by one, while a refused send, return or
	// port insert state stops the whole paste.
	if (nodes.empty () || !_route || !_session) {
		return;
	}
	ProcessorList copies;
	for (XMLNode const* n : nodes) {
		std::string type;
		n->get_property ("type", type);
		if (type == "meter" || type == "main-outs" || type == "amp" || type == "intreturn") {
			/* the route's own stages */
			continue;
		}
		std::string role;
		if (type == "intsend" && (!n->get_property ("role", role) || role != "Aux")) {
			/* a mix-bus slot's send belongs to its slot */
			continue;
		}
		// The changes below are made to a private copy, because the node belongs to the clipboard
		// or to the row being dropped.
		XMLNode copy (*n);
		/* processors nested in a plug-in's state are not the plug-in's to bring */
		copy.remove_nodes_and_delete ("Processor");
		if (type == "send" || type == "return" || type == "port") {
			std::string name;
			copy.get_property ("name", name);
			copy.set_property ("name", fresh_io_name (*_session, name));
		}
		if (type == "intsend") {
			// Without a stored target bus stays null, and the send is then skipped like one whose
			// bus no longer exists.
			std::string target;
			boost::shared_ptr<Route> bus = copy.get_property ("target", target)
							       ? _session->routes ().route_by_id (Kiln::ID (target))
							       : boost::shared_ptr<Route> ();
			/* one aux send per bus, and none into itself or a track */
			if (!bus || bus == _route || bus->is_track () || _route->aux_send_for (*bus)) {
				continue;
			}
		}
		boost::shared_ptr<Processor> p;
		bool const io = type == "send" || type == "return" || type == "port";
		try {
			// While this is on, ids read from state are replaced by new ones, so a copy cannot
			// share an id with its original. It holds for the whole thread, so both the normal and
			// the exception path have to turn it off; later state loading would otherwise lose its
			// ids too.
			Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
			p = io ? io_processor_from_state (*_session, _route, copy, type)
			       : _route->processor_from_state (copy, Kiln::Stateful::current_state_version);
			Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
		} catch (std::exception const&) {
			Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
			Kiln::error << _ ("plugin insert constructor failed") << endmsg;
			// A plug-in that cannot be made is logged and left out, and the remaining nodes still
			// get their turn.
			continue;
		}
		if (io && !p) {
			/* a refused state ends the paste: none of it is added */
			return;
		}
		if (p) {
			copies.push_back (p);
		}
	}
	if (copies.empty ()) {
		return;
	}
	// Given as one list, so the I/O configuration is judged with all the copies in place, and one
	// failure brings up one message.
	if (_route->add_processors (copies, before) != 0) {
		report_failure (paste_failed_text ());
	}
}

const char*
ProcessorBox::paste_failed_text ()
{
	return _ ("Copying the set of processors on the clipboard failed,\n"
		  "probably because the I/O configuration of the plugins\n"
		  "could not match the configuration of this track.");
}

const char*
ProcessorBox::drop_failed_text ()
{
	return _ ("Processor Drag/Drop failed. Probably because\n"
		  "the I/O configuration of the plugins could\n"
		  "not match the configuration of this track.");
}

void
ProcessorBox::report_failure (const char* text)
{
	// The text is shown as plain text, not markup, and the call blocks until the user answers.
	Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

boost::shared_ptr<Processor>
ProcessorBox::find_drop_position (ProcessorEntry* position)
{
	// Null means the drop was not on a row, and it is handed on as no position. A row without a
	// processor stands for the top of the list.
	if (!position) {
		return boost::shared_ptr<Processor> ();
	}
	if (position->processor ()) {
		return position->processor ();
	}
	std::list<ProcessorEntry*> c = _display.children ();
	return c.empty () ? boost::shared_ptr<Processor> () : c.front ()->processor ();
}

boost::shared_ptr<PluginInsert>
ProcessorBox::make_insert (std::shared_ptr<PluginPreset> const& ppp)
{
	boost::shared_ptr<PluginInsert> pi;
	// Null is the answer for everything that prevents an insert, a drag row without plug-in data
	// included, so callers need just one test.
	if (!ppp || !ppp->_pip || !_session || !_route) {
		return pi;
	}
	try {
		/* the plug-in's shared tables are made while no block runs */
		Kiln::TsanLock pl (_session->engine ().process_lock ());
		pi.reset (new PluginInsert (*_session, ppp->_pip->name,
					    PluginInsert::factory_for (*ppp->_pip, (double) _session->sample_rate ()),
					    _route->n_channels ()));
	} catch (std::exception const& e) {
		/* skipped; the others still come */
		Kiln::warning << "Cannot add \"" << ppp->_pip->name << "\" to \"" << _route->name ()
			      << "\": " << e.what () << endmsg;
		return boost::shared_ptr<PluginInsert> ();
	}
	// The process lock was released at the end of the try block, so the preset loads without
	// holding up audio processing. The insert takes over the control values only after a
	// successful load.
	if (ppp->_preset.valid && pi->plugin ()->load_preset (ppp->_preset)) {
		pi->take_plugin_controls ();
	}
	// With the setting off, the insert keeps the active state it was built with.
	if (Config->get_new_plugins_active ()) {
		pi->set_active (true);
	}
	return pi;
}

void
ProcessorBox::_drop_plugin (Gtk::SelectionData const&, ProcessorList& pl)
{
	// The selection data is not used: the rows are read from the tree view recorded in the static
	// drag data, which works because source and target are in the same process.
	Guikit::DnDTreeViewBase::DragData const& dd = Guikit::DnDTreeViewBase::drag_data;
	if (!dd.source || dd.data_column < 0) {
		return;
	}
	for (Gtk::TreeModel::Path const& path : dd.source->get_selection ()->get_selected_rows ()) {
		std::shared_ptr<PluginInfo> info;
		dd.source->get_model ()->get_iter (path)->get_value (dd.data_column, info);
		if (boost::shared_ptr<PluginInsert> pi = make_insert (std::make_shared<PluginPreset> (info))) {
			pl.push_back (pi);
		}
	}
}

void
ProcessorBox::_drop_plugin_preset (Gtk::SelectionData const&, ProcessorList& pl)
{
	Guikit::DnDTreeViewBase::DragData const& dd = Guikit::DnDTreeViewBase::drag_data;
	if (!dd.source || dd.data_column < 0) {
		return;
	}
	for (Gtk::TreeModel::Path const& path : dd.source->get_selection ()->get_selected_rows ()) {
		std::shared_ptr<PluginPreset> ppp;
		dd.source->get_model ()->get_iter (path)->get_value (dd.data_column, ppp);
		// A row without a preset gives a null pointer here, which make_insert turns into a null
		// insert.
		if (boost::shared_ptr<PluginInsert> pi = make_insert (ppp)) {
			pl.push_back (pi);
		}
	}
}

void
ProcessorBox::plugin_drop (Gtk::SelectionData const& data, ProcessorEntry* position,
			   Glib::RefPtr<Gdk::DragContext> const&)
{
	if (!_session || !_route) {
		return;
	}
	// Looked up before the inserts are made, and the same for all of them, so the dropped group
	// stays together in the order of the source's rows.
	boost::shared_ptr<Processor> before = find_drop_position (position);
	ProcessorList pl;
	if (data.get_target () == "PluginInfoPtr") {
		_drop_plugin (data, pl);
	} else if (data.get_target () == "PluginFavoritePtr") {
		_drop_plugin_preset (data, pl);
	} else {
		return;
	}
	Route::ProcessorStreams err;
	// The whole drop is added in one call, and a refusal is reported once.
	if (_route->add_processors (pl, before, &err) != 0) {
		report_failure (drop_failed_text ());
	}
}

void
ProcessorBox::object_drop (Guikit::DnDVBox<ProcessorEntry>* source, ProcessorEntry* position,
			   Glib::RefPtr<Gdk::DragContext> const& context)
{
	if (!source || !_route) {
		return;
	}
	if (context->get_selected_action () == Gdk::ACTION_LINK) {
		/* onto a row of the same plug-in: it takes the dragged one's settings */
		std::list<ProcessorEntry*> sel = source->selection (false);
		// With several rows selected, or none, the row actually under the drag is the one whose
		// settings are taken.
		ProcessorEntry* other = sel.size () == 1 ? sel.front () : source->dragged_child ();
		if (!other || !position || !other->can_copy_state (position)) {
			return;
		}
		copy_plugin_state (other->processor (),
				   boost::dynamic_pointer_cast<PluginInsert> (position->processor ()));
		return;
	}
	// Pasting one at a time before the same row keeps the order: A and then B, both before X,
	// gives A, B, X.
	boost::shared_ptr<Processor> before = find_drop_position (position);
	ProcessorList pl;
	for (ProcessorEntry* e : source->selection (true)) {
		/* a port insert's ports are its own: it is not dragged along */
		if (e->processor () && !boost::dynamic_pointer_cast<UnknownProcessor> (e->processor ()) &&
		    !boost::dynamic_pointer_cast<PortInsert> (e->processor ())) {
			pl.push_back (e->processor ());
		}
	}
	for (auto const& p : pl) {
		// The state is owned here. The list below only borrows the pointer, and the paste works on
		// a copy, so freeing it after each round does no harm.
		std::unique_ptr<XMLNode> state (&p->get_state ());
		paste_processor_state (XMLNodeList (1, state.get ()), before);
	}
	if (context->get_suggested_action () == Gdk::ACTION_MOVE) {
		// The source box has to do the removal, as the processors belong to its route and their
		// rows to its list.
		if (ProcessorBox* other = (ProcessorBox*) source->get_data ("processorbox")) {
			other->delete_dragged_processors (pl);
		}
	}
}

void
ProcessorBox::copy_plugin_state (boost::shared_ptr<Processor> from, boost::shared_ptr<PluginInsert> target)
{
	if (!from || !target) {
		return;
	}
	// Saved as text before set_state, because loading the state with regenerated ids gives the
	// target another one.
	std::string const id = target->id ().to_s ();
	std::unique_ptr<XMLNode> state (&from->get_state ());
	if (target->strip_kind () == 1) {
		/* a strip stage keeps its own name, pins and routing */
		state->set_property ("ignore-name", true);
		// Pin maps are stored per copy of the plug-in: a count of 2 removes InputMap-0,
		// OutputMap-0, InputMap-1 and OutputMap-1. What is not in the state cannot overwrite the
		// target's own maps.
		for (uint32_t n = 0; n < target->get_count (); ++n) {
			state->remove_nodes_and_delete (string_compose ("InputMap-%1", n));
			state->remove_nodes_and_delete (string_compose ("OutputMap-%1", n));
		}
		for (char const* c :
		     { "ConfiguredInput", "ConfiguredOutput", "CustomSinks", "PresetOutput", "ThruMap" }) {
			state->remove_nodes_and_delete (c);
		}
	}
	state->remove_nodes_and_delete ("Processor");
	Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
	target->set_state (*state, Kiln::Stateful::loading_state_version);
	Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
	/* the target stays the processor it was (while ids regenerate,
	 * set_id would make a new one) */
	target->set_id (id);
}

void
ProcessorBox::reordered ()
{
	// The route takes the new order first, because setup_entry_positions reads the route's list to
	// find what lies after the fader.
	compute_processor_sort_keys ();
	setup_entry_positions ();
}

void
ProcessorBox::compute_processor_sort_keys ()
{
	if (!_route) {
		return;
	}
	// Only processors with a row are listed. Hidden ones are not part of the order handed to the
	// route.
	ProcessorList pl;
	for (ProcessorEntry* e : _display.children ()) {
		if (e->processor ()) {
			pl.push_back (e->processor ());
		}
	}
	// After a refusal the rows still show the order the user tried, until the idle call redisplays
	// them from the route.
	if (_route->reorder_processors (pl) != 0) {
		/* not from inside the list's own drag handler */
		Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &ProcessorBox::report_failed_reorder),
						   Glib::PRIORITY_DEFAULT_IDLE);
	}
}

void
ProcessorBox::report_failed_reorder ()
{
	// The true order is put back before the dialog, so the list behind it matches the route while
	// the message is read.
	redisplay_processors ();
	run_plugin_io_dialog (_ ("You cannot reorder these plugins/sends/inserts\n"
				 "in that way because the inputs and\n"
				 "outputs will not work correctly."),
			      12);
}

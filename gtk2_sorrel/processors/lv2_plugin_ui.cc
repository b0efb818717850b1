/*
 * Finds the editor library of an LV2 plug-in, instantiates it through suil and keeps it in step
 * with the insert. start either embeds the editor's widget below the button bar or shows the
 * editor's own window, and then sets timers going. update sends port values that differ from
 * _sent, the last value sent per port, and update_timeout passes on the plug-in's messages. The
 * editor calls back through static functions whose controller argument is this object. pause, stop
 * and a closing editor end the traffic, and free_instance is where the instance and its host are
 * released.
 */
#include "processors/lv2_plugin_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <suil/suil.h>

#include <glibmm/fileutils.h>

#include "guikit/gtk_ui.h"
#include "kiln/error.h"
#include "sorrel/automation_control.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "config/timers.h"

using namespace SORREL;

namespace {

/* the editor found for a plug-in: its URI, kind, bundle and library */
struct EditorInfo {
	std::string ui, type, bundle, binary;
	bool resizable = true;
	bool external = false; // a window of its own
	// Decides the editor's life: one of this kind is freed when it is hidden or closes during its
	// run call, while the older external kind is kept after a hide and shown again.
	bool kx = false;       // of the extension's own kind
};

/* an editor that asks the host, even optionally, to keep its size */
bool
keeps_its_size (LilvWorld* w, LilvNode const* ui)
{
	bool keeps = false;
	LilvNode* required = lilv_new_uri (w, LV2_CORE__requiredFeature);
	LilvNode* optional = lilv_new_uri (w, LV2_CORE__optionalFeature);
	for (char const* f : { LV2_UI__noUserResize, LV2_UI__fixedSize }) {
		LilvNode* feature = lilv_new_uri (w, f);
		// Once one query says yes the others are skipped, but the loop goes on so that each
		// feature node is freed.
		keeps = keeps || lilv_world_ask (w, ui, required, feature) || lilv_world_ask (w, ui, optional, feature);
		lilv_node_free (feature);
	}
	lilv_node_free (optional);
	lilv_node_free (required);
	return keeps;
}

LilvWorld*
world ()
{
	// Loaded on the first call and kept from then on, so plug-ins installed later are not seen by
	// this world. The plug-in records found in it stay valid because it is not freed here.
	static LilvWorld* w = nullptr;
	if (!w) {
		w = lilv_world_new ();
		lilv_world_load_all (w);
	}
	return w;
}

bool find_editor_of (LilvWorld*, LilvUIs*, LilvNode* host_type, EditorInfo&);

bool
find_editor (std::string const& plugin_uri, EditorInfo& out)
{
	LilvWorld* w = world ();
	LilvNode* uri = lilv_new_uri (w, plugin_uri.c_str ());
	LilvPlugin const* p = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w), uri);
	// The node served only the lookup; the plug-in found belongs to the world and outlives it.
	lilv_node_free (uri);
	if (!p) {
		return false;
	}
	bool found = false;
	LilvUIs* uis = lilv_plugin_get_uis (p);
	/* an editor the window can hold, else one with a window of its own */
	for (char const* host_uri : { LV2_UI__GtkUI, MZ_LV2_EXTERNAL_UI__Widget, MZ_LV2_UI__external }) {
		LilvNode* host_type = lilv_new_uri (w, host_uri);
		found = find_editor_of (w, uis, host_type, out);
		lilv_node_free (host_type);
		if (found) {
			// Set after the search, because find_editor_of assigns the whole record and so puts
			// both flags back to false.
			out.external = strcmp (host_uri, LV2_UI__GtkUI) != 0;
			out.kx = strcmp (host_uri, MZ_LV2_EXTERNAL_UI__Widget) == 0;
			break;
		}
	}
	lilv_uis_free (uis);
	return found;
}

bool
find_editor_of (LilvWorld* w, LilvUIs* uis, LilvNode* host_type, EditorInfo& out)
{
	bool found = false;
	LILV_FOREACH (uis, i, uis)
	{
		LilvUI const* ui = lilv_uis_get (uis, i);
		LilvNode const* type = nullptr;
		if (!lilv_ui_is_supported (ui, suil_ui_supported, host_type, &type) || !type) {
			continue;
		}
		// The parse gives null for a URI that is not a local file, hence the test of both paths
		// before the library is looked for.
		char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
		char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
		/* an editor whose library is not on this system is none the plug-in
		 * has here: its window is the generic editor */
		if (bundle && binary && Glib::file_test (binary, Glib::FILE_TEST_IS_REGULAR)) {
			// The record takes copies of all the strings, since the parsed paths are freed just
			// below and the list of editors by the caller.
			out = { lilv_node_as_uri (lilv_ui_get_uri (ui)), lilv_node_as_uri (type), bundle, binary,
				!keeps_its_size (w, lilv_ui_get_uri (ui)) };
			found = true;
		}
		lilv_free (bundle);
		lilv_free (binary);
		if (found) {
			break;
		}
	}
	return found;
}

LV2_URID
map_uri (LV2_URID_Map_Handle, char const* uri)
{
	return LV2Plugin::urid (uri);
}

char const*
unmap_urid (LV2_URID_Unmap_Handle, LV2_URID u)
{
	/* the map keeps its strings for the program's life */
	static thread_local std::string s;
	s = LV2Plugin::unurid (u);
	return s.c_str ();
}

} // namespace

LV2PluginUI::LV2PluginUI (boost::shared_ptr<PluginInsert> pi)
	: PlugUIBase (pi)
	, _insert (pi)
{
	button_bar.set_spacing (6);
	button_bar.set_border_width (6);
	/* packed from the end: read from the left the bar is Pinout, the
	 * mark, the presets, Add, Save, Delete, the browser, Reset, Bypass and
	 * the focus button */
	button_bar.pack_end (focus_button, false, false);
	button_bar.pack_end (bypass_button, false, false, 4);
	if (!pi->controls ().empty ()) {
		button_bar.pack_end (reset_button, false, false, 4);
	}
	if (has_descriptive_presets ()) {
		button_bar.pack_end (preset_browser_button, false, false);
	}
	button_bar.pack_end (delete_button, false, false);
	button_bar.pack_end (save_button, false, false);
	button_bar.pack_end (add_button, false, false);
	button_bar.pack_end (preset_dropdown, false, false);
	button_bar.pack_end (preset_modified_label, false, false);
	button_bar.pack_end (pinout_button, false, false);
	pack_start (button_bar, false, false);
	button_bar.show_all ();
	/* a preset may set a control to the value it had, which the editor
	 * may show otherwise still */
	pi->PresetLoaded.connect (
		*this, invalidator (*this), [this] () { queue_port_update (); }, Guikit::UI::instance ());
}

void
LV2PluginUI::queue_port_update ()
{
	// NaN is unequal to every number, so the next update sends each control port again. Without an
	// editor started yet the list is empty and nothing happens.
	std::fill (_sent.begin (), _sent.end (), NAN);
}

bool
LV2PluginUI::package (Gtk::Window& w)
{
	w.signal_map_event ().connect (sigc::mem_fun (*this, &LV2PluginUI::start_updating), false);
	w.signal_unmap_event ().connect (sigc::mem_fun (*this, &LV2PluginUI::stop_updating), false);
	return false;
}

bool
LV2PluginUI::start_updating (GdkEventAny*)
{
	// The timer test keeps a second map event, or a start that already set the timer, from making
	// update run twice per tick.
	if (_instance && !_timer.connected ()) {
		update ();
		_timer = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update));
	}
	return false;
}

bool
LV2PluginUI::stop_updating (GdkEventAny*)
{
	pause ();
	return false;
}

// Returns true only when there is an embedded editor for the window to show; a failed start gives
// false as well.
bool
LV2PluginUI::on_window_show (std::string const& title)
{
	/* an editor with a window of its own leaves the host's unshown */
	return start (title) && !external ();
}

void
LV2PluginUI::on_window_hide ()
{
	// An embedded editor is freed here and made anew on the next show. For an external one pause
	// decides by its kind.
	if (_instance && !_external) {
		stop ();
	} else {
		pause ();
	}
}

void
LV2PluginUI::grab_focus ()
{
	if (_widget) {
		gtk_widget_grab_focus (static_cast<GtkWidget*> (_widget));
	}
}

LV2PluginUI::~LV2PluginUI ()
{
	stop ();
}

bool
LV2PluginUI::has_editor (PluginInsert const& pi)
{
	EditorInfo e;
	// The label of an LV2 plug-in serves as its URI in the lookup. The cast comes first, so other
	// kinds of plug-in are not searched for.
	return dynamic_cast<LV2Plugin*> (pi.plugin ().get ()) && find_editor (pi.plugin ()->label (), e);
}

LV2Plugin*
LV2PluginUI::lv2_first () const
{
	return dynamic_cast<LV2Plugin*> (_insert->plugin ().get ());
}

bool
LV2PluginUI::external () const
{
	EditorInfo e;
	return find_editor (_insert->plugin ()->label (), e) && e.external;
}

bool
LV2PluginUI::resizable ()
{
	EditorInfo e;
	// Without an editor of its own there is nothing to hold to a fixed size, so the answer is
	// true.
	return !find_editor (_insert->plugin ()->label (), e) || e.resizable;
}

bool
LV2PluginUI::configure_handler (GdkEventConfigure*)
{
	std::cout << "CONFIGURE" << std::endl;
	return false;
}

bool
LV2PluginUI::start (std::string const& title)
{
	if (_instance && _external) {
		if (_external_ui) {
			return show_external ();
		}
		/* it closed itself and was kept: a new one, with this title */
		free_instance ();
	}
	if (_instance) {
		if (!_timer.connected ()) {
			update ();
			_timer = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update));
		}
		// Tested apart from the value timer, which start_updating may have restarted by itself.
		if (!_message_timer.connected () && lv2_first ()->has_message_output ()) {
			_message_timer =
				Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update_timeout));
		}
		return true;
	}
	LV2Plugin* lv2 = dynamic_cast<LV2Plugin*> (_insert->plugin ().get ());
	EditorInfo e;
	if (!lv2 || !find_editor (lv2->label (), e)) {
		Kiln::error << "\"" << _insert->name () << "\" has no editor of its own that can be shown here"
			    << endmsg;
		return false;
	}
	// Static, so the structures the editor gets pointers to outlive any instance. The handles are
	// null because the callbacks use the map that belongs to LV2Plugin and need no object.
	static LV2_URID_Map map = { nullptr, map_uri };
	static LV2_URID_Unmap unmap = { nullptr, unmap_urid };
	static LV2_Feature const map_f = { LV2_URID__map, &map };
	static LV2_Feature const unmap_f = { LV2_URID__unmap, &unmap };
	/* the editor's look follows the program's: read when the editor is made */
	_bg = (int32_t) LV2Plugin::_ui_background_color;
	_fg = (int32_t) LV2Plugin::_ui_foreground_color;
	_scale = LV2Plugin::_ui_scale_factor;
	LV2_URID const atom_int = map_uri (nullptr, LV2_ATOM__Int);
	LV2_URID const atom_float = map_uri (nullptr, LV2_ATOM__Float);
	auto option = [] (char const* key, uint32_t size, LV2_URID type, void const* value) {
		return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map_uri (nullptr, key), size, type, value };
	};
	// Each option holds a pointer to its value, which is why the colours and the scale are kept in
	// members and not in locals. The zeroed last entry ends the list.
	_options[0] = option (LV2_UI__backgroundColor, sizeof (int32_t), atom_int, &_bg);
	_options[1] = option (LV2_UI__foregroundColor, sizeof (int32_t), atom_int, &_fg);
	_options[2] = option (LV2_UI__scaleFactor, sizeof (float), atom_float, &_scale);
	_options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
	_options_feature = { LV2_OPTIONS__options, _options };
	_features[0] = &map_f;
	_features[1] = &unmap_f;
	_features[2] = &_options_feature;
	// The null ends the list for an embedded editor. An external one overwrites it with its two
	// host features and ends the list at index 5, so the array needs six places.
	_features[3] = nullptr;
	_external = e.external;
	_external_kx = e.kx;
	if (e.external) {
		// The host record keeps a bare pointer to this text, so the title is copied into a member.
		// It may be replaced only when no instance is using it, which is why a closed editor is
		// freed before a new start gets here.
		_external_title = title;
		_external_host = { &LV2PluginUI::on_external_ui_closed, _external_title.c_str () };
		_external_ui_host_feature = { MZ_LV2_EXTERNAL_UI__Host, &_external_host };
		_external_ui_feature = { MZ_LV2_UI__external, &_external_host };
		_features[3] = &_external_ui_host_feature;
		_features[4] = &_external_ui_feature;
		_features[5] = nullptr;
	}
	/* the first instance answers the editor's messages */
	if (lv2->has_message_output ()) {
		lv2->enable_ui_emission ();
	}
	_host = suil_host_new (&LV2PluginUI::write_from_ui, &LV2PluginUI::port_index, nullptr, nullptr);
	suil_host_set_touch_func (_host, &LV2PluginUI::touch);
	// An external editor is asked for in its own type, so suil has nothing to wrap; an embedded
	// one is asked for as a GTK widget, whatever toolkit it was written in. Passing this as the
	// controller is what lets the static callbacks find their object.
	_instance =
		suil_instance_new (_host, this, e.external ? e.type.c_str () : LV2_UI__GtkUI, lv2->label ().c_str (),
				   e.ui.c_str (), e.type.c_str (), e.bundle.c_str (), e.binary.c_str (), _features);
	if (!_instance) {
		Kiln::error << _ ("failed to instantiate LV2 GUI") << endmsg;
		// Leaves neither host nor instance behind, so a later start begins afresh.
		suil_host_free (_host);
		_host = nullptr;
		return false;
	}
	// One NaN per port makes the first update send every value the insert has.
	_sent.assign (_insert->plugin ()->port_count (), NAN);
	if (e.external) {
		_external_ui = static_cast<MZ_LV2_External_UI_Widget*> (suil_instance_get_widget (_instance));
		if (!_external_ui || !_external_ui->run || !_external_ui->show || !_external_ui->hide) {
			Kiln::error << _ ("failed to get LV2 UI widget") << endmsg;
			// Cleared before stop, which would otherwise call hide on a record that may lack it.
			_external_ui = nullptr;
			stop ();
			return false;
		}
		return show_external ();
	}
	GtkWidget* w = static_cast<GtkWidget*> (suil_instance_get_widget (_instance));
	if (!w) {
		Kiln::error << _ ("failed to get LV2 UI widget") << endmsg;
		stop ();
		return false;
	}
	if (LV2UI_Idle_Interface const* idle = static_cast<LV2UI_Idle_Interface const*> (
		    suil_instance_extension_data (_instance, LV2_UI__idleInterface))) {
		// Only embedded editors get here; external ones are driven by their run operation instead.
		_idle = idle->idle;
		_idle_handle = suil_instance_get_handle (_instance);
	}
	/* ours until the instance is freed, whatever the box does with it */
	g_object_ref (w);
	_widget = w;
	/* so that the window can hand it the keys */
	gtk_widget_set_can_focus (w, TRUE);
	pack_start (*Glib::wrap (w), true, true);
	show_all ();
	/* every value once, then what changes */
	update ();
	_timer = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update));
	if (lv2->has_message_output ()) {
		_message_timer = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update_timeout));
	}
	return true;
}

bool
LV2PluginUI::show_external ()
{
	// Assigning a new connection does not disconnect the old one. Without these two lines, showing
	// an editor that is already running would leave its former timers ticking beside the new ones.
	_timer.disconnect ();
	_message_timer.disconnect ();
	_external_ui->show (_external_ui);
	_timer = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update));
	if (lv2_first ()->has_message_output ()) {
		_message_timer = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update_timeout));
	}
	return true;
}

void
LV2PluginUI::pause ()
{
	_timer.disconnect ();
	_message_timer.disconnect ();
	if (_external_ui) {
		_external_ui->hide (_external_ui);
		// The pointer is cleared before the instance that owns the record is freed. The older kind
		// keeps both, and the next start only shows it again.
		if (_external_kx) {
			_external_ui = nullptr;
			free_instance ();
		}
	}
}

// May be called from inside the editor's own run, so it only stops the timer and clears the
// pointer; freeing the instance here would pull the code away from under its caller. update frees
// it after run has returned, or the next start does.
void
LV2PluginUI::on_external_ui_closed (void* controller)
{
	LV2PluginUI* self = static_cast<LV2PluginUI*> (controller);
	self->_timer.disconnect ();
	self->_external_ui = nullptr;
}

void
LV2PluginUI::stop ()
{
	_timer.disconnect ();
	_message_timer.disconnect ();
	if (_external_ui && _external_kx) {
		_external_ui->hide (_external_ui);
	}
	_external_ui = nullptr;
	free_instance ();
}

void
LV2PluginUI::free_instance ()
{
	_message_timer.disconnect ();
	if (_instance) {
		// The editor's widget leaves the box before the instance goes, while the button bar stays
		// for the next editor. The list of children is a copy, so removing while walking it is
		// fine.
		for (Gtk::Widget* c : get_children ()) {
			if (c != &button_bar) {
				remove (*c);
			}
		}
		suil_instance_free (_instance);
		_instance = nullptr;
		if (_widget) {
			// Drops the reference taken in start, and only after the instance is freed, so the
			// widget exists until then.
			g_object_unref (G_OBJECT (_widget));
			_widget = nullptr;
		}
	}
	// The host comes after the instance, which calls back through it. Both pointers are cleared,
	// so calling this twice does no harm.
	if (_host) {
		suil_host_free (_host);
		_host = nullptr;
	}
	_idle = nullptr;
	_idle_handle = nullptr;
}

void
LV2PluginUI::update ()
{
	if (_external_ui) {
		_external_ui->run (_external_ui);
		// The pointer is read again because run may have called on_external_ui_closed, which
		// clears it.
		if (_external_kx && !_external_ui) {
			/* it closed itself: gone with this tick */
			_timer.disconnect ();
			free_instance ();
			return;
		}
	}
	if (!_instance) {
		return;
	}
	for (uint32_t p = 0; p < _sent.size (); ++p) {
		double v;
		// Inputs are looked up first, then outputs such as meters; ports that have neither, audio
		// ports for example, are passed over.
		if (boost::shared_ptr<AutomationControl> c = _insert->control (p)) {
			v = c->get_value ();
		} else if (boost::shared_ptr<ReadOnlyControl> o = _insert->control_output (p)) {
			v = o->get_value ();
		} else {
			continue;
		}
		// Compared as the float that is sent. A control at 0.1 held as a double differs from 0.1
		// as a float, so comparing the double would send the same value on every tick.
		const float f = (float) v;
		if (f != _sent[p]) {
			_sent[p] = f;
			suil_instance_port_event (_instance, p, sizeof (float), 0, &f);
		}
	}
	if (_idle && _idle (_idle_handle) != 0) {
		/* the editor closed itself */
		_idle = nullptr;
	}
}

void
LV2PluginUI::update_timeout ()
{
	if (LV2Plugin* lv2 = lv2_first ()) {
		/* the first instance may be a new one since the editor was made */
		lv2->enable_ui_emission ();
		lv2->emit_to_ui (this, &LV2PluginUI::write_to_ui);
	}
}

// The way from the plug-in to the editor. emit_to_ui is given this object as the controller, and a
// message that finds no instance is dropped.
void
LV2PluginUI::write_to_ui (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	LV2PluginUI* self = static_cast<LV2PluginUI*> (controller);
	if (self->_instance) {
		suil_instance_port_event (self->_instance, port, size, format, buffer);
	}
}

void
LV2PluginUI::write_from_ui (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	LV2PluginUI* self = static_cast<LV2PluginUI*> (controller);
	// Taken from the same map that the editor gets through map_uri, so the two numbers agree.
	static uint32_t const event_transfer = LV2Plugin::urid (LV2_ATOM__eventTransfer);
	if (format == event_transfer) {
		/* every replicated instance hears it */
		for (uint32_t i = 0; i < self->_insert->get_count (); ++i) {
			if (LV2Plugin* lv2 = dynamic_cast<LV2Plugin*> (self->_insert->plugin (i).get ())) {
				lv2->write_from_ui (port, format, size, buffer);
			}
		}
		return;
	}
	// Format 0 is a plain float for a control port; anything of another format or size is ignored.
	if (format != 0 || size != sizeof (float) || !buffer) {
		return;
	}
	float v;
	// Copied out because the buffer comes as untyped bytes with no promise of alignment.
	memcpy (&v, buffer, sizeof (v));
	if (boost::shared_ptr<AutomationControl> c = self->_insert->control (port)) {
		c->set_value (v, Kiln::Controllable::NoGroup);
		/* the value the control settled on goes back on the next tick,
		 * even when it is the one last sent: the editor may hold another */
		if (port < self->_sent.size ()) {
			// Say 4 was sent last, the editor moves to 3.7 and the control settles on 4 again:
			// without the NaN, 4 would equal 4 and the editor would go on showing 3.7. The index
			// is checked because an editor may write while it is being made, before start has
			// sized the list.
			self->_sent[port] = NAN;
		}
	}
}

// Brackets the user's hold on a widget: start_touch when it is grabbed and stop_touch when it is
// let go, each at the transport's position at that moment. Ports without a control are ignored.
void
LV2PluginUI::touch (void* controller, uint32_t port, bool grabbed)
{
	LV2PluginUI* self = static_cast<LV2PluginUI*> (controller);
	boost::shared_ptr<AutomationControl> c = self->_insert->control (port);
	if (!c) {
		return;
	}
	samplepos_t const now = self->_insert->session ().transport ().transport_sample ();
	if (grabbed) {
		c->start_touch (now);
	} else {
		c->stop_touch (now);
	}
}

uint32_t
LV2PluginUI::port_index (void* controller, char const* symbol)
{
	LV2PluginUI* self = static_cast<LV2PluginUI*> (controller);
	const int p = self->_insert->plugin ()->port_by_name (symbol ? symbol : "");
	// A negative number means that the plug-in has no port of that name. It is turned into the LV2
	// constant, since the return type is unsigned.
	return p < 0 ? LV2UI_INVALID_PORT_INDEX : (uint32_t) p;
}

/*
 * Builds a window around one plug-in editor and passes showing, hiding, keys and program
 * activation on to it. The constructor tries the plug-in's own editor by type and falls back to
 * the generic one, so _editor is set once construction succeeds. When the insert announces that it
 * is going away, the editor stops updating but stays in place until the window is destroyed. The
 * keyboard-focus flag, switched by the editor's signal, decides where key events end up.
 */
#include "processors/plugin_ui_window.h"

#include <algorithm>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_insert.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/utils.h"
#include "processors/generic_plugin_ui.h"
#include "processors/lv2_plugin_ui.h"

using boost::shared_ptr;
using namespace SORREL;

PluginUIWindow::PluginUIWindow (shared_ptr<PluginInsert> pi, bool scrollable, bool use_own_editor)
	: SorrelWindow (std::string ())
	, _insert (pi)
	, _own_editor_asked (use_own_editor)
	, _editor (nullptr)
	, _visible_before_deactivation (false)
	, _keyboard_focus_on (false)
	, _deactivation_x (-1)
	, _deactivation_y (-1)
{
	bool have_gui = false;
	if (use_own_editor && has_own_editor (*pi)) {
		switch (pi->type ()) {
		case PluginInsert::AudioUnit:
			have_gui = create_audiounit_editor (pi);
			break;
		case PluginInsert::LADSPA:
			// Only logs: have_gui stays false, so the generic editor is built below. The default
			// case and the Audio Unit and Mac VST creators throw instead, and no window comes into
			// being.
			Kiln::error << _ ("Eh? LADSPA plugins don't have editors!") << endmsg;
			break;
		case PluginInsert::LV2:
			have_gui = create_lv2_editor (pi);
			break;
		case PluginInsert::Windows_VST:
			have_gui = create_windows_vst_editor (pi);
			break;
		case PluginInsert::LXVST:
			have_gui = create_lxvst_editor (pi);
			break;
		case PluginInsert::MacVST:
			have_gui = create_mac_vst_editor (pi);
			break;
		default:
			Kiln::error << string_compose (_ ("unknown type of editor-supplying plugin (note: no VST "
							  "support in this version of %1)"),
						       PROGRAM_NAME)
				    << endmsg;
			throw failed_constructor ();
		}
	}
	// Reached when no own editor was asked for or available, and also for the two VST types whose
	// creators simply return false.
	if (!have_gui) {
		GenericPluginUI* g = new GenericPluginUI (pi, scrollable);
		_editor = g;
		g->KeyboardFocusToggled.connect (sigc::mem_fun (*this, &PluginUIWindow::keyboard_focused));
		add (*g);
		g->show_all ();
		set_wmclass ("sorrel_plugin_editor", PROGRAM_NAME);
		// Ties the generic editor's periodic updates to the window being on screen. The false
		// argument puts these handlers ahead of the window's default one, so that one cannot end
		// the emission before they run.
		signal_map_event ().connect (sigc::mem_fun (*g, &GenericPluginUI::start_updating), false);
		signal_unmap_event ().connect (sigc::mem_fun (*g, &GenericPluginUI::stop_updating), false);
	}
	set_name ("PluginEditor");
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	/* the window outlives its insert until its proxy deletes it */
	pi->DropReferences.connect (
		_drop_connection, invalidator (*this), [this] () { plugin_going_away (); }, Guikit::UI::instance ());

	int h = _editor->get_preferred_height ();
	int const w = _editor->get_preferred_width ();
	// The cap holds for scrollable windows alone: a preferred height of 900 opens at 600 when
	// scrollable and at 900 otherwise, since cut-off content could not be reached without
	// scrolling.
	if (scrollable && h > 600) {
		h = 600;
	}
	set_border_width (0);
	/* -1 on both sides asks nothing of the window */
	if (w >= 0 || h >= 0) {
		set_default_size (w, h);
	}
	set_resizable (_editor->resizable ());
}

PluginUIWindow::~PluginUIWindow ()
{
	// The window owns the editor through a raw pointer, so this is the place where it is freed.
	delete _editor;
	_drop_connection.disconnect ();
}

bool
PluginUIWindow::create_lv2_editor (shared_ptr<PluginInsert> pi)
{
	// Checked before anything is allocated, so the throw leaves no half-built editor behind.
	if (!boost::dynamic_pointer_cast<LV2Plugin> (pi->plugin ())) {
		Kiln::error << _ ("create_lv2_editor called on non-LV2 plugin") << endmsg;
		throw failed_constructor ();
	}
	LV2PluginUI* e = new LV2PluginUI (pi);
	_editor = e;
	add (*e);
	e->package (*this);
	e->KeyboardFocusToggled.connect (sigc::mem_fun (*this, &PluginUIWindow::keyboard_focused));
	/* before the window's own handler, which ends the emission */
	signal_configure_event ().connect (sigc::mem_fun (*e, &LV2PluginUI::configure_handler), false);
	return true;
}

bool
PluginUIWindow::create_audiounit_editor (shared_ptr<PluginInsert>)
{
	/* no Audio Unit editor host on this platform */
	Kiln::error << string_compose (_ ("unknown type of editor-supplying plugin (note: no AudioUnit support in this "
					  "version of %1)"),
				       PROGRAM_NAME)
		    << endmsg;
	throw failed_constructor ();
}

bool
PluginUIWindow::create_mac_vst_editor (shared_ptr<PluginInsert>)
{
	/* the engine has no Mac VST plug-ins here, so the cast always fails */
	Kiln::error << string_compose (_ ("unknown type of editor-supplying plugin (note: no MacVST support in this "
					  "version of %1)"),
				       PROGRAM_NAME)
		    << endmsg;
	throw failed_constructor ();
}

bool
PluginUIWindow::has_own_editor (PluginInsert const& pi)
{
	return LV2PluginUI::has_editor (pi);
}

LV2PluginUI*
PluginUIWindow::own_editor () const
{
	return dynamic_cast<LV2PluginUI*> (_editor);
}

GenericPluginUI*
PluginUIWindow::generic_editor () const
{
	return dynamic_cast<GenericPluginUI*> (_editor);
}

// Keeps a copy of the title besides setting it, because on_show hands it to the editor.
void
PluginUIWindow::set_title (std::string const& title)
{
	Gtk::Window::set_title (title);
	_window_title = title;
}

// Leaves _editor in place, so later calls on the window still find one. The null stands in for the
// event that stop_updating receives when it runs as an unmap handler.
void
PluginUIWindow::plugin_going_away ()
{
	if (_editor) {
		_editor->stop_updating (nullptr);
	}
	_drop_connection.disconnect ();
	_going_away = true;
}

// Refreshes the preset list before the current preset, so the selection is made against an
// up-to-date list. The base class call comes last because it is what makes the window visible.
void
PluginUIWindow::on_show ()
{
	set_role ("plugin_ui");
	if (_editor) {
		_editor->update_preset_list ();
		_editor->update_preset ();
		/* an own editor that cannot be made keeps the window unshown */
		if (!_editor->on_window_show (_window_title)) {
			return;
		}
	}
	SorrelWindow::on_show ();
}

void
PluginUIWindow::on_hide ()
{
	SorrelWindow::on_hide ();
	if (_editor) {
		_editor->on_window_hide ();
	}
}

// Focus goes to the editor first. A native view then gets the key when the focus button is on, and
// otherwise the key is relayed to the main window; a toolkit editor gets it through this window.
// Without an editor the result just mirrors the focus flag.
bool
PluginUIWindow::on_key_press_event (GdkEventKey* ev)
{
	if (!_editor) {
		return _keyboard_focus_on;
	}
	_editor->grab_focus ();
	if (_editor->non_gtk_gui ()) {
		if (_keyboard_focus_on) {
			_editor->forward_key_event (ev);
			return true;
		}
		/* a native view takes no toolkit keys: the program's bindings
		 * as if typed in the main window */
		ApplicationHooks* app = ApplicationHooks::instance ();
		return SORREL_UI_UTILS::relay_key_press (ev, app ? app->main_window () : nullptr);
	}
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
PluginUIWindow::on_key_release_event (GdkEventKey* ev)
{
	if (_keyboard_focus_on) {
		if (_editor && _editor->non_gtk_gui ()) {
			_editor->forward_key_event (ev);
			return true;
		}
		return SORREL_UI_UTILS::relay_key_press (ev, this);
	}
	// With the focus button off, the release is first offered to the focused widget and its
	// parents; the result is not looked at, and the relay follows in either case.
	gtk_window_propagate_key_event (gobj (), ev);
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

// Hides the window when the program loses activation and brings it back when it returns, but only
// if it was visible before.
void
PluginUIWindow::app_activated (bool activated)
{
	if (!_editor) {
		return;
	}
	if (!activated) {
		// Visibility and position have to be read before hide(), which changes the first and may
		// lose the second.
		_visible_before_deactivation = get_visible ();
		get_position (_deactivation_x, _deactivation_y);
		hide ();
		_editor->deactivate ();
		return;
	}
	if (!_visible_before_deactivation) {
		return;
	}
	_editor->activate ();
	// A negative x skips the move and leaves the placing to the window manager.
	if (_deactivation_x >= 0) {
		move (_deactivation_x, _deactivation_y);
	}
	present ();
}

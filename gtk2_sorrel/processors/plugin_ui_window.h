/* PluginUIWindow: the editor window of one plug-in insert: a top bar with
 * the preset browser's button over the generic editor, a slider for each
 * control input of the plug-in. No plug-in brings an editor of its own
 * here, so both kinds of editor show the generic one; the kind asked for
 * is kept for the window proxy's saved state.
 *
 * The "Select Preset" tool window and its browser are built on the first
 * press of the button and live as long as this window.
 *
 * GUI thread only. Control changes reach the sliders through the GUI
 * event loop. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>

#include "kiln/scoped_connections.h"

#include "config/sorrel_window.h"

namespace SORREL {
class AutomationControl;
class PluginInsert;
} // namespace SORREL

class PluginPresetsUI;

/* The generic editor of a plug-in insert: a slider for each control
 * input, in port order, following the control both ways. */
class GenericPluginControls : public Gtk::ScrolledWindow
{
public:
	GenericPluginControls (boost::shared_ptr<SORREL::PluginInsert>);
	~GenericPluginControls ();

	/* the slider of the plug-in's control input port, or none */
	Gtk::HScale* slider (uint32_t port) const;

private:
	struct ControlRow {
		uint32_t port;
		boost::shared_ptr<SORREL::AutomationControl> control;
		Gtk::HScale* scale;
		bool updating;
	};

	Gtk::Table _table;
	std::vector<ControlRow*> _rows;
	Kiln::ScopedConnectionList _control_connections;

	void scale_moved (ControlRow*);
	void control_changed (ControlRow*);
};

class PluginUIWindow : public SorrelWindow
{
public:
	PluginUIWindow (boost::shared_ptr<SORREL::PluginInsert>, bool ask_for_own_editor);
	~PluginUIWindow ();

	boost::shared_ptr<SORREL::PluginInsert> insert () const { return _insert; }
	bool own_editor_asked () const { return _own_editor_asked; }

	/* builds the browser's window on first use and shows it */
	void show_presets ();
	Gtk::Window* presets_window () const { return _presets_window; }
	PluginPresetsUI* presets_ui () const { return _presets_ui; }

	GenericPluginControls& controls () { return _controls; }

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	bool _own_editor_asked;
	Gtk::VBox _vbox;
	Gtk::HBox _top_bar;
	Gtk::Button _presets_button;
	GenericPluginControls _controls;
	Gtk::Window* _presets_window;
	PluginPresetsUI* _presets_ui;
};

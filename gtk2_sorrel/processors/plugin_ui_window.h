/* PluginUIWindow: the editor window of one plug-in insert. It holds one
 * editor, a PlugUIBase: the plug-in's own one when it was asked for and
 * the plug-in has one this program can embed (an LV2 one, made on each
 * show), the generic one otherwise (GenericPluginUI), and talks to it only
 * through PlugUIBase. Keys typed here go to the editor or to the
 * program's bindings as the editor bar's keyboard-focus button says.
 *
 * GUI thread only. The insert's going away reaches it through the GUI
 * event loop. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "kiln/scoped_connections.h"

#include "config/sorrel_window.h"

namespace SORREL {
class PluginInsert;
}

class GenericPluginUI;
class LV2PluginUI;
class PlugUIBase;

class PluginUIWindow : public SorrelWindow
{
public:
	/* scrollable: the generic editor scrolls vertically and the window
	 * opens at most 600 pixels high */
	PluginUIWindow (boost::shared_ptr<SORREL::PluginInsert>, bool scrollable, bool use_own_editor);
	~PluginUIWindow ();

	void set_title (std::string const&);

	boost::shared_ptr<SORREL::PluginInsert> insert () const { return _insert; }
	bool own_editor_asked () const { return _own_editor_asked; }
	/* whether the insert's plug-in has an editor of its own shown here */
	static bool has_own_editor (SORREL::PluginInsert const&);
	/* the insert went away: the editor's updates are stopped */
	bool going_away () const { return _going_away; }

	PlugUIBase* editor () const { return _editor; }
	/* the editor, when it is of that kind */
	LV2PluginUI* own_editor () const;
	GenericPluginUI* generic_editor () const;
	/* the editor bar's focus button is on */
	bool keyboard_focus_on () const { return _keyboard_focus_on; }

	void keyboard_focused (bool yes) { _keyboard_focus_on = yes; }
	void app_activated (bool activated);

protected:
	void on_show () override;
	void on_hide () override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	bool _own_editor_asked;
	std::string _window_title;
	PlugUIBase* _editor;
	Kiln::ScopedConnection _drop_connection;
	bool _visible_before_deactivation;
	bool _keyboard_focus_on;
	int _deactivation_x, _deactivation_y;
	bool _going_away = false;

	void plugin_going_away ();
	bool create_lv2_editor (boost::shared_ptr<SORREL::PluginInsert>);
	bool create_audiounit_editor (boost::shared_ptr<SORREL::PluginInsert>);
	bool create_mac_vst_editor (boost::shared_ptr<SORREL::PluginInsert>);
	bool create_windows_vst_editor (boost::shared_ptr<SORREL::PluginInsert>) { return false; }
	bool create_lxvst_editor (boost::shared_ptr<SORREL::PluginInsert>) { return false; }
};

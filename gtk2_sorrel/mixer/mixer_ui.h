/* Mixer_UI: the mixer window, one for the whole program; one of the main
 * window's tabbed views. */
#pragma once

#include <gtkmm/box.h>

#include "controls/tabbable.h"
#include "editor/editing.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

class MixerStrip;

class Mixer_UI : public SorrelWidgets::Tabbable, public Kiln::ScopedConnectionList, public SORREL::SessionHandlePtr
{
public:
	static Mixer_UI* instance ();
	~Mixer_UI ();

	void set_session (SORREL::Session*);

	/* "Mixer" with the tab state as its child */
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

	/* services of the strips */
	void hide_strip (MixerStrip*);
	/* every strip's width; save: as each strip's own */
	void set_strip_width (Width, bool save);
	/* the switcher flags: which sections every strip shows */
	bool showing_strip_eqs () const { return _show_strip_eqs; }
	bool showing_strip_bus () const { return _show_strip_bus; }
	bool showing_strip_ctrls () const { return _show_strip_ctrls; }
	void toggle_strip_eqs ();
	void toggle_strip_bus ();
	void toggle_strip_ctrls ();

private:
	Mixer_UI ();

	bool _show_strip_eqs = true;
	bool _show_strip_bus = true;
	bool _show_strip_ctrls = true;
	static Mixer_UI* _instance;

	Gtk::VBox content_box;
};

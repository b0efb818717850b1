/* RCOptionEditor: the preferences window over the engine and GUI
 * configurations; one of the main window's tabbed views. Every row writes
 * its variable at once; there is no apply step. */
#pragma once

#include <gtkmm/box.h>

#include "sorrel/config_types.h"

#include "controls/tabbable.h"

#include "preferences/option.h"
#include "preferences/option_editor.h"
#include "transport/transport_masters_window.h"

namespace SORREL {
class RCConfiguration;
}

class RCOptionEditor : public OptionEditorContainer, public SorrelWidgets::Tabbable
{
public:
	RCOptionEditor ();
	~RCOptionEditor ();

	/* the rows first, then the sensitivities that hang on the key */
	void parameter_changed (std::string const&);

	Gtk::Window* use_own_window (bool and_pack_it);
	/* "Preferences" with the tab state as its child */
	XMLNode& get_state ();

	/* the transport masters row follows the session */
	void set_session (SORREL::Session*);

	/* the least size of its own window, whatever page is shown */
	static constexpr int usable_width = 600;
	static constexpr int usable_height = 400;

private:
	void add_general_pages ();
	void add_editor_page ();
	void add_mixer_pages ();
	void add_audio_pages ();
	void add_transport_page ();

	SORREL::RCConfiguration* _rc_config;
	BoolOption* _solo_control_is_listen_control;
	ComboOption<SORREL::ListenPosition>* _listen_position;
	sigc::connection _ui_config_connection;
	TransportMastersWidget _transport_masters;
};

/* RCOptionEditor: the preferences window over the engine and GUI
 * configurations; one of the main window's tabbed views. Every row writes
 * its variable at once; there is no apply step. */
#pragma once

#include <gtkmm/box.h>

#include "sorrel/config_types.h"
#include "sorrel/session_handle.h"

#include "controls/tabbable.h"

#include "preferences/option.h"
#include "preferences/option_editor.h"
#include "transport/transport_masters_window.h"

namespace SORREL {
class RCConfiguration;
class Session;
} // namespace SORREL

class RCOptionEditor : public OptionEditorContainer, public SORREL::SessionHandlePtr, public SorrelWidgets::Tabbable
{
public:
	RCOptionEditor ();
	~RCOptionEditor ();

	/* the rows first, then the sensitivities that hang on the key */
	void parameter_changed (std::string const&);

	/* the window holds the session, and the transport masters list
	 * follows it */
	void set_session (SORREL::Session*);

	/* a full plug-in scan with its progress dialog */
	void plugin_scan_refresh ();
	/* the plug-in manager's caches and blacklists of those formats */
	void clear_vst_cache ();
	void clear_vst_blacklist ();
	void clear_au_cache ();
	void clear_au_blacklist ();

	Gtk::Window* use_own_window (bool and_pack_it);
	/* "Preferences" with the tab state as its child */
	XMLNode& get_state ();

	/* the least size of its own window, whatever page is shown */
	static constexpr int usable_width = 600;
	static constexpr int usable_height = 400;

private:
	void add_general_pages ();
	void add_editor_page ();
	void add_snap_page ();
	void add_modifier_page ();
	void add_mixer_pages ();
	void add_audio_pages ();
	void add_metering_page ();
	void add_transport_pages ();
	void add_plugin_pages ();
	void add_appearance_pages ();
	void add_theme_and_video_pages ();

	SORREL::RCConfiguration* _rc_config;
	BoolOption* _solo_control_is_listen_control;
	ComboOption<SORREL::ListenPosition>* _listen_position;
	TransportMastersWidget _transport_masters_widget;
	BoolOption* _sync_framerate;
	BoolOption* _ltc_send_continuously;
	HSliderOption* _ltc_volume_slider;
	BoolOption* _plugin_prefer_inline;
	sigc::connection _ui_config_connection;
};
